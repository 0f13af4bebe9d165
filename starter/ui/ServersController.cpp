#include "starter/ui/ServersController.h"

#include <QApplication>
#include <QLayout>
#include <exception>
#include <optional>

#include "starter/account/ServerLine.h"
#include "starter/codec/LogHelper.h"
#include "starter/relay/ServerInfo.h"
#include "starter/ui/GameController.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ViewLoader.h"

namespace com::kelto::starter {

std::vector<ViewController::Field> ServersController::fields() {
    return {field("headerPane", headerPane), field("btnClose", btnClose),
            field("serversListPane", serversListPane)};
}

std::vector<ViewController::Handler> ServersController::handlers() {
    return {handler("onServersClosed", &ServersController::onServersClosed)};
}

void ServersController::initialize() {
    installDragHandlers(headerPane);
}

void ServersController::addServers(const QStringList& servers, const QString& ticket) {
    this->ticket = ticket;
    for (const QString& line : servers) {
        // A line that cannot be used is skipped without a word, as is one whose button
        // cannot be added; the next line still gets its button.
        try {
            if (const std::optional<ServerLine> server = parseServerLine(line.toStdString())) {
                addServer(QString::fromStdString(server->areaName),
                          QString::fromStdString(server->ip), server->port);
            }
        } catch (const std::exception&) {
        }
    }
}

void ServersController::addServer(const QString& areaName, const QString& ip, std::int32_t port) {
    auto* button = new QPushButton(serversListPane);
    button->setProperty("styleClass", QStringList{QStringLiteral("servers-button")});
    button->setProperty("name", areaName);
    button->setProperty("ip", ip);
    button->setProperty("port", port);
    button->setText(areaName);
    // Only a mouse click starts a game: the keyboard never reaches the button.
    button->setFocusPolicy(Qt::NoFocus);
    serversListPane->layout()->addWidget(button);
    button->setVisible(true);
    installClickHandler(button, [this, button] {
        doStartGame(button->property("name").toString(), button->property("ip").toString(),
                    button->property("port").toInt());
    });
}

void ServersController::doStartGame(const QString& areaName, const QString& ip, std::int32_t port) {
    try {
        PrimaryWindow& window = PrimaryWindow::of(btnClose);
        // The game starts between the assistant view's loading and its showing; should the
        // start fail, the list stays and the dropped view takes its controller along.
        window.switchView(QStringLiteral("game-view"), [&](ViewController& next) {
            dynamic_cast<GameController&>(next).start(
                ServerInfo(areaName.toStdString(), ip.toStdString(), port, ticket.toStdString()),
                window);
        });
        // From here on the game ends the program; the window shows only with the Home key.
        QApplication::setQuitOnLastWindowClosed(false);
        window.hide();
    } catch (const std::exception& e) {
        LogHelper::println(e);
    }
}

void ServersController::onServersClosed() {
    QApplication::exit(0);
}

}  // namespace com::kelto::starter
