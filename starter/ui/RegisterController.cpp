#include "starter/ui/RegisterController.h"

#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "starter/account/AccountProtocol.h"
#include "starter/ui/LoginController.h"
#include "starter/ui/MessageLabel.h"
#include "starter/ui/PrimaryWindow.h"

namespace com::kelto::starter {

RegisterController::RegisterController() : httpclient(std::make_unique<HttpClient>()) {}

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
    messagePlace_ = messageLabel->geometry();
    installDragHandlers(headerPane);
    takeOneLine(usernameField);
    takeOneLine(passwordField);
    acceptDigitsOnly(bindingField);
}

void RegisterController::onOKClicked() {
    const std::string account = trimmed(usernameField->text().toStdString());
    const std::string password = passwordField->text().toStdString();
    const QString qq = bindingField->text();
    if (account.empty()) {
        doFailed(QStringLiteral("请输入账号！"));
        return;
    }
    if (password.empty()) {
        doFailed(QStringLiteral("请输入密码！"));
        return;
    }
    if (qq.isEmpty()) {
        doFailed(QStringLiteral("请输入QQ！"));
        return;
    }
    // The field takes ASCII digits only, so the one text that cannot be sent is a number
    // beyond the signed 64-bit range: it is refused before anything waits or goes out.
    const std::optional<std::int64_t> uin = readUin(qq.toStdString());
    if (!uin) {
        doFailed(QStringLiteral("QQ号码过长！"));
        return;
    }
    // The style sheet gives this button no disabled look: it looks the same while it waits.
    btnOK->setEnabled(false);
    const MachineIdentifiers machine = MachineIdentifiers::ofThisMachine();
    const FormData form = registrationForm(account, password, *uin, machine);

    // The reply comes on the client's thread, which hands it to the UI thread as one task; by
    // then the window may have gone back to the login, and the reply changes nothing.
    httpclient->postForm(
        registerUrl(LoginController::GATEWAY), ofFormData(form),
        [post = uiThread(), window = QPointer<RegisterController>(this)](HttpClient::Reply reply) {
            post([window, outcome = readRegistrationReply(reply.body)] {
                if (window == nullptr) {
                    return;
                }
                window->btnOK->setEnabled(true);
                if (const auto* failed = std::get_if<Failed>(&outcome)) {
                    window->doFailed(QString::fromStdString(failed->text));
                } else {
                    window->doSuccess();
                }
            });
        });
}

void RegisterController::doFailed(const QString& text) {
    showText(text);
}

void RegisterController::showText(const QString& text) {
    // Beside the QQ field, in its 225 by 23 place; a longer text goes on to the right and down,
    // wrapped inside the frame's inner line.
    showMessage(*messageLabel, text, messagePlace_,
                {{messagePlace_, Qt::TopLeftCorner},
                 {QRect(messagePlace_.topLeft(), QPoint(828, 496)), Qt::TopLeftCorner}});
}

void RegisterController::doSuccess() {
    usernameField->clear();
    passwordField->clear();
    bindingField->clear();
    showText(QStringLiteral("注册成功"));
}

void RegisterController::onBackClicked() {
    PrimaryWindow& window = PrimaryWindow::of(btnBack);
    window.switchView(QStringLiteral("login-view"));
    window.show();
}

void RegisterController::onWindowClosed() {
    btnClose->window()->close();
}

}  // namespace com::kelto::starter
