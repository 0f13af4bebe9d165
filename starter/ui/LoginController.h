#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>

#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

// The login window (layout "login-view").
class LoginController : public ViewController {
    Q_OBJECT

public:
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

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Lets the drag pane move the window and fills the two fields with the remembered login.
    void initialize() override;

    // The login button's handler.
    void onLoginClicked();
    // The registration button's handler.
    void onRegisterClicked();
    // Closes the window showing the close button, the primary window: the program ends.
    void closeLoginWindow();

    // The login remembered in the home folder's ".kelto/cache", or nothing when there is none
    // that can be read; a password that cannot be unprotected gives the account alone. UI
    // thread only; never fails.
    static std::optional<CacheInfo> getCacheInfo();
    // Remembers the account (trimmed by the caller) and the password of a login that has just
    // succeeded, the password protected for the user. A file that already holds them
    // protected is left untouched. UI thread only; failures are ignored and may leave the
    // file missing or as it was.
    static void setCacheInfo(const QString& account, const QString& password);
};

}  // namespace com::kelto::starter
