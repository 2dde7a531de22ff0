#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "scripteduserinterface.h"

#include <QTest>

class TestCommon : public QObject {
    Q_OBJECT

private slots:
    void splitPath_data();
    void splitPath();
    void placeFormPosition();
    void twips();
    void reportErrorShowsDefaultPointerAndRestores();
    void trapReportsLastFailureOnce();
    void trapTurnsOutOfMemoryIntoError7();
    void askOpenFileName();
    void askSaveFileName();
};

void TestCommon::splitPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("subject file") << "/home/a/DATA/MYLINKS.URL"
                                  << "/home/a/DATA/"
                                  << "MYLINKS"
                                  << ".URL";
    QTest::newRow("dot in folder only") << "/DIR.X/README"
                                        << "/DIR.X/"
                                        << "README"
                                        << ".";
    QTest::newRow("two dots") << "PAGE.OLD.HTM"
                              << ""
                              << "PAGE.OLD"
                              << ".HTM";
    QTest::newRow("folder only") << "/home/DATA/"
                                 << "/home/DATA/"
                                 << ""
                                 << ".";
    QTest::newRow("extension only") << ".url"
                                    << ""
                                    << ""
                                    << ".url";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << ".";
    QTest::newRow("backslash is no separator here") << "a\\b.c"
                                                    << ""
                                                    << "a\\b"
                                                    << ".c";
}

void TestCommon::splitPath()
{
    QFETCH(QString, path);
    QString dir = "x", name = "x", ext = "x";
    SplitPath(path, dir, name, ext);
    QTEST(dir, "dir");
    QTEST(name, "name");
    QTEST(ext, "ext");
}

void TestCommon::placeFormPosition()
{
    QCOMPARE(PlaceFormPosition(9600, 7200, 6000, 4000), QPointF(1800, 1360));
    // Fractions are kept.
    QCOMPARE(PlaceFormPosition(9601, 7200, 6000, 4001), QPointF(1800.5, 1359.575));
}

void TestCommon::twips()
{
    QCOMPARE(TwipsToPixels(1440, 96), 96.0);
    QCOMPARE(TwipsToPixels(15, 96), 1.0);
    QCOMPARE(PixelsToTwips(96, 96), 1440.0);
}

void TestCommon::reportErrorShowsDefaultPointerAndRestores()
{
    ScriptedUserInterface ui;
    ui.currentCursor = UserInterface::Cursor::Busy;
    ReportError(ui, 53);
    QCOMPARE(ui.messages.size(), 1);
    const auto &m = ui.lastMessage();
    QCOMPARE(m.icon, UserInterface::Icon::Critical);
    QCOMPARE(m.title, QStringLiteral("URL VORREL"));
    QCOMPARE(m.text, QStringLiteral("Error: 53. File not found"));
    QCOMPARE(m.buttons, UserInterface::Buttons::Ok);
    QCOMPARE(m.cursorWhileShown, UserInterface::Cursor::Default);
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Busy);
}

void TestCommon::trapReportsLastFailureOnce()
{
    ScriptedUserInterface ui;
    int stepsRun = 0;
    {
        FailureTrap trap(ui);
        QVERIFY(!trap.run([&] {
            ++stepsRun;
            throw VorrelError(53);
        }));
        QVERIFY(trap.run([&] { ++stepsRun; }));
        QVERIFY(!trap.run([&] {
            ++stepsRun;
            throw VorrelError(70);
        }));
        QCOMPARE(trap.pending(), 70);
        QVERIFY(ui.messages.isEmpty());
    }
    QCOMPARE(stepsRun, 3);
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 70. Permission denied" });
}

void TestCommon::trapTurnsOutOfMemoryIntoError7()
{
    ScriptedUserInterface ui;
    {
        FailureTrap trap(ui);
        trap.run([] { throw std::bad_alloc(); });
    }
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 7. Out of memory" });
}

void TestCommon::askOpenFileName()
{
    ScriptedUserInterface ui;
    ui.openAnswers.enqueue(QStringLiteral("/tmp/x.url"));
    QCOMPARE(AskOpenFileName(ui, "Title", "URL files|*.url|All|*.*"), QStringLiteral("/tmp/x.url"));
    QCOMPARE(AskOpenFileName(ui, "Title", "All|*.*"), QString()); // cancelled
    const auto &r = ui.openRequests.constFirst();
    QCOMPARE(r.title, QStringLiteral("Title"));
    QCOMPARE(r.filter, QStringLiteral("URL files|*.url|All|*.*"));
    QCOMPARE(r.filterIndex, 1);
    QVERIFY(r.hideReadOnly && r.pathMustExist && r.fileMustExist && !r.noChangeDirectory);
    QVERIFY(r.fileName.isEmpty());
    QVERIFY(r.initialDirectory.isEmpty());
}

void TestCommon::askSaveFileName()
{
    ScriptedUserInterface ui;
    AppState state;
    state.dataDirectory = QStringLiteral("/home/a/DATA/");
    QCOMPARE(AskSaveFileName(ui, state, "Save", "HTML|*.htm"), QString());
    const auto &r = ui.saveRequests.constFirst();
    QVERIFY(r.hideReadOnly && r.pathMustExist && !r.fileMustExist && r.noChangeDirectory);
    QVERIFY(r.overwritePrompt);
    QCOMPARE(r.initialDirectory, state.dataDirectory);
    QVERIFY(r.fileName.isEmpty());
}

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
