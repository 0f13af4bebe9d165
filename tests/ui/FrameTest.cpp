// The 870-wide windows on a real X display, styled as the program shows them. Every window is
// painted all over inside its frame: no slit between two pieces of the skin shows what lies
// behind the window. In the windows that carry the frame image the whole frame picture shows,
// none of its four borders cut off by the window's edge or covered by another piece of the skin,
// and nothing that lies under it shows through; its ornaments lie whole inside it; the text
// fields' boxes are closed at every width. Each window leaves a screenshot, alpha included, in
// artefacts/ of the build tree.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "X11Probe.h"
#include "starter/account/HttpClient.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ServersController.h"
#include "tests/ui/ProgramStyle.h"
#include "tests/ui/SkinPictures.h"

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

// The first see-through pixel that lies between painted ones on its row or its column, so
// inside the window's outline: what lies behind the window shows there. Outside the outline
// (the rounded corners) nothing needs painting.
std::optional<QPoint> firstHole(const QImage& shot) {
    auto scan = [&shot](int lines, int length, auto at) -> std::optional<QPoint> {
        for (int line = 0; line < lines; ++line) {
            int first = -1, last = -1;
            for (int i = 0; i < length; ++i) {
                if (qAlpha(shot.pixel(at(line, i))) != 0) {
                    first = first < 0 ? i : first;
                    last = i;
                }
            }
            for (int i = first + 1; first >= 0 && i < last; ++i) {
                if (qAlpha(shot.pixel(at(line, i))) == 0) {
                    return at(line, i);
                }
            }
        }
        return std::nullopt;
    };
    if (auto hole = scan(shot.height(), shot.width(), [](int y, int x) { return QPoint(x, y); })) {
        return hole;
    }
    return scan(shot.width(), shot.height(), [](int x, int y) { return QPoint(x, y); });
}

// What the window's view paints above `below`, each element drawn alone where it lies, as the
// window composes them; `below` and whatever comes before it are left out.
QImage paintedAbove(QWidget& window, QWidget* below) {
    QImage above = sample::blank(window.size());
    bool seen = false;
    for (QObject* child : below->parentWidget()->children()) {
        auto* element = qobject_cast<QWidget*>(child);
        if (element == below) {
            seen = true;
        } else if (seen && element != nullptr && element->isVisible()) {
            element->render(&above, element->mapTo(&window, QPoint(0, 0)), {},
                            QWidget::DrawChildren);
        }
    }
    return above;
}

