#include "starter/ui/LoginController.h"

#include <QByteArray>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/DataProtection.h"
#include "platform/HomeFolder.h"
#include "starter/account/RememberedLogin.h"
#include "starter/codec/LogHelper.h"
#include "starter/ui/Digest.h"
#include "starter/ui/HomeFolder.h"
#include "starter/ui/MessageLabel.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ServersController.h"

namespace com::kelto::starter {
namespace {

// Inside the frame: the footer's band below the fields, between the side borders, and the
// picture above the fields, below the registration ribbon.
const QRect FOOTER_INSIDE(QPoint(26, 474), QPoint(844, 518));
const QRect ABOVE_THE_FIELDS(QPoint(26, 130), QPoint(844, 452));

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The login the file remembers; nothing when there is none that can be read.
std::optional<StoredLogin> readCacheFile() {
    const std::optional<std::string> bytes = readHomeFile(REMEMBERED_LOGIN_FILE);
    return bytes ? readStoredLogin(*bytes) : std::nullopt;
}

// The password that a protected blob holds.
// Throws platform::DataProtectionError when it does not open, say one made by another user.
QString unprotectPassword(const std::vector<std::uint8_t>& blob,
                          platform::ProtectionDeadline deadline = std::chrono::steady_clock::now() +
                                                                  platform::PROTECTION_LIMIT) {
    const std::vector<std::uint8_t> password = platform::unprotectData(blob, deadline);
    return QString::fromUtf8(reinterpret_cast<const char*>(password.data()),
                             static_cast<qsizetype>(password.size()));
}

// Remembers the login in `folder`'s file unless the file holds it protected already. The check
// and the protection share one wait for the keyring, so that a keyring that does not answer
// freezes the window once, not twice.
// Throws platform::DataProtectionError when the password cannot be protected, and
// platform::HomeFolderError when the folder is refused or the file cannot be written; the
// previous file then stays as it was.
void remember(const platform::HomeFolder& folder, const std::string& account,
              const QString& password) {
    const auto deadline = std::chrono::steady_clock::now() + platform::PROTECTION_LIMIT;
    // A rewrite would only change the blob: a file that holds this login protected is left as
    // it is. A clear-form file is rewritten even with the same login, so that the password goes
    // out of it. Only a file of this account needs its password opened. A file that cannot be
    // read is written anew; a refused folder refuses the write as well.
    std::optional<StoredLogin> remembered;
    try {
        if (const std::optional<std::string> bytes = folder.read(REMEMBERED_LOGIN_FILE)) {
            remembered = readStoredLogin(*bytes);
        }
    } catch (const platform::HomeFolderError& error) {
        if (error.kind == platform::HomeFolderError::Kind::refused) {
            throw;
        }
    }
    const auto* kept = remembered && remembered->account == account
                           ? std::get_if<ProtectedPassword>(&remembered->password)
                           : nullptr;
    if (kept != nullptr && kept->blob) {
        try {
            if (unprotectPassword(*kept->blob, deadline) == password) {
                return;
            }
        } catch (const platform::DataProtectionError& error) {
            // A keyring that cannot open the blob now cannot protect the new password either.
            if (error.kind == platform::DataProtectionError::Kind::unavailable) {
                throw;
            }
        }
    }
    // Without the protection nothing is written: the password never goes in clear. Written
    // whole beside the old file and renamed over it, so a failed write leaves the last login.
    const std::vector<std::uint8_t> blob =
        platform::protectData(bytesOf(password.toUtf8()), deadline);
    folder.write(REMEMBERED_LOGIN_FILE, protectedLoginText(account, blob),
                 platform::HomeFolder::IfMissing::makeFolder);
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
    messagePlace_ = messageLabel->geometry();
    installDragHandlers(dragPane);
    takeOneLine(usernameField);
    takeOneLine(passwordField);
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
    // The label is sized to its text at its place below the login button. A longer text keeps
    // inside the frame: along the footer to its left, below the fields, as one line; longer
    // still, wrapped across the window above the fields, its last line at their top.
    const QPoint at = messagePlace_.topLeft();
    showMessage(*messageLabel, text, messagePlace_,
                {{QRect(at, FOOTER_INSIDE.bottomRight()), Qt::TopLeftCorner},
                 {QRect(QPoint(FOOTER_INSIDE.left(), at.y()), FOOTER_INSIDE.bottomRight()),
                  Qt::TopRightCorner},
                 {ABOVE_THE_FIELDS, Qt::BottomRightCorner}});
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
    const std::optional<StoredLogin> remembered = readCacheFile();
    if (!remembered) {
        return std::nullopt;
    }
    CacheInfo info{QString::fromStdString(remembered->account), std::nullopt};
    if (const auto* clear = std::get_if<ClearPassword>(&remembered->password)) {
        info.password = QString::fromStdString(clear->text);
    } else if (const auto& blob = std::get<ProtectedPassword>(remembered->password).blob) {
        try {
            info.password = unprotectPassword(*blob);
        } catch (const platform::DataProtectionError&) {
            // The account alone: the next successful login writes the file anew.
        }
    }
    return info;
}

void LoginController::setCacheInfo(const QString& account, const QString& password) {
    // A login that is not remembered shows only at the next start, as empty fields: the log
    // says why at once, in one line that holds neither the password nor its blob.
    const auto notRemembered = [](const std::exception& why) {
        LogHelper::println(std::string("The login is not remembered: ") + why.what());
    };
    try {
        remember(homeFolder(), account.toStdString(), password);
    } catch (const platform::DataProtectionError& error) {
        notRemembered(error);
    } catch (const platform::HomeFolderError& error) {
        notRemembered(error);
    }
}

}  // namespace com::kelto::starter
