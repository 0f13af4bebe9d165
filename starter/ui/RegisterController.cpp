#include "starter/ui/RegisterController.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "starter/ui/PrimaryWindow.h"

namespace com::kelto::starter {

std::vector<ViewController::Field> RegisterController::fields() {
    return {field("headerPane", headerPane),
            field("btnClose", btnClose),
            field("btnBack", btnBack),
            field("btnOK", btnOK),
            field("usernameField", usernameField),
            field("passwordField", passwordField),
            field("bindingField", bindingField),
            field("messageLabel", messageLabel)};
}

std::vector<ViewController::Handler> RegisterController::handlers() {
    return {handler("onOKClicked", &RegisterController::onOKClicked),
            handler("onBackClicked", &RegisterController::onBackClicked),
            handler("onWindowClosed", &RegisterController::onWindowClosed)};
}

void RegisterController::initialize() {
    installDragHandlers(headerPane);
    // The field holds digits only, and the program itself only ever empties it, so refusing
    // an edit whose result is not all digits refuses exactly the edits that insert anything
    // else; deleting always passes. [0-9], as \d would also take other scripts' digits.
    bindingField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), bindingField));
}

// Nothing yet: registering needs the account server's protocol.
void RegisterController::onOKClicked() {}

// Nothing yet: only the registration's reply shows a message.
void RegisterController::doFailed(const QString&) {}

// Nothing yet: only the registration's reply shows a success.
void RegisterController::doSuccess() {}

void RegisterController::onBackClicked() {
    PrimaryWindow& window = PrimaryWindow::of(btnBack);
    window.switchView(QStringLiteral("login-view"));
    window.show();
}

void RegisterController::onWindowClosed() {
    btnClose->window()->close();
}

}  // namespace com::kelto::starter
