/*
 * Unit tests for the shared helpers: path splitting, form placement, twip and pixel conversion,
 * error reporting and the failure trap, file dialogs, and reading the scheme of an address. The UI
 * tests hand a ScriptedUserInterface to the code under test, then check the messages, cursors and
 * dialog requests it recorded, or feed it queued answers. The scheme tests check
 * UrlSchemeAsBrowserReads, IsLinkableUrl and MayRunScript against BrowserUrl::Scheme, first on
 * chosen rows and then on every short combination of awkward pieces.
 */
#include "browserurl.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "common/urlscheme.h"
#include "scripteduserinterface.h"

#include <QTest>

// Each private slot is a Qt test function, and a slot ending in _data supplies the rows that QTest
// runs through the slot of the same name.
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
    void urlSchemeAsBrowserReads_data();
    void urlSchemeAsBrowserReads();
    void urlSchemeReadsAsABrowserDoes();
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
    // A dot in a folder name is no extension; when there is no extension, SplitPath gives "."
    // rather than an empty string.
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
    // Only '/' splits folders here, so a backslash stays part of the name.
    QTest::newRow("backslash is no separator here") << "a\\b.c"
                                                    << ""
                                                    << "a\\b"
                                                    << ".c";
}

void TestCommon::splitPath()
{
    QFETCH(QString, path);
    // The outputs start as "x" so that every row proves SplitPath overwrites each one, even when
    // the result is empty.
    QString dir = "x", name = "x", ext = "x";
    SplitPath(path, dir, name, ext);
    QTEST(dir, "dir");
    QTEST(name, "name");
    QTEST(ext, "ext");
}

void TestCommon::placeFormPosition()
{
    // The expected points fit x as half the spare width and y as 0.425 of the spare height: (9600
    // − 6000) / 2 = 1800 and (7200 − 4000) × 0.425 = 1360.
    QCOMPARE(PlaceFormPosition(9600, 7200, 6000, 4000), QPointF(1800, 1360));
    // Fractions are kept.
    QCOMPARE(PlaceFormPosition(9601, 7200, 6000, 4001), QPointF(1800.5, 1359.575));
}

void TestCommon::twips()
{
    // There are 1440 twips to an inch, so at 96 dots per inch 1440 twips is 96 pixels and 15 twips
    // is one pixel.
    QCOMPARE(TwipsToPixels(1440, 96), 96.0);
    QCOMPARE(TwipsToPixels(15, 96), 1.0);
    QCOMPARE(PixelsToTwips(96, 96), 1440.0);
}

void TestCommon::reportErrorShowsDefaultPointerAndRestores()
{
    ScriptedUserInterface ui;
    // The busy cursor is set first, so the test can see that the box is shown with the default
    // pointer and that the busy cursor is back afterwards.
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
        // The trap shows nothing while it is alive: a failed step only records its code, later
        // steps still run, and the last code is shown once when the trap goes out of scope.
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
        // An out-of-memory exception from a step is reported as error 7, like any other failure.
        trap.run([] { throw std::bad_alloc(); });
    }
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 7. Out of memory" });
}

void TestCommon::askOpenFileName()
{
    ScriptedUserInterface ui;
    // Only one answer is queued, so the second call finds the queue empty and gets an empty
    // string, as a cancelled dialog would return.
    ui.openAnswers.enqueue(QStringLiteral("/tmp/x.url"));
    QCOMPARE(AskOpenFileName(ui, "Title", "URL files|*.url|All|*.*"), QStringLiteral("/tmp/x.url"));
    QCOMPARE(AskOpenFileName(ui, "Title", "All|*.*"), QString()); // cancelled
    // The first request is checked, and it must begin with no file name and no starting folder.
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
    // No answer is queued, so the result is empty; the save request must start in the state's data
    // folder, ask before overwriting and leave the current folder alone.
    QCOMPARE(AskSaveFileName(ui, state, "Save", "HTML|*.htm"), QString());
    const auto &r = ui.saveRequests.constFirst();
    QVERIFY(r.hideReadOnly && r.pathMustExist && !r.fileMustExist && r.noChangeDirectory);
    QVERIFY(r.overwritePrompt);
    QCOMPARE(r.initialDirectory, state.dataDirectory);
    QVERIFY(r.fileName.isEmpty());
}

