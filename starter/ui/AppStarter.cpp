#include "starter/ui/AppStarter.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QScreen>
#include <exception>

#include "starter/account/HttpClient.h"
#include "starter/codec/LogHelper.h"
#include "starter/ui/HomeFolder.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ViewLoader.h"
#include "starter/win32/Shell32.h"

namespace com::kelto::starter {
namespace {

QString styleSheet() {
    QFile file(QStringLiteral(":/global.css"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw ViewError("cannot load the style sheet /global.css");
    }
    return QString::fromUtf8(file.readAll());
}

// Adds every size the image file `name` holds.
void addIcon(QIcon& icons, const QString& name) {
    QString path = QStringLiteral(":") + name;
    if (!QImageReader(path).canRead()) {
        throw ViewError("cannot load the image " + name.toStdString());
    }
    icons.addFile(path);
}

}  // namespace

int AppStarter::main(int argc, char** argv) {
    // Before any thread: the HTTP library's set-up is not safe beside other threads.
    HttpClient::globalInit();
    // The hook and the Windows calls are built into the program: there are no native
    // libraries to copy next to the home folder, only the folder itself to make.
    prepareHomeFolder();

    QApplication application(argc, argv);
    // The servers' buttons ask for a font that Windows has and other systems may not.
    QFont::insertSubstitution(QStringLiteral("YouYuan"), QStringLiteral("WenQuanYi Micro Hei"));
    PrimaryWindow primaryWindow;
    try {
        application.setStyleSheet(styleSheet());
        AppStarter().start(primaryWindow);
    } catch (const std::exception& e) {
        LogHelper::println(e);
        return 1;
    }
    return QApplication::exec();
}

void AppStarter::start(PrimaryWindow& primaryWindow) {
    bool admin = win32::Shell32::INSTANCE.IsUserAnAdmin();
    primaryWindow.switchView(admin ? QStringLiteral("login-view") : QStringLiteral("info-view"));

    QIcon icons;
    addIcon(icons, QStringLiteral("/logo.ico"));
    addIcon(icons, QStringLiteral("/logo.png"));
    primaryWindow.setWindowIcon(icons);

    // The window's style, set this once, before it is first shown: no system frame or title
    // bar, and see-through wherever the views paint nothing.
    primaryWindow.setWindowFlag(Qt::FramelessWindowHint);
    primaryWindow.setAttribute(Qt::WA_TranslucentBackground);

    primaryWindow.setWindowTitle(QStringLiteral("kelto-starter"));
    QRect screen = primaryWindow.screen()->availableGeometry();
    primaryWindow.move(screen.center() - primaryWindow.rect().center());
    primaryWindow.show();
}

}  // namespace com::kelto::starter
