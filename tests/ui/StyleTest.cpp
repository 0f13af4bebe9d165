// The style sheet on the offscreen platform: each style class, rendered on its own, must show
// exactly the picture and size its row of the skin table gives, in each of its states.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/SkinPane.h"
#include "tests/ui/ProgramStyle.h"
#include "tests/ui/SkinPictures.h"

namespace com::kelto::starter {
namespace {

using sample::blank;
using sample::narrowed;
using sample::over;
using sample::region;
using sample::resource;

QImage turned(const QImage& image, int degrees) {
    return image.transformed(QTransform().rotate(degrees));
}

// The first pixel where the two differ by more than a rounding step, or an empty text.
QString difference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            int worst = std::max({std::abs(qAlpha(a) - qAlpha(e)), std::abs(qRed(a) - qRed(e)),
                                  std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            if (worst > 2) {
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(a, 8, 16, QLatin1Char('0'))
                    .arg(e, 8, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}

using Make = std::function<QWidget*(QWidget* parent)>;

template <class Widget>
Make make() {
    return [](QWidget* parent) { return new Widget(parent); };
}

enum class State { normal, hover, pressed, disabled };

// Puts the element in `state` the way a user would, as far as the offscreen platform allows.
void enter(QWidget* widget, State state) {
    switch (state) {
        case State::normal:
            break;
        case State::hover:
            QTest::mouseMove(widget);
            break;
        case State::pressed:
            QTest::mouseMove(widget);
            static_cast<QPushButton*>(widget)->setDown(true);
            break;
        case State::disabled:
            widget->setEnabled(false);
            break;
    }
}

}  // namespace

class StyleTest : public QObject {
    Q_OBJECT

    // Holds the element under test; big enough for any of them.
    std::unique_ptr<QWidget> host_;

    QWidget* styled(const Make& kind, const QStringList& classes, QSize layoutSize) {
        QWidget* widget = kind(host_.get());
        widget->setProperty("styleClass", classes);
        widget->setGeometry(QRect(QPoint(0, 0), layoutSize));
        widget->ensurePolished();
        widget->show();
        return widget;
    }

private slots:
    void initTestCase() {
        QVERIFY(sample::applyProgramStyle());
        host_ = std::make_unique<QWidget>();
        host_->resize(1000, 600);
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
    }

    void init() { QTest::mouseMove(host_.get(), QPoint(999, 599)); }

    void cleanup() { qDeleteAll(host_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    // A layout size of 7 by 7 shows that the style sheet sets the size.
    void eachClassShowsItsPicture_data() {
        QTest::addColumn<Make>("kind");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QSize>("layoutSize");
        QTest::addColumn<State>("state");
        QTest::addColumn<QImage>("expected");
        const QSize any(7, 7);
        auto row = [](const char* name) { return &QTest::newRow(name); };

        *row("login-window") << make<QWidget>() << QStringList{"login-window"} << any
                             << State::normal << blank(QSize(870, 533));
        *row("login-header") << make<QWidget>() << QStringList{"login-header"} << any
                             << State::normal << region("login-header");
        *row("login-footer") << make<QWidget>() << QStringList{"login-footer"} << any
                             << State::normal << region("login-footer");
        *row("login-left") << make<SkinPane>() << QStringList{"login-left"} << QSize(394, 40)
                           << State::normal << turned(region("login-left"), 90);
        *row("login-right") << make<SkinPane>() << QStringList{"login-right"} << QSize(394, 40)
                            << State::normal << turned(region("login-right"), -90);
        *row("btn-close") << make<QPushButton>() << QStringList{"btn-close"} << any << State::normal
                          << region("btn-close");
        *row("login-bg") << make<QWidget>() << QStringList{"login-bg"} << QSize(841, 509)
                         << State::normal
                         << over(blank(QSize(841, 509)), resource("skin/login/bg4.jpg"));
        *row("label-username") << make<QLabel>() << QStringList{"label-username"} << QSize(40, 20)
                               << State::normal << resource("skin/login/label1.png");
        *row("label-password") << make<QLabel>() << QStringList{"label-password"} << QSize(40, 20)
                               << State::normal << resource("skin/login/label2.png");
        *row("text-input") << make<QLineEdit>() << QStringList{"text-input"} << QSize(154, 35)
                           << State::normal
                           << over(blank(QSize(154, 35), QColor(0x181818)), region("text-input"));
        *row("text-input-small") << make<QLineEdit>() << QStringList{"text-input-small"}
                                 << QSize(218, 23) << State::normal
                                 << over(blank(QSize(218, 23), QColor(0x181818)),
                                         region("text-input-small"));
        // A field of another size shows the box's top-left part, never the box squeezed; the
        // small fields' box keeps its right edge: the assistant's cureRatio is 60 wide.
        *row("text-input, smaller")
            << make<QLineEdit>() << QStringList{"text-input"} << QSize(100, 30) << State::normal
            << over(blank(QSize(100, 30), QColor(0x181818)),
                    region("text-input").copy(0, 0, 100, 30));
        *row("text-input-small, cureRatio's size")
            << make<QLineEdit>() << QStringList{"text-input-small"} << QSize(60, 23)
            << State::normal
            << over(blank(QSize(60, 23), QColor(0x181818)), narrowed("text-input-small", 60));
        *row("info-window") << make<QWidget>() << QStringList{"info-window"} << any << State::normal
                            << region("info-window");

        const std::pair<const char*, State> states[] = {{"", State::normal},
                                                        {":hover", State::hover},
                                                        {":pressed", State::pressed},
                                                        {":disabled", State::disabled}};
        const char* const loginImages[] = {"n", "o", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            QTest::addRow("btn-login%s", states[i].first)
                << make<QPushButton>() << QStringList{"btn-login"} << any << states[i].second
                << resource(QStringLiteral("skin/login/btn_login_%1.png").arg(loginImages[i]));
        }
        for (auto [suffix, state, image] : {std::tuple{"", State::normal, "nav-2d"},
                                            std::tuple{":hover", State::hover, "nav-2"}}) {
            QTest::addRow("reg-button%s", suffix)
                << make<QPushButton>() << QStringList{"reg-button"} << any << state
                << resource(QStringLiteral("skin/%1.png").arg(image));
        }
        for (const char* button : {"ok", "back"}) {
            for (int i = 0; i < 3; ++i) {
                QTest::addRow("btn-%s%s", button, states[i].first)
                    << make<QPushButton>() << QStringList{QStringLiteral("btn-") + button} << any
                    << states[i].second
                    << resource(QStringLiteral("skin/btn_%1_%2.png").arg(button, loginImages[i]));
            }
        }
        for (auto [suffix, state, look] :
             {std::tuple{"", State::normal, ""}, std::tuple{":hover", State::hover, "hover"},
              std::tuple{":pressed", State::pressed, "pressed"}}) {
            QTest::addRow("servers-button%s", suffix)
                << make<QPushButton>() << QStringList{"servers-button"} << any << state
                << region("servers-button", look);
        }
        const QSize option(100, 20);
        *row("game-checkbox") << make<QLabel>() << QStringList{"game-checkbox"} << option
                              << State::normal
                              << over(blank(option), resource("skin/checkbox_normal.png"), {0, 2});
        *row("game-checkbox-selected")
            << make<QLabel>() << QStringList{"game-checkbox", "game-checkbox-selected"} << option
            << State::normal << over(blank(option), resource("skin/checkbox_checked.png"), {0, 2});

        // A class is a whole name in the list, wherever it stands.
        *row("one class of several") << make<QPushButton>() << QStringList{"extra", "btn-close"}
                                     << any << State::normal << region("btn-close");
        *row("a longer name is another class")
            << make<QWidget>() << QStringList{"login-header-x"} << QSize(30, 30) << State::normal
            << blank(QSize(30, 30));
    }

    void eachClassShowsItsPicture() {
        QFETCH(Make, kind);
        QFETCH(QStringList, classes);
        QFETCH(QSize, layoutSize);
        QFETCH(State, state);
        QFETCH(QImage, expected);
        QWidget* widget = styled(kind, classes, layoutSize);
        enter(widget, state);
        // Only what the element paints itself: in a window, what lies behind it shows there.
        QImage actual = blank(widget->size());
        widget->render(&actual, {}, {}, QWidget::DrawChildren);
        QString diff = difference(actual, expected);
        if (!diff.isEmpty()) {
            QString base = QDir::current().filePath(QString::fromUtf8(QTest::currentDataTag()));
            actual.save(base + "-actual.png");
            expected.save(base + "-expected.png");
            QFAIL(qPrintable(diff + " (images in " + base + "-*.png)"));
        }
    }

    void textsHaveTheirColoursAndFonts() {
        auto* field = styled(make<QLineEdit>(), {"text-input"}, QSize(154, 35));
        QCOMPARE(field->palette().color(QPalette::Text), QColor(0xf0f8ff));
        auto* small = styled(make<QLineEdit>(), {"text-input-small"}, QSize(218, 23));
        QCOMPARE(small->palette().color(QPalette::Text), QColor(0xf0f8ff));
        auto* server = styled(make<QPushButton>(), {"servers-button"}, QSize(7, 7));
        QCOMPARE(server->palette().color(QPalette::ButtonText), QColor(0xf0f8ff));
        QCOMPARE(server->font().pixelSize(), 14);
        QCOMPARE(server->font().family(), QStringLiteral("YouYuan"));
        auto* option = styled(make<QLabel>(), {"game-checkbox"}, QSize(100, 20));
        QCOMPARE(option->palette().color(QPalette::WindowText), QColor(0xf0f8ff));
    }

    // The side borders turn about the centre of their place in the layout.
    void sideBordersTurnInPlace_data() {
        QTest::addColumn<QString>("layout");
        for (const char* layout : {"login-view", "register-view", "servers-view", "game-view"}) {
            QTest::newRow(layout) << QString::fromLatin1(layout);
        }
    }

    void sideBordersTurnInPlace() {
        QFETCH(QString, layout);
        PrimaryWindow window;
        window.switchView(layout);
        QCOMPARE(window.view()->findChild<QWidget*>("loginLeft")->geometry(),
                 QRect(2, 80, 40, 394));
        QCOMPARE(window.view()->findChild<QWidget*>("loginRight")->geometry(),
                 QRect(836, 79, 40, 394));
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::StyleTest)
#include "StyleTest.moc"
