#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

// The registration window (layout "register-view").
class RegisterController : public ViewController {
    Q_OBJECT

public:
    QWidget* headerPane = nullptr;  // the drag handle
    QPushButton* btnClose = nullptr;
    QPushButton* btnBack = nullptr;  // also how the back handler finds the window
    QPushButton* btnOK = nullptr;
    QLineEdit* usernameField = nullptr;
    QLineEdit* passwordField = nullptr;
    QLineEdit* bindingField = nullptr;  // the QQ number, ASCII digits only
    QLabel* messageLabel = nullptr;     // hidden until the first message

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Lets the header pane move the window and keeps the QQ field to ASCII digits: an edit
    // that would put anything else into it is refused whole.
    void initialize() override;

    // The OK button's handler: sends the registration.
    void onOKClicked();
    // Shows `text` in the message label.
    void doFailed(const QString& text);
    // Shows the success and empties the fields.
    void doSuccess();
    // Switches the window showing the back button to the login window, then shows it.
    // Throws ViewError when that window or the login window cannot be had.
    void onBackClicked();
    // Closes the window showing the close button, the primary window: the program ends as
    // long as it ends with its last window.
    void onWindowClosed();
};

}  // namespace com::kelto::starter