// The scheme a browser sees in an attribute, however it is spelt: a page links only
// addresses whose scheme is safe.
void TestCommon::urlSchemeAsBrowserReads_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("scheme");
    // linkable tells whether a page may make the address a live link; only addresses with no
    // scheme or a safe one are.
    QTest::addColumn<bool>("linkable");
    QTest::newRow("http") << "http://example.com/"
                          << "http" << true;
    QTest::newRow("capitals") << "HTTPS://Example.com/"
                              << "https" << true;
    QTest::newRow("mailto") << "mailto:a@b.example"
                            << "mailto" << true;
    QTest::newRow("no scheme") << "example.com/a:b"
                               << "" << true;
    QTest::newRow("relative, colon later") << "/path?a=b:c"
                                           << "" << true;
    QTest::newRow("a digit first is no scheme") << "1javascript:x"
                                                << "" << true;
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "javascript" << false;
    QTest::newRow("blanks and controls before it")
        << QStringLiteral(" \x01\tJavaScript:x") << "javascript" << false;
    QTest::newRow("tab and line break inside") << "java\tscr\r\nipt:x"
                                               << "javascript" << false;
    QTest::newRow("named references") << "java&Tab;script&colon;x"
                                      << "javascript" << false;
    QTest::newRow("line feed by name") << "java&NewLine;script:x"
                                       << "javascript" << false;
    QTest::newRow("numeric references, one without semicolon") << "&#x6A;avascript&#58alert(5)"
                                                               << "javascript" << false;
    QTest::newRow("reference to nothing is text") << "java&foo;script:x"
                                                  << "" << true;
    QTest::newRow("data") << "data:text/html,x"
                          << "data" << false;
    QTest::newRow("scheme with digits and signs") << "svn+ssh.1-x:host"
                                                  << "svn+ssh.1-x" << false;
    // However many characters are ignored before it, the scheme after them is read.
    QTest::newRow("70 tab references first")
        << QStringLiteral("&Tab;").repeated(70) + QStringLiteral("javascript:alert(1)")
        << "javascript" << false;
    QTest::newRow("70 line break references first")
        << QStringLiteral("&NewLine;").repeated(70) + QStringLiteral("javascript:alert(1)")
        << "javascript" << false;
    QTest::newRow("70 blanks and numeric references first")
        << QStringLiteral(" &#9;\x01&#x0A;").repeated(20) + QStringLiteral("javascript:x")
        << "javascript" << false;
    QTest::newRow("tabs inside a long way") << QStringLiteral("java")
            + QStringLiteral("&Tab;\t").repeated(40) + QStringLiteral("script:x")
                                            << "javascript" << false;
    // One named reference can stand for two letters, and both become part of the scheme.
    QTest::newRow("one reference for two letters") << "&fjlig;x:y"
                                                   << "fjx" << false;
    // A scheme longer than any there is: taken as unsafe, not as no scheme.
    QTest::newRow("scheme beyond 64 letters")
        << QString(70, QLatin1Char('a')) + QStringLiteral(":x") << "<undecided>" << false;
    // 64 letters is the longest scheme the reader still decides; one more makes it undecided.
    QTest::newRow("64 letters exactly") << QString(64, QLatin1Char('a')) + QStringLiteral(":x")
                                        << QString(64, QLatin1Char('a')) << false;
    // A '/' ends the letters before any colon, so a long run before it gives no scheme and the
    // reader does not give up.
    QTest::newRow("long relative address")
        << QString(70, QLatin1Char('a')) + QStringLiteral("/b:c") << "" << true;
    QTest::newRow("empty") << ""
                           << "" << true;
}

void TestCommon::urlSchemeAsBrowserReads()
{
    QFETCH(QString, href);
    QFETCH(QString, scheme);
    QFETCH(bool, linkable);
    const std::optional<QString> read = UrlSchemeAsBrowserReads(href);
    // An undecided read becomes "<undecided>", so one column covers both outcomes.
    QCOMPARE(read.value_or(QStringLiteral("<undecided>")), scheme);
    QCOMPARE(IsLinkableUrl(href), linkable);
    // An address whose scheme cannot be decided must count as one that may run a script.
    QCOMPARE(MayRunScript(href),
        !read || scheme == u"javascript" || scheme == u"vbscript" || scheme == u"data");
    // BrowserUrl is compared only where the reader decided a scheme of at most 64 letters.
    if (read && read->size() <= 64)
        QCOMPARE(BrowserUrl::Scheme(href), scheme);
}

// Every address made of up to three pieces that can spell, hide or end a scheme, after
// a start that is empty, a long run of ignored characters, or a scheme begun: the reader
// finds the scheme a browser finds, and never lets a script through.
void TestCommon::urlSchemeReadsAsABrowserDoes()
{
    // These pieces spell scheme letters, colons and ignored characters directly or by reference,
    // including references that expand to nothing, to text or to two letters.
    const QStringList pieces{ "java", "script", "data", "JavaScript", ":", "&colon;", "&Tab;",
        "&NewLine;", "&#9;", "&#x3A;", "&#58", "&amp;", "&ampTab;", "&fjlig;", "\t", "\x01", " ",
        "a1+.-", "/", "&", "&#0;", "&#x80;", "\u00e9" };
    // The second prefix repeats three ignored characters 30 times; the last two begin a scheme
    // before the pieces.
    const QStringList prefixes{ QString(), QStringLiteral("&Tab;&#1; ").repeated(30),
        QStringLiteral("java"), QStringLiteral("&NewLine;j&#x61;va") };
    const int n = int(pieces.size());
    for (const QString &prefix : prefixes) {
        // a and b start at −1, meaning the piece is left out, so one-, two- and three-piece tails
        // are all tried: 4 × 24 × 24 × 23 = 52,992 addresses.
        for (int a = -1; a < n; ++a) {
            for (int b = -1; b < n; ++b) {
                for (int c = 0; c < n; ++c) {
                    QString href = prefix;
                    for (int k : { a, b, c })
                        if (k >= 0)
                            href += pieces.at(k);
                    const QString browser = BrowserUrl::Scheme(href);
                    const std::optional<QString> read = UrlSchemeAsBrowserReads(href);
                    // An undecided read is a failure here too, since an empty optional never
                    // equals a string; no scheme built from these pieces is long enough to be
                    // undecided.
                    if (read != browser)
                        QFAIL(qPrintable(QStringLiteral("%1: read \"%2\", a browser \"%3\"")
                                             .arg(href, read.value_or("<undecided>"), browser)));
                    // No piece spells vbscript, so only these two script schemes can arise.
                    const bool script = browser == u"javascript" || browser == u"data";
                    if (script && (IsLinkableUrl(href) || !MayRunScript(href)))
                        QFAIL(qPrintable(href));
                }
            }
        }
    }
}

// The test runs without a GUI; the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
