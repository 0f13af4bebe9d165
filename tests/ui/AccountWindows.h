#pragma once

// What the tests of the account windows share: the keyring a file of the test's own, a fresh
// home for each case, the fake account server on the port the program sends to, and the
// primary window showing the window under test.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstddef>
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
