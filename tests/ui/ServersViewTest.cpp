// The server list on the offscreen platform: the server buttons from the login's lines, their
// place in the flow of the list and their clicks, a start that fails, and the close button.

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <tuple>
#include <vector>

#include "starter/ui/FlowPane.h"
#include "starter/ui/PrimaryWindow.h"
#include "starter/ui/ServersController.h"
#include "tests/ui/PrintedOutput.h"
#include "tests/ui/ProgramStyle.h"

// The resource bundles' own registrations: the program's, and the test's broken assistant
// layout. Declared outside any namespace, where the bundles define them.
int qInitResources_windows();
int qCleanupResources_windows();
int qInitResources_brokenAssistant();
int qCleanupResources_brokenAssistant();

namespace com::kelto::starter {
namespace {

// Serves the broken assistant layout as "game-view" while it lives. Of two bundles that hold
// the same file, the one registered first serves it.
class BrokenAssistantLayout {
public:
    BrokenAssistantLayout() {
        qCleanupResources_windows();
        qInitResources_brokenAssistant();
        qInitResources_windows();
    }
    ~BrokenAssistantLayout() { qCleanupResources_brokenAssistant(); }
    BrokenAssistantLayout(const BrokenAssistantLayout&) = delete;
    BrokenAssistantLayout& operator=(const BrokenAssistantLayout&) = delete;
};

using Start = std::tuple<QString, QString, int>;

// Records the servers that clicks start instead of starting them.
class RecordingServers : public ServersController {
public:
    std::vector<Start> started;

    void doStartGame(const QString& areaName, const QString& ip, std::int32_t port) override {
        started.emplace_back(areaName, ip, port);
    }
};

QList<QPushButton*> buttons(const FlowPane* pane) {
    return pane->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}

}  // namespace

class ServersViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrimaryWindow> window;
    ServersController* servers = nullptr;

