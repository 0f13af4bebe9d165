// The remembered login in the home folder's ".kelto/cache": both forms read back, the login
// window opens with them, and a successful login is written protected, whole and owner-only,
// or left alone when the file holds it protected already. What a user who means harm puts in
// the file's or the folder's place is neither read nor written through, and a full disk leaves
// the last login. The keyring is a file of the test's own.

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DataProtection.h"
#include "starter/ui/LoginController.h"
#include "starter/ui/ViewLoader.h"
#include "tests/support/KeyringFile.h"
#include "tests/support/Standing.h"
#include "tests/ui/HostileHome.h"
#include "tests/ui/PrintedOutput.h"
#include "tests/ui/TemporaryHome.h"

namespace com::kelto::starter {
namespace {

// The protected form's second line for `password`, damaged in its last byte when asked.
QByteArray protectedLine(const QString& password, bool damaged = false) {
    const QByteArray bytes = password.toUtf8();
    std::vector<std::uint8_t> blob =
        platform::protectData({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())});
    if (damaged) {
        blob.back() ^= 0x01;
    }
    return QByteArray(reinterpret_cast<const char*>(blob.data()),
                      static_cast<qsizetype>(blob.size()))
        .toBase64();
}

using ::kelto::test::Standing;

// What the log says of one login's save: the lines printed while it runs.
std::vector<std::string> savedWithLog(const QString& account, const QString& password) {
    sample::PrintedOutput output;
    LoginController::setCacheInfo(account, password);
    return output.lines();
}

// Whether `lines` are the one line of a login not remembered, holding `why` and nothing of
// `password`.
bool oneLineSaying(const std::vector<std::string>& lines, const std::string& why,
                   const QString& password) {
    const std::string start = "The login is not remembered: ";
    return lines.size() == 1 && lines[0].starts_with(start) &&
           lines[0].find(why, start.size()) != std::string::npos &&
           lines[0].find(password.toStdString()) == std::string::npos;
}

// A file's bytes, its inode and its mode, as lstat sees it: whether anything replaced it.
struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;

    static FileState of(const QString& path) {
        FileState state;
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
            state.inode = status.st_ino;
            state.mode = status.st_mode;
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            state.bytes = file.readAll();
        }
        return state;
    }
};

}  // namespace

class RememberedLoginTest : public QObject {
    Q_OBJECT

    QTemporaryDir keyring;
    std::optional<sample::TemporaryHome> home;

    QString cache() const { return home->cache(); }

