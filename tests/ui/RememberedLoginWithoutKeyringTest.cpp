// The remembered login while the keyring cannot be opened, as when it is locked: a successful
// login writes nothing, so the password never goes into the file in clear, and says so in one
// line of the log; a protected password reads back as the account alone.

#include <QFile>
#include <QTest>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "starter/ui/LoginController.h"
#include "tests/support/KeyringFile.h"
#include "tests/ui/PrintedOutput.h"
#include "tests/ui/TemporaryHome.h"

namespace com::kelto::starter {

class RememberedLoginWithoutKeyringTest : public QObject {
    Q_OBJECT

    QTemporaryDir keyring;
    std::optional<sample::TemporaryHome> home;

    QString cache() const { return home->cache(); }

private slots:
    void initTestCase() {
        QVERIFY(keyring.isValid());
        ::kelto::test::useKeyringFile(keyring.path().toStdString(), nullptr);
    }

    void init() {
        home.emplace();
        QVERIFY(home->isValid());
    }

    void cleanup() { home.reset(); }

    // A null content: no file before. A null password: the account alone reads back.
    void aSuccessfulLoginLeavesTheFileAsItWas_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("password");
        // A blob of the right form, so that only the keyring can tell it does not open.
        const QByteArray blob = QByteArray("KDPB\x01", 5) + QByteArray(40, '\x5a');

        QTest::newRow("no file") << QByteArray() << QString();
        QTest::newRow("clear form") << QByteArray("bob:secret") << u"secret"_qs;
        QTest::newRow("protected form") << "bob\n" + blob.toBase64() << QString();
    }

    void aSuccessfulLoginLeavesTheFileAsItWas() {
        QFETCH(QByteArray, before);
        QFETCH(QString, password);
        if (!before.isNull()) {
            QFile file(cache());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }

        std::vector<std::string> printed;
        {
            sample::PrintedOutput output;
            LoginController::setCacheInfo(u"bob"_qs, u"secret"_qs);
            printed = output.lines();
        }
        QCOMPARE(printed.size(), std::size_t(1));
        QVERIFY2(printed[0].starts_with("The login is not remembered: ") &&
                     printed[0].find("secret") == std::string::npos,
                 printed[0].c_str());

        QFile file(cache());
        QCOMPARE(file.exists(), !before.isNull());
        if (!before.isNull()) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            const std::optional<LoginController::CacheInfo> remembered =
                LoginController::getCacheInfo();
            QVERIFY(remembered.has_value());
            QCOMPARE(remembered->account, u"bob"_qs);
            QCOMPARE(remembered->password.value_or(QString()), password);
            QCOMPARE(remembered->password.has_value(), !password.isNull());
        }
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::RememberedLoginWithoutKeyringTest)
#include "RememberedLoginWithoutKeyringTest.moc"