const char* const frameImageLayouts[] = {"game-view", "servers-view", "register-view"};

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<X11Probe> x11_;
    // The login window reads the remembered login: from an empty home of the test's own.
    QTemporaryDir home_;

    // The view of `layout` in a window shown on the display as the program shows it, and the
    // window's pixels once `shown` holds for them (at most 5 s; the last ones in any case).
    struct Shown {
        std::unique_ptr<PrimaryWindow> window;
        QImage shot;
    };
    using Ready = std::function<bool(PrimaryWindow& window, const QImage& shot)>;
    Shown show(const QString& layout, const Ready& shown) {
        Shown result{std::make_unique<PrimaryWindow>(), {}};
        PrimaryWindow& window = *result.window;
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
        if (!QTest::qWaitForWindowExposed(&window)) {
            qWarning("the window of %s was not exposed", qPrintable(layout));
        }
        // The screen shows the window once it has painted it; until then its pixels are others.
        const bool painted = QTest::qWaitFor(
            [&] {
                result.shot = x11_->image(window.winId());
                return shown(window, result.shot);
            },
            5000);
        if (!painted) {
            qWarning("the window of %s was not painted within 5 s", qPrintable(layout));
        }
        return result;
    }

    static QImage framePicture(const QWidget& frame) {
        return QImage(QStringLiteral(":/skin/login/frame.png"))
            .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", QFile::encodeName(home_.path()));
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(sample::applyProgramStyle());
        // As the program does, for the server buttons' captions.
        QFont::insertSubstitution(QStringLiteral("YouYuan"), QStringLiteral("WenQuanYi Micro Hei"));
        x11_ = std::make_unique<X11Probe>();
        QVERIFY(QDir().mkpath(QStringLiteral(KELTO_ARTEFACTS)));
    }

    void paintedAllOverInsideTheFrame_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("login-view") << QStringLiteral("login-view");
        for (const char* layout : frameImageLayouts) {
            QTest::newRow(layout) << QString::fromLatin1(layout);
        }
    }

    void paintedAllOverInsideTheFrame() {
        QFETCH(QString, layout);
        const Shown shown =
            show(layout, [](PrimaryWindow&, const QImage& shot) { return !firstHole(shot); });
        QVERIFY(shown.shot.save(QStringLiteral(KELTO_ARTEFACTS "/frame-%1.png").arg(layout)));
        const std::optional<QPoint> hole = firstHole(shown.shot);
        QVERIFY2(!hole, qPrintable(QStringLiteral("waited 5 s for the window to be painted all "
                                                  "over; (%1, %2) still shows what lies behind")
                                       .arg(hole ? hole->x() : 0)
                                       .arg(hole ? hole->y() : 0)));
    }

    void wholeFrameShows_data() {
        QTest::addColumn<QString>("layout");
        for (const char* layout : frameImageLayouts) {
            QTest::newRow(layout) << QString::fromLatin1(layout);
        }
    }

    void wholeFrameShows() {
        QFETCH(QString, layout);
        // The frame picture as the layout shows it, and its borders in the window.
        QLabel* frame = nullptr;
        QImage picture;
        QPoint origin;
        std::vector<Border> lines;
        auto covered = [&](const QImage& shot) {
            QStringList sides;
            for (const Border& line : lines) {
                if (!samePixel(shot.pixel(origin + line.at), picture.pixel(line.at))) {
                    sides << QLatin1String(line.side);
                }
            }
            return sides;
        };
        const Shown shown = show(layout, [&](PrimaryWindow& window, const QImage& shot) {
            if (frame == nullptr) {
                frame = window.view()->findChild<QLabel*>(QStringLiteral("frameImage"));
                if (frame == nullptr) {
                    return true;
                }
                picture = framePicture(*frame);
                origin = frame->mapTo(&window, QPoint(0, 0));
                lines = borders(picture);
            }
            return covered(shot).isEmpty();
        });
        PrimaryWindow& window = *shown.window;
        const QImage& shot = shown.shot;
        QVERIFY(frame != nullptr);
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
        const QStringList hidden = covered(shot);
        QVERIFY2(
            hidden.isEmpty(),
            qPrintable("waited 5 s for the frame's borders to show; hidden: " + hidden.join(", ")));

        // Nothing under the picture shows through it: wherever nothing above it paints, the
        // window shows the picture's own pixels.
        const QImage above = paintedAbove(window, frame);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint at = origin + QPoint(x, y);
                if (qAlpha(above.pixel(at)) == 0 &&
                    !samePixel(shot.pixel(at), picture.pixel(x, y))) {
                    QFAIL(qPrintable(QStringLiteral("at (%1, %2) the window shows %3 where the "
                                                    "frame picture has %4")
                                         .arg(at.x())
                                         .arg(at.y())
                                         .arg(shot.pixel(at), 8, 16, QLatin1Char('0'))
                                         .arg(picture.pixel(x, y), 8, 16, QLatin1Char('0'))));
                }
            }
        }
    }

    // The picture's ornaments lie inside it: on its edges, and on the first row its ground
    // fills, there is the ground alone, so no lozenge or border line is cut by the edge.
    void framePictureCutsNoOrnament() {
        const QImage picture = sample::resource(QStringLiteral("skin/login/frame.png"));
        int top = 0;
        while (top < picture.height() && qAlpha(picture.pixel(picture.width() / 2, top)) == 0) {
            ++top;
        }
        QVERIFY2(top < picture.height(), "the frame picture is empty");
        const QRgb ground = picture.pixel(0, top);
        QList<QPoint> edge;
        for (int x = 0; x < picture.width(); ++x) {
            edge << QPoint(x, top) << QPoint(x, picture.height() - 1);
        }
        for (int y = top; y < picture.height(); ++y) {
            edge << QPoint(0, y) << QPoint(picture.width() - 1, y);
        }
        for (QPoint p : edge) {
            QVERIFY2(picture.pixel(p) == ground,
                     qPrintable(QStringLiteral("the frame picture's edge at (%1, %2) is %3, not "
                                               "its ground %4")
                                    .arg(p.x())
                                    .arg(p.y())
                                    .arg(picture.pixel(p), 8, 16, QLatin1Char('0'))
                                    .arg(ground, 8, 16, QLatin1Char('0'))));
        }
    }

    // The assistant's small fields, the 60-pixel cureRatio among them, end in their box's own
    // right edge. Only the edge is compared: the field with the focus shows a caret at its left.
    void smallFieldsEndInTheirBoxsEdge() {
        const int end = sample::skinRegion("text-input-small").end;
        const QImage box = sample::region("text-input-small");
        const QImage edge = sample::over(sample::blank(QSize(end, box.height()), QColor(0x181818)),
                                         box.copy(box.width() - end, 0, end, box.height()));
        QStringList fields, open;
        auto closed = [&](PrimaryWindow& window, const QImage& shot) {
            fields.clear();
            open.clear();
            for (QLineEdit* field : window.view()->findChildren<QLineEdit*>()) {
                if (!field->isVisible()) {
                    continue;
                }
                fields << field->objectName();
                const QPoint at = field->mapTo(&window, QPoint(field->width() - end, 0));
                for (int y = 0; y < edge.height(); ++y) {
                    for (int x = 0; x < edge.width(); ++x) {
                        if (!samePixel(shot.pixel(at + QPoint(x, y)), edge.pixel(x, y))) {
                            open << field->objectName();
                            x = edge.width();
                            y = edge.height();
                        }
                    }
                }
            }
            return open.isEmpty();
        };
        const Shown shown = show(QStringLiteral("game-view"), closed);
        QVERIFY2(!fields.isEmpty(), "the assistant shows no text field");
        QVERIFY2(open.isEmpty(), qPrintable("waited 5 s; not closed by their box's right edge: " +
                                            open.join(", ")));
    }
};

}  // namespace com::kelto::starter

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("SKIP: needs an X display: run under xvfb-run");
        return 77;
    }
    // Before any thread: the login window makes an HTTP client.
    com::kelto::starter::HttpClient::globalInit();
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    com::kelto::starter::FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FrameTest.moc"
