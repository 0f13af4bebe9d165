#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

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

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Lets the drag pane move the window.
    void initialize() override;

    // The login button's handler.
    void onLoginClicked();
    // The registration button's handler.
    void onRegisterClicked();
    // Closes the window showing the close button, the primary window: the program ends.
    void closeLoginWindow();
};

}  // namespace com::kelto::starter
