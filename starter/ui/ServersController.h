#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "starter/ui/FlowPane.h"
#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

// The server list (layout "servers-view"): a button per game server of the login's reply; a
// click on one hands that server to the assistant.
class ServersController : public ViewController {
    Q_OBJECT

public:
    QWidget* headerPane = nullptr;        // the drag handle
    QPushButton* btnClose = nullptr;      // also how the handlers find the window
    FlowPane* serversListPane = nullptr;  // the server buttons, in the order they came
    // The login's ticket; empty until addServers() stores it.
    QString ticket;

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Lets the header pane move the window.
    void initialize() override;

    // Stores `ticket`, then adds a button per usable line of `servers`, in their order; the
    // other lines are skipped silently.
    void addServers(const QStringList& servers, const QString& ticket);
    // Appends the button of one server: style class "servers-button", the area name as its
    // text, and the server under "name", "ip" and "port" in its properties, from where a click
    // of any mouse button on it reads them for doStartGame().
    void addServer(const QString& areaName, const QString& ip, std::int32_t port);
    // Hands the server and the ticket to the assistant: loads the assistant view, starts the
    // game with the primary window, shows that view in it, lets the program go on without a
    // window and hides the window. A failure on the way is logged and leaves the list usable.
    // Virtual so that a test can see which server a click starts.
    virtual void doStartGame(const QString& areaName, const QString& ip, std::int32_t port);
    // Ends the program with exit status 0.
    void onServersClosed();
};

}  // namespace com::kelto::starter
