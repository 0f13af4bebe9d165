// The registration window on the offscreen platform: the QQ field's input rule, the close
// button and the way back to the login window.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>

#include "starter/ui/LoginController.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/RegisterController.h"
#include "tests/ui/ProgramStyle.h"

namespace com::kelto::starter {

class RegisterViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrimaryWindow> window;
    RegisterController* reg = nullptr;

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(sample::applyProgramStyle());
    }

    void init() {
        window = std::make_unique<PrimaryWindow>();
        window->switchView(QStringLiteral("register-view"));
        reg = qobject_cast<RegisterController*>(window->controller());
        QVERIFY(reg != nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    // Only ASCII digits go in; any edit that would insert something else changes nothing at
    // all, and taking text out always works.
    void qqTakesOnlyAsciiDigits_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<std::function<void(QLineEdit*)>>("edit");
        QTest::addColumn<QString>("after");
        using Edit = std::function<void(QLineEdit*)>;
        auto paste = [](const QString& text) {
            return Edit([text](QLineEdit* f) {
                QGuiApplication::clipboard()->setText(text);
                f->paste();
            });
        };
        auto selectAllThen = [](const char* keys) {
            return Edit([keys](QLineEdit* f) {
                f->selectAll();
                QTest::keyClicks(f, keys);
            });
        };
        QTest::newRow("typed 1, 2, a")
            << u""_qs << Edit([](QLineEdit* f) { QTest::keyClicks(f, "12a"); }) << u"12"_qs;
        QTest::newRow("pasted digits") << u"5"_qs << paste(u"37"_qs) << u"537"_qs;
        QTest::newRow("pasted with a space") << u"5"_qs << paste(u"1 2"_qs) << u"5"_qs;
        QTest::newRow("pasted with a letter") << u"5"_qs << paste(u"12a3"_qs) << u"5"_qs;
        QTest::newRow("pasted full-width digits") << u"5"_qs << paste(u"１２"_qs) << u"5"_qs;
        QTest::newRow("pasted Arabic-Indic digit") << u"5"_qs << paste(u"٣"_qs) << u"5"_qs;
        QTest::newRow("all selected, a letter") << u"123"_qs << selectAllThen("a") << u"123"_qs;
        QTest::newRow("all selected, a digit") << u"123"_qs << selectAllThen("4") << u"4"_qs;
        QTest::newRow("backspace")
            << u"123"_qs << Edit([](QLineEdit* f) { QTest::keyClick(f, Qt::Key_Backspace); })
            << u"12"_qs;
        QTest::newRow("all selected, deleted") << u"123"_qs << Edit([](QLineEdit* f) {
            f->selectAll();
            QTest::keyClick(f, Qt::Key_Delete);
        }) << u""_qs;
        QTest::newRow("cut") << u"123"_qs << Edit([](QLineEdit* f) {
            f->setSelection(1, 1);
            f->cut();
        }) << u"13"_qs;
        QTest::newRow("emptied by the program")
            << u"123"_qs << Edit([](QLineEdit* f) { f->setText(QString()); }) << u""_qs;
    }

    void qqTakesOnlyAsciiDigits() {
        QFETCH(QString, before);
        QFETCH(std::function<void(QLineEdit*)>, edit);
        QFETCH(QString, after);
        reg->bindingField->setText(before);
        reg->bindingField->setFocus();
        edit(reg->bindingField);
        QCOMPARE(reg->bindingField->text(), after);
    }

    // The other fields take any text.
    void accountAndPasswordTakeAnyText() {
        for (QLineEdit* field : {reg->usernameField, reg->passwordField}) {
            field->setFocus();
            QTest::keyClicks(field, "a 1");
            QCOMPARE(field->text(), u"a 1"_qs);
        }
    }

    void closingClosesTheWindow() {
        QTest::mouseClick(reg->btnClose, Qt::RightButton);
        QVERIFY(!window->isVisible());
    }

    // Back shows the login window in the same primary window; this view goes with its
    // controller.
    void backShowsTheLoginWindow() {
        QPointer<QWidget> registration = window->view();
        QPointer<ViewController> controller = reg;
        QTest::mouseClick(reg->btnBack, Qt::LeftButton);
        QVERIFY(qobject_cast<LoginController*>(window->controller()) != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(window->view()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(registration.isNull());
        QVERIFY(controller.isNull());
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::RegisterViewTest)
#include "RegisterViewTest.moc"
