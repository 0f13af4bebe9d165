// The windows that carry the frame image, on a real X display and styled as the program shows
// them: the whole frame shows inside the window, none of its four borders cut off by the
// window's edge or covered by another piece of the skin. Each window leaves a screenshot,
// alpha included, in artefacts/ of the build tree.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <cstdio>
#include <functional>

#include "X11Probe.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ServersController.h"
#include "tests/ui/ProgramStyle.h"

namespace com::kelto::starter {
namespace {

// Where each of the frame's borders crosses the middle of the picture: the outermost fully
// opaque pixel seen from the picture's top, bottom, left and right edges.
struct Border {
    const char* side;
    QPoint at;
};

std::vector<Border> borders(const QImage& picture) {
    const int midX = picture.width() / 2;
    const int midY = picture.height() / 2;
    auto opaque = [&picture](int x, int y) { return qAlpha(picture.pixel(x, y)) == 255; };
    std::vector<Border> found;
    auto first = [&](const char* side, QPoint from, QPoint step) {
        for (QPoint p = from; picture.rect().contains(p); p += step) {
            if (opaque(p.x(), p.y())) {
                found.push_back({side, p});
                return;
            }
        }
        qFatal("the frame picture has no %s border", side);
    };
    first("top", {midX, 0}, {0, 1});
    first("bottom", {midX, picture.height() - 1}, {0, -1});
    first("left", {0, midY}, {1, 0});
    first("right", {picture.width() - 1, midY}, {-1, 0});
    return found;
}

bool samePixel(QRgb a, QRgb b) {
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                     std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) <= 3;
}

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<X11Probe> x11_;

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(sample::applyProgramStyle());
        // As the program does, for the server buttons' captions.
        QFont::insertSubstitution(QStringLiteral("YouYuan"), QStringLiteral("WenQuanYi Micro Hei"));
        x11_ = std::make_unique<X11Probe>();
        QVERIFY(QDir().mkpath(QStringLiteral(KELTO_ARTEFACTS)));
    }

    void wholeFrameShows_data() {
        QTest::addColumn<QString>("layout");
        for (const char* layout : {"game-view", "servers-view", "register-view"}) {
            QTest::newRow(layout) << QString::fromLatin1(layout);
        }
    }

    void wholeFrameShows() {
        QFETCH(QString, layout);
        PrimaryWindow window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.switchView(layout, [](ViewController& controller) {
            // A list as a login gives it, for the screenshot: a full row and one more.
            if (auto* servers = qobject_cast<ServersController*>(&controller)) {
                for (int i = 1; i <= 6; ++i) {
                    servers->addServer(QStringLiteral("%1区").arg(i),
                                       QStringLiteral("10.0.0.%1").arg(i), 7000);
                }
            }
        });
        window.move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The frame picture as the layout shows it, and its borders in the window.
        auto* frame = window.view()->findChild<QLabel*>(QStringLiteral("frameImage"));
        QVERIFY(frame != nullptr);
        const QImage picture =
            QImage(QStringLiteral(":/skin/login/frame.png"))
                .scaled(frame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QPoint origin = frame->mapTo(&window, QPoint(0, 0));
        const std::vector<Border> lines = borders(picture);
        for (const Border& line : lines) {
            QPoint at = origin + line.at;
            QVERIFY2(window.rect().contains(at),
                     qPrintable(QStringLiteral("the frame's %1 border at (%2, %3) is outside the "
                                               "%4x%5 window")
                                    .arg(QLatin1String(line.side))
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(window.width())
                                    .arg(window.height())));
        }

        auto covered = [&](const QImage& shot) {
            QStringList sides;
            for (const Border& line : lines) {
                if (!samePixel(shot.pixel(origin + line.at), picture.pixel(line.at))) {
                    sides << QLatin1String(line.side);
                }
            }
            return sides;
        };
        // The screen shows the window once it has painted it; until then, or when a piece of
        // the skin lies over a border, the border's pixel is another.
        QImage shot;
        QStringList hidden;
        QDeadlineTimer deadline(5000);
        do {
            QTest::qWait(20);
            shot = x11_->image(window.winId());
            hidden = covered(shot);
        } while (!hidden.isEmpty() && !deadline.hasExpired());
        QVERIFY(shot.save(QStringLiteral(KELTO_ARTEFACTS "/frame-%1.png").arg(layout)));
        QVERIFY2(
            hidden.isEmpty(),
            qPrintable("waited 5 s for the frame's borders to show; hidden: " + hidden.join(", ")));
    }
};

}  // namespace com::kelto::starter

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("SKIP: needs an X display: run under xvfb-run");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    com::kelto::starter::FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FrameTest.moc"