    // A cache file readable by all, as an earlier version may have left it.
    void writeCache(const QByteArray& content) {
        QFile file(cache());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        QVERIFY(QFile::setPermissions(cache(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    }
    QByteArray readCache() const {
        QFile file(cache());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(keyring.isValid());
        ::kelto::test::useKeyringFile(keyring.path().toStdString(), "keyring test password");
    }

    void init() {
        home.emplace();
        QVERIFY(home->isValid());
    }

    void cleanup() { home.reset(); }

    // A null account: nothing is remembered. A null password: the account alone.
    void readsTheRememberedLoginIntoTheWindow_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        const QByteArray secret = protectedLine(u"secret"_qs);

        QTest::newRow("no file") << false << QByteArray() << QString() << QString();
        QTest::newRow("empty file") << true << QByteArray("") << QString() << QString();
        QTest::newRow("neither colon nor line feed")
            << true << QByteArray("bob") << QString() << QString();
        QTest::newRow("clear form")
            << true << QByteArray("bob:secret") << u"bob"_qs << u"secret"_qs;
        QTest::newRow("clear form, colons in the password")
            << true << QByteArray("bob:pa:ss:") << u"bob"_qs << u"pa:ss:"_qs;
        QTest::newRow("clear form, empty password")
            << true << QByteArray("bob:") << u"bob"_qs << u""_qs;
        QTest::newRow("clear form, spaces kept")
            << true << QByteArray(" bob : pw ") << u" bob "_qs << u" pw "_qs;
        QTest::newRow("clear form, malformed UTF-8") << true
                                                     << QByteArray(
                                                            "b\xff"
                                                            "b:pw")
                                                     << u"b\ufffdb"_qs << u"pw"_qs;
        QTest::newRow("protected form") << true << "bob\n" + secret << u"bob"_qs << u"secret"_qs;
        QTest::newRow("protected form, colon in the account")
            << true << "b:b\n" + secret << u"b:b"_qs << u"secret"_qs;
        QTest::newRow("protected form, carriage return and white space")
            << true << "bob\r\n \t" + secret + " \r\n"
            << u"bob"_qs << u"secret"_qs;
        QTest::newRow("protected form, CJK")
            << true << "玩家\n" + protectedLine(u"密码 "_qs) << u"玩家"_qs << u"密码 "_qs;
        QTest::newRow("protected form, no Base64")
            << true << QByteArray("bob\n!!not base64!!") << u"bob"_qs << QString();
        QTest::newRow("protected form, damaged blob")
            << true << "bob\n" + protectedLine(u"secret"_qs, true) << u"bob"_qs << QString();
        QTest::newRow("protected form, empty second line")
            << true << QByteArray("bob\n") << u"bob"_qs << QString();
        QTest::newRow("protected form, clear password on the second line")
            << true << QByteArray("bob\nsecret") << u"bob"_qs << QString();
    }

    void readsTheRememberedLoginIntoTheWindow() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(QString, account);
        QFETCH(QString, password);
        if (exists) {
            writeCache(content);
        }

        const std::optional<LoginController::CacheInfo> remembered =
            LoginController::getCacheInfo();
        QCOMPARE(remembered.has_value(), !account.isNull());
        if (remembered) {
            QCOMPARE(remembered->account, account);
            QCOMPARE(remembered->password.has_value(), !password.isNull());
            QCOMPARE(remembered->password.value_or(QString()), password);
        }

        const View view = loadView(QStringLiteral("login-view"));
        const auto* login = qobject_cast<LoginController*>(view.controller);
        QVERIFY(login != nullptr);
        QCOMPARE(login->usernameField->text(), account.isNull() ? QString() : account);
        QCOMPARE(login->passwordField->text(), password.isNull() ? QString() : password);
        if (exists) {
            QCOMPARE(readCache(), content);
        }
    }

    // A null content: no file before.
    void remembersASuccessfulLogin_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("rewritten");
        const QByteArray bob = "bob\n" + protectedLine(u"secret"_qs);

        QTest::newRow("no file") << true << QByteArray() << u"bob"_qs << u"secret"_qs << true;
        QTest::newRow("no .kelto folder")
            << false << QByteArray() << u"bob"_qs << u"secret"_qs << true;
        QTest::newRow("empty file") << true << QByteArray("") << u"bob"_qs << u"secret"_qs << true;
        QTest::newRow("clear form of the same login")
            << true << QByteArray("bob:secret") << u"bob"_qs << u"secret"_qs << true;
        QTest::newRow("clear form, colons in the password")
            << true << QByteArray("bob:pa:ss") << u"bob"_qs << u"pa:ss"_qs << true;
        QTest::newRow("protected form of the same login")
            << true << bob << u"bob"_qs << u"secret"_qs << false;
        QTest::newRow("protected form, another password")
            << true << bob << u"bob"_qs << u"secret2"_qs << true;
        QTest::newRow("protected form, another account")
            << true << bob << u"alice"_qs << u"secret"_qs << true;
        QTest::newRow("protected form whose password does not unprotect")
            << true << "bob\n" + protectedLine(u"secret"_qs, true) << u"bob"_qs << u"secret"_qs
            << true;
        QTest::newRow("spaces around the password")
            << true << QByteArray() << u"bob"_qs << u"  pass word  "_qs << true;
        QTest::newRow("CJK") << true << QByteArray() << u"玩家"_qs << u"密码"_qs << true;
    }

    void remembersASuccessfulLogin() {
        QFETCH(bool, folder);
        QFETCH(QByteArray, before);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, rewritten);
        if (!folder) {
            QVERIFY(QDir(home->kelto()).removeRecursively());
        }
        if (!before.isNull()) {
            writeCache(before);
        }

        QCOMPARE(savedWithLog(account, password), std::vector<std::string>());