    FlowPane* pane() const { return servers->serversListPane; }

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(sample::applyProgramStyle());
        // Registered at the start, maybe before the program's own bundle.
        qCleanupResources_brokenAssistant();
    }

    void init() {
        window = std::make_unique<PrimaryWindow>();
        window->switchView(QStringLiteral("servers-view"));
        servers = qobject_cast<ServersController*>(window->controller());
        QVERIFY(servers != nullptr);
    }

    void cleanup() { window.reset(); }

    void theListStartsEmptyWithoutATicket() {
        QVERIFY(buttons(pane()).isEmpty());
        QVERIFY(servers->ticket.isEmpty());
        QCOMPARE(pane()->hgap(), 10);
        QCOMPARE(pane()->vgap(), 20);
    }

    // Added between loading and showing, as the login hands them over: a button per server,
    // in order, carrying its server.
    void eachServerGetsAButtonInOrder() {
        const std::vector<Start> list{{u"一区"_qs, u"10.0.0.5"_qs, 7000},
                                      {u"六区"_qs, u"a/b"_qs, 0},
                                      {u"七区"_qs, QString(), -1},
                                      {u"八区"_qs, u"host"_qs, 70000}};
        for (const auto& [areaName, ip, port] : list) {
            servers->addServer(areaName, ip, port);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QList<QPushButton*> shown = buttons(pane());
        QCOMPARE(shown.size(), qsizetype(list.size()));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QPushButton* button = shown[i];
            const auto& [areaName, ip, port] = list[size_t(i)];
            QCOMPARE(button->text(), areaName);
            QCOMPARE(button->property("name"), QVariant(areaName));
            QCOMPARE(button->property("ip"), QVariant(ip));
            QCOMPARE(button->property("port"), QVariant(port));
            QCOMPARE(button->property("styleClass").toStringList(),
                     QStringList{u"servers-button"_qs});
            QVERIFY(button->isVisible());
            QCOMPARE(button->size(), QSize(124, 43));
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            if (i > 0) {
                QVERIFY2(shown[i - 1]->x() < button->x(), "not left to right in line order");
            }
        }
    }

    // The login's lines: the ticket is stored whatever they hold, and each usable line gives a
    // button in line order; the others are skipped.
    void theLoginsLinesGiveButtonsInOrder_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<std::vector<Start>>("expected");
        QTest::newRow("no line") << QStringList{} << std::vector<Start>{};
        QTest::newRow("one empty line") << QStringList{u""_qs} << std::vector<Start>{};
        QTest::newRow("three good lines")
            << QStringList{u"10.0.0.5,7000/一区"_qs, u"10.0.0.6,7001/二区"_qs,
                           u"host.example,7002/三区"_qs}
            << std::vector<Start>{{u"一区"_qs, u"10.0.0.5"_qs, 7000},
                                  {u"二区"_qs, u"10.0.0.6"_qs, 7001},
                                  {u"三区"_qs, u"host.example"_qs, 7002}};
        QTest::newRow("the examples") << QStringList{u"10.0.0.5,7000/一区"_qs,
                                                     u"a,7000/二区/x"_qs,
                                                     u"a,7000/三区,x"_qs,
                                                     u"a,7000/"_qs,
                                                     u"a,/四区"_qs,
                                                     u"a,x7000/五区"_qs,
                                                     u"a/b,7000"_qs,
                                                     u"a/b,7000/六区"_qs,
                                                     u",7000/七区"_qs}
                                      << std::vector<Start>{{u"一区"_qs, u"10.0.0.5"_qs, 7000},
                                                            {u"二区"_qs, u"a"_qs, 7000},
                                                            {u"三区"_qs, u"a"_qs, 7000},
                                                            {u"六区"_qs, u"a/b"_qs, 7000},
                                                            {u"七区"_qs, u""_qs, 7000}};
        QTest::newRow("a line without slash or comma among good ones")
            << QStringList{u"10.0.0.5,7000"_qs, u"h,1/一区"_qs, u"10.0.0.5/二区"_qs, u"h,2/三区"_qs}
            << std::vector<Start>{{u"一区"_qs, u"h"_qs, 1}, {u"三区"_qs, u"h"_qs, 2}};
        QTest::newRow("ports") << QStringList{u"h, 7000/空格"_qs, u"h,+7000/加号"_qs,
                                              u"h,-1/负数"_qs,    u"h,0/零"_qs,
                                              u"h,70000/大"_qs,   u"h,2147483648/超出"_qs}
                               << std::vector<Start>{{u"加号"_qs, u"h"_qs, 7000},
                                                     {u"负数"_qs, u"h"_qs, -1},
                                                     {u"零"_qs, u"h"_qs, 0},
                                                     {u"大"_qs, u"h"_qs, 70000}};
    }

    void theLoginsLinesGiveButtonsInOrder() {
        QFETCH(QStringList, lines);
        QFETCH(std::vector<Start>, expected);
        servers->addServers(lines, u"ticket-1"_qs);
        QCOMPARE(servers->ticket, u"ticket-1"_qs);
        std::vector<Start> shown;
        for (const QPushButton* button : buttons(pane())) {
            QCOMPARE(button->text(), button->property("name").toString());
            shown.emplace_back(button->property("name").toString(),
                               button->property("ip").toString(), button->property("port").toInt());
        }
        QCOMPARE(shown, expected);
    }

    // The assistant's layout cannot be loaded: the failure is printed, not passed on, and the
    // list stays on screen with the ticket, so that the next click tries again.
    void aStartThatFailsIsLoggedAndTheListStaysUsable() {
        servers->addServers({u"10.0.0.5,7000/一区"_qs}, u"ticket-1"_qs);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QPushButton* button = buttons(pane()).front();
        QApplication::setQuitOnLastWindowClosed(true);
        std::vector<std::string> printed;
        {
            const BrokenAssistantLayout broken;
            sample::PrintedOutput output;
            QTest::mouseClick(button, Qt::LeftButton);
            servers->doStartGame(u"一区"_qs, u"10.0.0.5"_qs, 7000);
            printed = output.lines();
        }
        const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);

        const std::string error =
            "com.kelto.starter.ViewError: layout game-view: no element 'btnClose'";
        QCOMPARE(printed, (std::vector<std::string>{error, error, error, error}));
        QCOMPARE(window->controller(), static_cast<ViewController*>(servers));
        QVERIFY(window->isVisible());
        QVERIFY(button->isVisible());
        QCOMPARE(servers->ticket, u"ticket-1"_qs);
        QVERIFY(quitOnLastWindow);
    }

    // Top-left corners inside the 789 by 124 list: five a row 10 apart, rows 20 apart, each row
    // centred across the list and the rows together centred down it. More than two rows keep
    // their centre and reach past the list's edges.
    void buttonsFlowInCentredRows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QPoint>>("corners");
        const QList<int> fullRow{64, 198, 332, 466, 600};
        auto row = [&](int y, int count = 5) {
            QList<QPoint> corners;
            for (int i = 0; i < count; ++i) {
                corners.append(QPoint(count == 5 ? fullRow[i] : 332, y));
            }
            return corners;
        };
        QTest::newRow("one") << 1 << row(40, 1);
        QTest::newRow("one row") << 5 << row(40);
        QTest::newRow("a second row") << 6 << row(9) + row(72, 1);
        QTest::newRow("two rows") << 10 << row(9) + row(72);
        QTest::newRow("three rows") << 11 << row(-22) + row(41) + row(104, 1);
    }

    void buttonsFlowInCentredRows() {
        QFETCH(int, count);
        QFETCH(QList<QPoint>, corners);
        for (int i = 0; i < count; ++i) {
            servers->addServer(QString::number(i), u"h"_qs, i);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QList<QPoint> placed;
        for (QPushButton* button : buttons(pane())) {
            placed.append(button->pos());
        }
        QCOMPARE(placed, corners);
    }

    // A server added while the list shows joins the flow too.
    void aServerAddedLaterJoinsTheFlow() {
        servers->addServer(u"一区"_qs, u"h"_qs, 1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        servers->addServer(u"二区"_qs, u"h"_qs, 2);
        QCoreApplication::sendPostedEvents();
        const QList<QPushButton*> shown = buttons(pane());
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0]->pos(), QPoint(265, 40));
        QCOMPARE(shown[1]->pos(), QPoint(399, 40));
        QVERIFY(shown[1]->isVisible());
    }

    // A click of any mouse button starts the server of the button clicked, as the button
    // carries it at the click; a press or release alone starts nothing.
    void aClickStartsTheButtonsServer_data() {
        QTest::addColumn<std::function<void(QPushButton*)>>("gesture");
        QTest::addColumn<std::vector<Start>>("started");
        using Gesture = std::function<void(QPushButton*)>;
        const std::vector<Start> second{{u"二区"_qs, u"10.0.0.6"_qs, 7001}};
        QTest::newRow("left") << Gesture([](QPushButton* b) {
            QTest::mouseClick(b, Qt::LeftButton);
        }) << second;
        QTest::newRow("right") << Gesture([](QPushButton* b) {
            QTest::mouseClick(b, Qt::RightButton);
        }) << second;
        QTest::newRow("middle") << Gesture([](QPushButton* b) {
            QTest::mouseClick(b, Qt::MiddleButton);
        }) << second;
        QTest::newRow("press only")
            << Gesture([](QPushButton* b) { QTest::mousePress(b, Qt::LeftButton); })
            << std::vector<Start>{};
        QTest::newRow("read back at the click") << Gesture([](QPushButton* b) {
            b->setProperty("port", 7100);
            QTest::mouseClick(b, Qt::LeftButton);
        }) << std::vector<Start>{{u"二区"_qs, u"10.0.0.6"_qs, 7100}};
        QTest::newRow("keyboard") << Gesture([](QPushButton* b) {
            QTest::keyClick(b, Qt::Key_Space);
            QTest::keyClick(b, Qt::Key_Return);
        }) << std::vector<Start>{};
    }

    void aClickStartsTheButtonsServer() {
        QFETCH(std::function<void(QPushButton*)>, gesture);
        QFETCH(std::vector<Start>, started);
        // The layout's list, served by a controller that records what it would start.
        RecordingServers recording;
        recording.serversListPane = pane();
        recording.addServer(u"一区"_qs, u"10.0.0.5"_qs, 7000);
        recording.addServer(u"二区"_qs, u"10.0.0.6"_qs, 7001);
        recording.addServer(u"三区"_qs, u"10.0.0.7"_qs, 7002);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        gesture(buttons(pane())[1]);
        QCOMPARE(recording.started, started);
    }

    // Any mouse button on the close button ends the event loop, and with it the program,
    // with status 0.
    void closingEndsTheProgramWithStatus0() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTimer::singleShot(0, servers->btnClose,
                           [this] { QTest::mouseClick(servers->btnClose, Qt::RightButton); });
        // Ends the wait for the close when it does not come.
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        bound.start(5000);
        const int status = QCoreApplication::exec();
        QVERIFY2(status != 99, "waited 5 s for the close button to end the program");
        QCOMPARE(status, 0);
    }
};

}  // namespace com::kelto::starter

QTEST_MAIN(com::kelto::starter::ServersViewTest)
#include "ServersViewTest.moc"
