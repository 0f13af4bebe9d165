#include "starter/ui/LoginController.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <cstdint>
#include <exception>
#include <span>
#include <variant>
#include <vector>

#include "platform/DataProtection.h"
#include "starter/ui/Digest.h"
#include "starter/ui/HomeFolder.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ServersController.h"

namespace com::kelto::starter {
namespace {

QString cacheFile() {
    return homeFolder() + QStringLiteral("cache");
}

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The password that the protected form's second line holds; nothing when the line is no
// Base64 or its blob does not unprotect, say one made by another user.
std::optional<QString> unprotectPassword(const QString& line) {
    const auto blob = QByteArray::fromBase64Encoding(
        line.trimmed().toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!blob) {
        return std::nullopt;
    }
    try {
        const std::vector<std::uint8_t> password = platform::unprotectData(bytesOf(*blob));
        return QString::fromUtf8(reinterpret_cast<const char*>(password.data()),
                                 static_cast<qsizetype>(password.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct CacheFile {
    // The password stands in the file only protected.
    bool protectedForm;
    LoginController::CacheInfo info;
};

// The remembered login and the form it is kept in; nothing when there is no file, it cannot
// be read or its text fits neither form.
std::optional<CacheFile> readCacheFile() {
    QFile file(cacheFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(bytes);
    // The name and the password come from fields that take no line break, so only the
    // protected form, the name and the blob on two lines, holds a line feed.
    if (const qsizetype lineFeed = text.indexOf(u'\n'); lineFeed >= 0) {
        QString account = text.left(lineFeed);
        if (account.endsWith(u'\r')) {
            account.chop(1);
        }
        return CacheFile{true, {account, unprotectPassword(text.mid(lineFeed + 1))}};
    }
    // The earlier clear form: the name, a colon and the password, which may hold colons too.
    if (const qsizetype colon = text.indexOf(u':'); colon >= 0) {
        return CacheFile{false, {text.left(colon), text.mid(colon + 1)}};
    }
    return std::nullopt;
}

QStringList toQStringList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) {
        list.append(QString::fromStdString(text));
    }
    return list;
}

}  // namespace

const std::string LoginController::GATEWAY = gateway();

LoginController::LoginController() : httpclient(std::make_unique<HttpClient>()) {}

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
    if (const std::optional<CacheInfo> remembered = getCacheInfo()) {
        usernameField->setText(remembered->account);
        if (remembered->password) {
            passwordField->setText(*remembered->password);
        }
    }
}

void LoginController::onLoginClicked() {
    const std::string account = trimmed(usernameField->text().toStdString());
    const QString password = passwordField->text();
    if (account.empty()) {
        doLoginFailed(QStringLiteral("请输入账号！"));
        return;
    }
    if (password.isEmpty()) {
        doLoginFailed(QStringLiteral("请输入密码！"));
        return;
    }
    // Qt draws a disabled button's style sheet image as it stands, never dimmed: the
    // disabled image alone shows that the login waits. A disabled button takes no click.
    btnLogin->setEnabled(false);
    const MachineIdentifiers machine = MachineIdentifiers::ofThisMachine();
    const std::string pass = password.toStdString();
    const QString sign = getMD5Hash(QString::fromStdString(loginSignatureText(account, pass)));
    const FormData form = loginForm(account, pass, sign.toStdString(), machine);

    // The reply comes on the client's thread, which hands it to the UI thread as one task. By
    // then this window may have gone, even this controller; the login, once accepted, is
    // remembered all the same.
    httpclient->postForm(
        loginUrl(GATEWAY), ofFormData(form),
        [post = uiThread(), window = QPointer<LoginController>(this),
         account = QString::fromStdString(account), password](HttpClient::Reply reply) {
            post([window, account, password, outcome = readLoginReply(reply.body)] {
                if (const auto* failed = std::get_if<Failed>(&outcome)) {
                    if (window != nullptr) {
                        window->doLoginFailed(QString::fromStdString(failed->text));
                    }
                    return;
                }
                const auto& loggedIn = std::get<LoggedIn>(outcome);
                setCacheInfo(account, password);
                if (window != nullptr) {
                    window->doLoginSuccess(QString::fromStdString(loggedIn.ticket),
                                           toQStringList(loggedIn.servers));
                }
            });
        });
}

void LoginController::doLoginFailed(const QString& text) {
    messageLabel->setText(text);
    messageLabel->adjustSize();
    messageLabel->setVisible(true);
    btnLogin->setEnabled(true);
}

void LoginController::doLoginSuccess(const QString& ticket, const QStringList& servers) {
    messageLabel->setVisible(false);
    try {
        PrimaryWindow::of(btnClose).switchView(
            QStringLiteral("servers-view"), [&](ViewController& next) {
                dynamic_cast<ServersController&>(next).addServers(servers, ticket);
            });
    } catch (const std::exception&) {
        // The login window stays as it is, the message hidden and the button disabled; this
        // view may be one that a switch has replaced already.
    }
}

void LoginController::onRegisterClicked() {
    PrimaryWindow& window = PrimaryWindow::of(btnClose);
    window.switchView(QStringLiteral("register-view"));
    window.show();
}

void LoginController::closeLoginWindow() {
    btnClose->window()->close();
}

std::optional<LoginController::CacheInfo> LoginController::getCacheInfo() {
    std::optional<CacheFile> remembered = readCacheFile();
    if (!remembered) {
        return std::nullopt;
    }
    return std::move(remembered->info);
}

void LoginController::setCacheInfo(const QString& account, const QString& password) {
    // A rewrite would only change the blob: the file is left as it is. A clear-form file is
    // rewritten even with the same login, so that the password goes out of it.
    if (const std::optional<CacheFile> remembered = readCacheFile();
        remembered && remembered->protectedForm && remembered->info.account == account &&
        remembered->info.password == password) {
        return;
    }
    if (!QDir().mkpath(homeFolder())) {
        return;
    }
    QByteArray content = account.toUtf8() + '\n';
    try {
        const std::vector<std::uint8_t> blob = platform::protectData(bytesOf(password.toUtf8()));
        content += QByteArray(reinterpret_cast<const char*>(blob.data()),
                              static_cast<qsizetype>(blob.size()))
                       .toBase64();
    } catch (const std::exception&) {
        // Without the protection nothing is written: the password never goes in clear.
        return;
    }
    // Written beside the old file and renamed over it, so a failed write leaves the last
    // login in place; owner-only (on Linux) before the first byte goes in.
    QSaveFile file(cacheFile());
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    file.commit();
}

}  // namespace com::kelto::starter
