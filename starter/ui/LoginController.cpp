#include "starter/ui/LoginController.h"

namespace com::kelto::starter {

std::vector<ViewController::Field> LoginController::fields() {
    return {field("btnClose", btnClose),           field("dragPane", dragPane),
            field("usernameField", usernameField), field("passwordField", passwordField),
            field("messageLabel", messageLabel),   field("btnLogin", btnLogin),
            field("btnRegiter", btnRegiter)};
}

std::vector<ViewController::Handler> LoginController::handlers() {
    return {handler("onLoginClicked", &LoginController::onLoginClicked),
            handler("onRegisterClicked", &LoginController::onRegisterClicked),
            handler("closeLoginWindow", &LoginController::closeLoginWindow)};
}

void LoginController::initialize() {
    installDragHandlers(dragPane);
}

// Nothing yet: logging in needs the account server's protocol.
void LoginController::onLoginClicked() {}

// Nothing yet: there is no registration window to switch to.
void LoginController::onRegisterClicked() {}

void LoginController::closeLoginWindow() {
    btnClose->window()->close();
}

}  // namespace com::kelto::starter
