#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "starter/account/HttpClient.h"
#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

// The registration window (layout "register-view"): creates an account on the account server.
// It neither logs in nor remembers anything.
class RegisterController : public ViewController {
    Q_OBJECT

public:
    // The window's own client; a new window has a new one.
    const std::unique_ptr<HttpClient> httpclient;

    QWidget* headerPane = nullptr;  // the drag handle
    QPushButton* btnClose = nullptr;
    QPushButton* btnBack = nullptr;  // also how the back handler finds the window
    QPushButton* btnOK = nullptr;
    QLineEdit* usernameField = nullptr;
    QLineEdit* passwordField = nullptr;
    QLineEdit* bindingField = nullptr;  // the QQ number, ASCII digits only
    QLabel* messageLabel = nullptr;     // hidden until the first message

    // Makes the client, whose thread starts at once. Throws std::runtime_error when it
    // cannot be set up.
    RegisterController();

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Lets the header pane move the window, keeps the three fields on one line (a line break
    // that goes in is dropped) and the QQ field to ASCII digits: an edit that would put
    // anything else into it is refused whole.
    void initialize() override;

    // The OK button's handler: checks the three fields, then sends the registration with the
    // machine's identifiers and returns at once; the button stays disabled until the reply.
    // A QQ number too large to send is refused with a message, and nothing is sent.
    void onOKClicked();
    // Shows `text` in the message label; the OK button stays as it is.
    void doFailed(const QString& text);
    // Empties the three fields and shows the success.
    void doSuccess();
    // Switches the window showing the back button to the login window, then shows it.
    // Throws ViewError when that window or the login window cannot be had.
    void onBackClicked();
    // Closes the window showing the close button, the primary window: the program ends as
    // long as it ends with its last window.
    void onWindowClosed();

private:
    // Shows `text` in the message label.
    void showText(const QString& text);

    // The message label's place in the layout.
    QRect messagePlace_;
};

}  // namespace com::kelto::starter
