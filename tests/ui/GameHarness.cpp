// game_harness PORT TICKET: the game started as the server list window starts it, for the
// controller's tests. It loads the assistant view into the primary window, starts the game with
// the game server 127.0.0.1:PORT and TICKET, keeps the view, lets the program go on without a
// window and hides the window. The game client is looked for in the working directory, the
// settings files in HOME. The program ends only as the game ends it.
//
// Besides the program's own log, standard output gets these lines:
//   window ID        the primary window's X id, before the game starts
//   started          once the game's start has returned
//   shown TITLE      the window shows, with TITLE as its title
//   hidden TITLE     the window is hidden (also when only its title changed while hidden)
// The program must end without running its static destructors, which would pull the codec's
// registry and Qt's globals from under the threads still at work: should they run, the harness
// ends with status 4.

#include <QApplication>
#include <QString>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <string>

#include "starter/codec/LogHelper.h"
#include "starter/ui/GameController.h"
#include "starter/ui/PrimaryWindow.h"
#include "tests/ui/ProgramStyle.h"

using namespace com::kelto::starter;

namespace {

struct EndsWithoutStaticDestructors {
    ~EndsWithoutStaticDestructors() { std::_Exit(4); }
} const endsWithoutStaticDestructors;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        LogHelper::println("usage: game_harness PORT TICKET");
        return 2;
    }
    QApplication application(argc, argv);
    if (!sample::applyProgramStyle()) {
        LogHelper::println("no style sheet among the resources");
        return 2;
    }
    PrimaryWindow window;
    // The program's window style, set before the window exists at the display.
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    LogHelper::println("window " + std::to_string(window.winId()));

    GameController* game = nullptr;
    try {
        window.switchView(QStringLiteral("game-view"), [&](ViewController& controller) {
            game = &dynamic_cast<GameController&>(controller);
            game->start(ServerInfo("一区", "127.0.0.1", std::atoi(argv[1]), argv[2]), window);
        });
    } catch (const std::exception& error) {
        LogHelper::println(error);
        return 2;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    window.hide();
    LogHelper::println("started");

    QString reported;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString state =
            (window.isVisible() ? QStringLiteral("shown ") : QStringLiteral("hidden ")) +
            game->titleLabel->text();
        if (state != reported) {
            reported = state;
            LogHelper::println(state.toStdString());
        }
    });
    watch.start(10);
    QApplication::exec();
    // Only the game may end the program.
    return 3;
}
