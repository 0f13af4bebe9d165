#pragma once

// What the tests of the account windows share: the keyring a file of the test's own, a fresh
// home for each case, the fake account server on the port the program sends to, and the
// primary window showing the window under test.

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FakeAccountServer.h"
#include "starter/account/AccountProtocol.h"
#include "starter/account/HttpClient.h"
#include "starter/ui/PrimaryWindow.h"
#include "tests/support/KeyringFile.h"
#include "tests/ui/ProgramStyle.h"
#include "tests/ui/TemporaryHome.h"

namespace com::kelto::starter::sample {

// Long enough for a request to reach the server if one were on its way.
inline constexpr std::chrono::milliseconds NOTHING_SENT{300};
// The bound of every wait for a reply's effect, in milliseconds as Qt Test's waits take it.
inline constexpr int REPLY_MS = 10000;

// The fields of this machine's identifiers, as a request carries them at its end.
inline std::string machineFields() {
    const MachineIdentifiers machine = MachineIdentifiers::ofThisMachine();
    return ofFormData(
        FormData().put("mac", machine.mac).put("cpu", machine.cpu).put("disk", machine.disk));
}

// Messages that a window's label must show inside the frame: short and long, in words or
// without a place to break, with what would read as markup; `longest` holds more than any
// window shows.
inline void addMessageRows(const QString& fitsItsPlace) {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("whole");
    QTest::newRow("fits its place") << fitsItsPlace << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("a refusal of 33 characters")
        << u"您的账号因多次输入错误密码已被临时锁定，请在半小时后重试或联系客服"_qs << true;
    QTest::newRow("markup shown as typed") << u"<b>账号</b> &amp; <img src=x>"_qs << true;
    QTest::newRow("a paragraph in words")
        << QStringList(20, u"The account server refuses this login for now."_qs).join(' ') << true;
    QTest::newRow("one word longer than a line") << QString(600, QLatin1Char('w')) << true;
    QTest::newRow("the longest a reply holds, about 1 MiB")
        << QString(349000, QChar(0x9519)) << false;
}

// Why `label` does not show `message` inside `frame`, clear of the controls at `controls`:
// whole when `whole`, else a beginning of it ending in "..."; an empty text when it does.
// The time the window took to show it goes to the test's log.
inline QString messageShownBadly(const QLabel* label, const QString& message, bool whole,
                                 const QRect& frame, const QList<QRect>& controls) {
    const QRect at = label->geometry();
    if (!label->isVisible()) {
        return QStringLiteral("the label is hidden");
    }
    if (label->textFormat() != Qt::PlainText) {
        return QStringLiteral("the label would read markup in the text");
    }
    if (!frame.contains(at)) {
        return QStringLiteral("the label at (%1, %2) %3x%4 leaves the frame")
            .arg(at.x())
            .arg(at.y())
            .arg(at.width())
            .arg(at.height());
    }
    for (const QRect& control : controls) {
        if (control.intersects(at)) {
            return QStringLiteral("the label covers the control at (%1, %2)")
                .arg(control.x())
                .arg(control.y());
        }
    }
    // Nothing of the text is cut off at the label's edges.
    const QSize needed = label->sizeHint();
    if (needed.width() > at.width() || needed.height() > at.height()) {
        return QStringLiteral("the text needs %1x%2, the label has %3x%4")
            .arg(needed.width())
            .arg(needed.height())
            .arg(at.width())
            .arg(at.height());
    }
    QString shown = label->text();
    shown.remove('\n');
    if (whole ? shown != message
              : !(shown.endsWith(QChar(0x2026)) && message.startsWith(shown.chopped(1)))) {
        return "it shows " + shown.left(80) + (shown.size() > 80 ? "..." : "");
    }
    return {};
}

// How long `show` took, in the test's log.
inline void timed(const char* what, const std::function<void()>& show) {
    QElapsedTimer timer;
    timer.start();
    show();
    qInfo("%s: %lld ms", what, static_cast<long long>(timer.elapsed()));
}

class AccountWindows {
protected:
    // Once, before any window: the keyring, the HTTP library and the program's style.
    bool setUpProgram() {
        if (!keyring_.isValid()) {
            return false;
        }
        ::kelto::test::useKeyringFile(keyring_.path().toStdString(), "keyring test password");
        HttpClient::globalInit();
        QApplication::setQuitOnLastWindowClosed(false);
        return applyProgramStyle();
    }

    // Each case: a fresh home and server, and the window showing `layout`, whose controller
    // this is; null when that cannot be had.
    template <class Controller>
    Controller* setUpCase(const QString& layout) {
        home.emplace();
        if (!home->isValid()) {
            return nullptr;
        }
        server = std::make_unique<fixtures::FakeAccountServer>(GATEWAY_PORT);
        window = std::make_unique<PrimaryWindow>();
        window->switchView(layout);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            return nullptr;
        }
        return qobject_cast<Controller*>(window->controller());
    }

    // Whether the server got exactly `count` requests, 0 or 1: the one awaited for up to
    // 10 s, none for as long as one would take to come.
    bool gotRequests(std::size_t count) {
        server->awaitRequests(1, count > 0 ? std::chrono::milliseconds(10000) : NOTHING_SENT);
        return server->requests().size() == count;
    }

    void tearDownCase() {
        window.reset();
        server.reset();
        home.reset();
    }

    std::optional<TemporaryHome> home;
    std::unique_ptr<fixtures::FakeAccountServer> server;
    std::unique_ptr<PrimaryWindow> window;

private:
    QTemporaryDir keyring_;
};

}  // namespace com::kelto::starter::sample