        const QByteArray after = readCache();
        if (!rewritten) {
            QCOMPARE(after, before);
            return;
        }
        QVERIFY(after != before);
        // The name, one line feed, the Base64 of the blob, nothing after it.
        const QList<QByteArray> lines = after.split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], account.toUtf8());
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"))
                     .match(QString::fromLatin1(lines[1]))
                     .hasMatch(),
                 lines[1].constData());
        QVERIFY(!after.contains(password.toUtf8()));

        const std::optional<LoginController::CacheInfo> remembered =
            LoginController::getCacheInfo();
        QVERIFY(remembered.has_value());
        QCOMPARE(remembered->account, account);
        QCOMPARE(remembered->password, std::optional<QString>(password));

        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(cache()).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
    }

    // What stands in the file's place, or in the folder's: a link leads to a file beside the
    // home holding a line of the system's password file, or to a folder that looks like the
    // program's own. It is never read, never waited on and never written through: the window
    // opens with empty fields, a login replaces a file of the folder with one of its own and
    // writes nothing into a folder that is no folder; what the links lead to stays as it was.
    void hostileFilesAreNeitherReadNorWrittenThrough_data() { sample::addStandingRows("cache"); }

    void hostileFilesAreNeitherReadNorWrittenThrough() {
        QFETCH(bool, atFolder);
        QFETCH(int, standing);
        const QString shadow = home->path() + u"/shadow"_qs;
        const QString decoy = home->path() + u"/decoy"_qs;
        QVERIFY(QDir().mkdir(decoy));
        for (const auto& [path, content] :
             {std::pair{shadow, QByteArray("root:$y$j9T$secret:19000:0:99999:7:::\n")},
              std::pair{decoy + u"/cache"_qs, QByteArray("alice:secret")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        if (atFolder) {
            QVERIFY(QDir(home->kelto()).removeRecursively());
        }
        const QString at = atFolder ? home->kelto() : cache();
        const std::string why = ::kelto::test::place(Standing(standing), at.toStdString(),
                                                     (atFolder ? decoy : shadow).toStdString());
        if (!why.empty()) {
            QSKIP(why.c_str());
        }
        const FileState shadowBefore = FileState::of(shadow);
        const FileState decoyBefore = FileState::of(decoy + u"/cache"_qs);

        QVERIFY(!LoginController::getCacheInfo());
        const View view = loadView(QStringLiteral("login-view"));
        const auto* login = qobject_cast<LoginController*>(view.controller);
        QVERIFY(login != nullptr);
        QCOMPARE(login->usernameField->text(), QString());
        QCOMPARE(login->passwordField->text(), QString());

        const std::vector<std::string> printed = savedWithLog(u"bob"_qs, u"secret"_qs);
        QVERIFY(FileState::of(shadow) == shadowBefore);
        QVERIFY(FileState::of(decoy + u"/cache"_qs) == decoyBefore);
        QCOMPARE(QDir(decoy).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"cache"_qs});
        if (atFolder) {
            QVERIFY2(oneLineSaying(printed, home->kelto().toStdString(), u"secret"_qs),
                     printed.empty() ? "nothing logged" : printed.front().c_str());
            QVERIFY(!LoginController::getCacheInfo());
            return;
        }
        QCOMPARE(printed, std::vector<std::string>());
        QVERIFY(S_ISREG(FileState::of(cache()).mode));
        const std::optional<LoginController::CacheInfo> remembered =
            LoginController::getCacheInfo();
        QVERIFY(remembered.has_value());
        QCOMPARE(remembered->account, u"bob"_qs);
        QCOMPARE(remembered->password, std::optional(u"secret"_qs));
    }

    // A home where the folder cannot be made, its parent a file: the log says so.
    void aFolderThatCannotBeMadeIsLogged() {
        QFile file(home->path() + u"/file"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("HOME", QFile::encodeName(file.fileName() + u"/home"_qs));
        const std::vector<std::string> printed = savedWithLog(u"bob"_qs, u"secret"_qs);
        QVERIFY2(oneLineSaying(printed, "Not a directory", u"secret"_qs),
                 printed.empty() ? "nothing logged" : printed.front().c_str());
    }

    // A file larger than any the program writes is damaged: nothing is prefilled.
    void aFileOverTheLimitPrefillsNothing() {
        writeCache("bob:secret" + QByteArray(64 * 1024, ' '));
        QVERIFY(!LoginController::getCacheInfo());
        writeCache("bob:secret" + QByteArray(64 * 1024 - 10, ' '));
        QVERIFY(LoginController::getCacheInfo().has_value());
    }

    // A login on a full disk leaves the last one whole (as root, in a mount namespace of the
    // test's own).
    void aFullDiskLeavesTheLastLogin() {
        const auto small = sample::smallDiskAsHome(home->path());
        if (!small->valid()) {
            QSKIP(small->why().c_str());
        }
        const QString disk = QDir::homePath();
        LoginController::setCacheInfo(u"bob"_qs, u"secret"_qs);
        const FileState before = FileState::of(disk + u"/.kelto/cache"_qs);
        QVERIFY(!before.bytes.isEmpty());
        QVERIFY(small->fill());

        const std::vector<std::string> printed = savedWithLog(u"alice"_qs, u"another secret"_qs);
        QVERIFY2(oneLineSaying(printed, "No space left on device", u"another secret"_qs),
                 printed.empty() ? "nothing logged" : printed.front().c_str());
        QVERIFY(FileState::of(disk + u"/.kelto/cache"_qs) == before);
        QCOMPARE(QDir(disk + u"/.kelto"_qs)
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"cache"_qs});
        QCOMPARE(LoginController::getCacheInfo()->account, u"bob"_qs);
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::RememberedLoginTest)
#include "RememberedLoginTest.moc"
