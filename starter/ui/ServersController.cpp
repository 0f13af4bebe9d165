#include "starter/ui/ServersController.h"

#include <QCoreApplication>
#include <QLayout>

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

// Nothing yet: the lines are read by the account protocol's parser.
void ServersController::addServers(const QStringList&, const QString&) {}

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

// Nothing yet: the hand-over needs the assistant's start.
void ServersController::doStartGame(const QString&, const QString&, std::int32_t) {}

void ServersController::onServersClosed() {
    QCoreApplication::exit(0);
}

}  // namespace com::kelto::starter
