#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "starter/account/AccountProtocol.h"
#include "starter/account/HttpClient.h"
#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

// The login window (layout "login-view"): sends the account and the password to the account
// server and, once they are accepted, remembers them and shows the server list.
class LoginController : public ViewController {
    Q_OBJECT

public:
    // The account server's endpoint, host and port, that both account windows send to.
    static const std::string GATEWAY;
    // The launcher's version the login tells the account server and signs.
    const std::string_view starterVersion = STARTER_VERSION;
    // The window's own client; a new window has a new one.
    const std::unique_ptr<HttpClient> httpclient;

    QPushButton* btnClose = nullptr;  // also how the handlers find the window
    QWidget* dragPane = nullptr;      // the drag handle
    QLineEdit* usernameField = nullptr;
    QLineEdit* passwordField = nullptr;
    QLabel* messageLabel = nullptr;  // hidden until the first message
    QPushButton* btnLogin = nullptr;
    QPushButton* btnRegiter = nullptr;

    // A remembered login: the account name and, unless it cannot be read back, the password.
    struct CacheInfo {
        QString account;
        std::optional<QString> password;
    };

    // Makes the client, whose thread starts at once. Throws std::runtime_error when it
    // cannot be set up.
    LoginController();

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Lets the drag pane move the window, keeps the two fields on one line (a line break that
    // goes in is dropped) and fills them with the remembered login.
    void initialize() override;

    // The login button's handler: checks the two fields, then sends the login with the
    // machine's identifiers and returns at once; the button stays disabled until the reply.
    void onLoginClicked();
    // Shows `text` in the message label and enables the login button again.
    void doLoginFailed(const QString& text);
    // Shows the server list of `servers` with `ticket` in place of this window; when that
    // cannot be done, say because this view is no longer shown, nothing changes.
    void doLoginSuccess(const QString& ticket, const QStringList& servers);
    // The registration button's handler: the registration window replaces this one.
    // Throws ViewError when it cannot be shown; this window then stays.
    void onRegisterClicked();
    // Closes the window showing the close button, the primary window: the program ends.
    void closeLoginWindow();

    // The login remembered in the home folder's ".kelto/cache", or nothing when there is none
    // that can be read; a password that cannot be unprotected gives the account alone. UI
    // thread only; never fails.
    static std::optional<CacheInfo> getCacheInfo();
    // Remembers the account (trimmed by the caller) and the password of a login that has just
    // succeeded, the password protected for the user. A file that already holds them
    // protected is left untouched. Waits for the keyring platform::PROTECTION_LIMIT at most in
    // all. UI thread only; never fails: a login that cannot be remembered (no keyring, a locked
    // one, a folder or file that cannot be written) leaves the file missing or as it was, and
    // the log says why in one line.
    static void setCacheInfo(const QString& account, const QString& password);

private:
    // The message label's place in the layout.
    QRect messagePlace_;
};

}  // namespace com::kelto::starter
