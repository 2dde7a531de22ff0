// Choosing the browser, the conversation with it, starting it and the preview page,
// against the test browser on the test's private session bus.

#include "browser/browser.h"
#include "common/appstate.h"
#include "platform/browserconversation.h"
#include "platform/codec.h"
#include "platform/desktopbrowser.h"
#include "scripteduserinterface.h"
#include "testbrowsersupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using Icon = UserInterface::Icon;

namespace {

// The whole text is compared in browseUrlStartRefused and showPageStartRefused, so any change to
// the wording must be made in both places.
const QString StartErrorText
    = QStringLiteral("Error starting browser. If your browser is running, close it and try again.");
// The "\r\n\r\n" between the two sentences is part of the expected text and is compared exactly.
const QString RefusedArgumentText = QStringLiteral(
    "The browser was not started: this address begins with \"-\" or holds a control "
    "character, so the browser could take it for a command-line option.\r\n\r\n"
    "Please correct the address and try again.");

// Long enough that a loaded machine never turns an answer into a time-out.
constexpr int AnswerTimeout = 10000;
// For the silent browser: each time-out costs this much.
constexpr int SilentTimeout = 300;

// Builds the whole expected text of the error box around the browser's own description. For
// example, with "Not supported" the description sits between the fixed heading and the fixed
// closing paragraph, each joined by "\r\n\r\n".
QString DdeErrorText(const QString &description)
{
    return QStringLiteral("URL Vorrel Error while attempting DDE: \r\n\r\n") + description
        + QStringLiteral("\r\n\r\nThe browser you have selected is already running. It seems "
                         "that your browser does not support Dynamic Data Exchange (DDE). This "
                         "means that it will have to be closed after each page display. Please "
                         "close it and try again.");
}

// Keeps the topics in log order. A comparison then checks both the number and the order of
// requests, for example four Activate followed by one OpenUrl.
QStringList Topics(const QList<TestBrowser::Record> &requests)
{
    QStringList topics;
    for (const TestBrowser::Record &r : requests)
        topics.append(r.topic);
    return topics;
}

// A count of 0 or less gives an empty list.
QStringList Repeat(const QString &text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(text);
    return list;
}

// An empty array stands for a file that cannot be opened, so a missing page never equals non-empty
// expected content.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a file (and its folders) with the given content and permissions.
bool MakeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions)
{
    // Creates parent folders such as "opt/My Web" first. The function is false when opening fails
    // or when fewer bytes than given are written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size())
        return false;
    file.close();
    // Permissions are applied after closing, so they do not stop the write above.
    return file.setPermissions(permissions);
}

// Owner read, write and execute, plus read and execute for others. No group bits are set.
const QFileDevice::Permissions Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
// Owner read and write only: the file cannot be started.
const QFileDevice::Permissions Plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Sets environment variables for a scope, and puts the old values back.
class ScopedEnvironment {
public:
    // Each call saves the value as it was just before that call. Setting PATH to A and then to B
    // saves [original, A]. The destructor walks this list backwards, putting back A and then the
    // original, so the first value wins.
    void set(const char *name, const QByteArray &value)
    {
        // qgetenv gives an empty array both for an unset variable and for one set to empty. wasSet
        // tells the two apart, so the destructor can unset instead of setting an empty value.
        m_saved.append({ name, qgetenv(name), qEnvironmentVariableIsSet(name) });
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // This runs when the test function returns, including the early return of a failed
        // QVERIFY. Later tests therefore see the original environment.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        // Only the pointer is kept. Callers pass string literals, which live as long as the
        // program.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

// The topic names expected in request records, in the order DDEOpenURL sends them.
const QString Activate = QStringLiteral("WWW_Activate");
const QString OpenUrl = QStringLiteral("WWW_OpenURL");

} // namespace

// Tests of choosing the browser, the bus conversation, starting the browser and the preview page.
// Each one runs against helper instances driven by TestBrowser. QTest calls init before each test
// function, so m_state and m_ui start fresh.
class TestBrowserIntegration : public QObject {
    Q_OBJECT

private slots:
    void init();

    void selectBrowser_data();
    void selectBrowser();
    void chooseBrowser_data();
    void chooseBrowser();
    void selectBrowserRefusesNonProgram_data();
    void selectBrowserRefusesNonProgram();
    void desktopBrowserFolder_data();
    void desktopBrowserFolder();
    void execProgram_data();
    void execProgram();

    void ddeOpenUrlAnswered();
    void ddeOpenUrlNobodyAnswered_data();
    void ddeOpenUrlNobodyAnswered();
    void ddeOpenUrlTimeoutsCuredByRetry_data();
    void ddeOpenUrlTimeoutsCuredByRetry();
    void ddeOpenUrlFailure_data();
    void ddeOpenUrlFailure();

    void browseUrlStartsBrowserThenTalksToIt_data();
    void browseUrlStartsBrowserThenTalksToIt();
    void browseUrlShellMetacharacters_data();
    void browseUrlShellMetacharacters();
    void browseUrlOptionLikeUrlIsNotPassed_data();
    void browseUrlOptionLikeUrlIsNotPassed();
    void refusedArgumentKeepsTheConversation();
    void browseUrlOrdinaryUrlsStart_data();
    void browseUrlOrdinaryUrlsStart();
    void browseUrlStartRefused_data();
    void browseUrlStartRefused();
    void browseUrlEmpty();

    void showPageBrowserNotRunning();
    void showPageBrowserRunning();
    void showPageDdeFailureThenDirectStarts();
    void showPageIExploreCommandLine_data();
    void showPageIExploreCommandLine();
    void showPageIExploreOverConversation();
    void showPagePathWithBlanksAndHash();
    void showPageStartRefused_data();
    void showPageStartRefused();
    void showPageNoBrowserChosen();
    void showPageWithoutPageFile();

    void writeTempPage();
    void writeTempPageFails();

    void pageAddress_data();
    void pageAddress();

private:
    // A data directory of its own for each test.
    QTemporaryDir m_data;
    AppState m_state;
    ScriptedUserInterface m_ui;
};

void TestBrowserIntegration::init()
{
    // m_data is one folder for the whole object. Tests that write the page reuse it, and the fixed
    // page name is overwritten each time.
    QVERIFY(m_data.isValid());
    m_state = AppState();
    // The trailing '/' matters because file names are appended directly, as in dataDirectory +
    // "~htmltst.htm".
    m_state.dataDirectory = m_data.path() + QLatin1Char('/');
    // A fresh interface drops queued answers and recorded messages from the previous test.
    m_ui = ScriptedUserInterface();
}

// ---------------------------------------------------------------------------------------
// Choosing the browser

void TestBrowserIntegration::selectBrowser_data()
{
    // PROGRAMS stands for a folder of the test where the chosen programs are.
    QTest::addColumn<QString>("before");
    // chosen is the dialog's answer, where an empty string means cancelled. title is the expected
    // dialog title, folder its initial directory, and pathAfter and nameAfter the stored browser
    // afterwards.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("pathAfter");
    QTest::addColumn<QString>("nameAfter");

    // The title shows the current path in small letters. The chosen file's name loses its
    // extension: IEXPLORE.EXE is stored as IEXPLORE.
    QTest::newRow("current browser in small letters, its folder")
        << "PROGRAMS/Web Tools/Chromium"
        << "PROGRAMS/IE/IEXPLORE.EXE"
        << "Current browser: programs/web tools/chromium"
        << "PROGRAMS/Web Tools"
        << "PROGRAMS/IE/IEXPLORE.EXE"
        << "IEXPLORE";
    // The folder "gone" is never created, so the dialog falls back to /usr/bin.
    QTest::newRow("current browser gone: the programs' folder")
        << "PROGRAMS/gone/firefox-esr"
        << "PROGRAMS/Web Tools/firefox-esr"
        << "Current browser: programs/gone/firefox-esr"
        << "/usr/bin"
        << "PROGRAMS/Web Tools/firefox-esr"
        << "firefox-esr";
    // The empty answer leaves path and name as they were, including the name "before" set by the
    // test.
    QTest::newRow("cancelled: nothing changes") << "PROGRAMS/Web Tools/Chromium" << QString()
                                                << "Current browser: programs/web tools/chromium"
                                                << "PROGRAMS/Web Tools"
                                                << "PROGRAMS/Web Tools/Chromium"
                                                << "before";
}

void TestBrowserIntegration::selectBrowser()
{
    QFETCH(QString, before);
    QFETCH(QString, chosen);
    QFETCH(QString, title);
    QFETCH(QString, folder);
    QFETCH(QString, pathAfter);
    QFETCH(QString, nameAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString programs = dir.path() + QStringLiteral("/programs");
    // The placeholder becomes the real temporary folder in every column that holds a path.
    for (QString *text : { &before, &chosen, &folder, &pathAfter })
        text->replace(QStringLiteral("PROGRAMS"), programs);
    // The title uses the whole current path in small letters, so the temporary folder part is
    // lowered too.
    title.replace(QStringLiteral("programs"), programs.toLower());
    // Three runnable scripts. The "gone" folder of the second row is deliberately left absent.
    for (const char *name : { "Web Tools/Chromium", "Web Tools/firefox-esr", "IE/IEXPLORE.EXE" })
        QVERIFY(
            MakeFile(programs + QLatin1Char('/') + QLatin1String(name), "#!/bin/sh\n", Executable));

    m_state.browserPath = before;
    m_state.browserName = QStringLiteral("before");
    // True before and still true afterwards, which shows that SelectBrowser leaves this flag
    // alone.
    m_state.browserNoDDE = true;
    // The queued answer is what the scripted file dialog returns.
    m_ui.openAnswers.enqueue(chosen);

    SelectBrowser(m_state, m_ui);

    QCOMPARE(m_ui.openRequests.size(), 1);
    const UserInterface::FileDialogRequest &request = m_ui.openRequests.constFirst();
    QCOMPARE(request.title, title);
    // Programs here carry no ".exe": the filter says "Programs", and its pattern is the one
    // the dialog shows as the files that may be executed.
    QCOMPARE(request.filter, QStringLiteral("Programs|*.exe|All files|*"));
    QCOMPARE(request.filterIndex, 1);
    QVERIFY(request.hideReadOnly);
    QVERIFY(request.pathMustExist);
    QVERIFY(request.fileMustExist);
    // No name is filled in: the dialog opens beside the chosen browser.
    QVERIFY(request.fileName.isEmpty());
    // Either the current browser's folder, or /usr/bin when that folder does not exist.
    QCOMPARE(request.initialDirectory, folder);
    QCOMPARE(m_state.browserPath, pathAfter);
    QCOMPARE(m_state.browserName, nameAfter);
    QVERIFY(m_state.browserNoDDE); // only the choose-browser buttons touch it
    QVERIFY(m_ui.messages.isEmpty());
}

void TestBrowserIntegration::chooseBrowser_data()
{
    // The flag is expected to be cleared only when a different file is chosen. Cancelling or
    // choosing the same path keeps it.
    QTest::addColumn<bool>("noDdeBefore");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("noDdeAfter");

    QTest::newRow("same browser again") << true << "chromium" << true;
    QTest::newRow("cancelled") << true << QString() << true;
    QTest::newRow("another browser") << true << "firefox" << false;
    // Path comparison is case-sensitive: "Chromium" and "chromium" are two files here, since both
    // are created below.
    QTest::newRow("same path in other letters is another file") << true << "Chromium" << false;
}

void TestBrowserIntegration::chooseBrowser()
{
    QFETCH(bool, noDdeBefore);
    QFETCH(QString, chosen);
    QFETCH(bool, noDdeAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    for (const char *name : { "chromium", "Chromium", "firefox" })
        QVERIFY(MakeFile(folder + QLatin1String(name), "#!/bin/sh\n", Executable));

    m_state.browserPath = folder + QStringLiteral("chromium");
    m_state.browserNoDDE = noDdeBefore;
    // An empty row value becomes an empty answer, meaning cancelled; otherwise the full path in
    // the test's folder is returned.
    m_ui.openAnswers.enqueue(chosen.isEmpty() ? QString() : folder + chosen);

    ChooseBrowser(m_state, m_ui);

    QCOMPARE(m_state.browserNoDDE, noDdeAfter);
    // On cancel, the path stays the old "chromium" one.
    QCOMPARE(
        m_state.browserPath, folder + (chosen.isEmpty() ? QStringLiteral("chromium") : chosen));
}

void TestBrowserIntegration::selectBrowserRefusesNonProgram_data()
{
    // Each row names something in the test's folder that exists but cannot be run, or does not
    // exist at all. "gone" is never created.
    QTest::addColumn<QString>("chosen"); // in the test's folder
    QTest::newRow("a text file") << "hostname";
    QTest::newRow("a folder") << "bin";
    QTest::newRow("gone meanwhile") << "gone";
    QTest::newRow("a link to a text file") << "link-to-text";
    QTest::newRow("a dangling link") << "dangling";
}

void TestBrowserIntegration::selectBrowserRefusesNonProgram()
{
    // Taken, such a file would only fail later with "If your browser is running, close it
    // and try again": it is refused at once, and the browser stays as it was.
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // Set-up for the rows: a plain text file, a folder, a link to the text file, a link to
    // "nothing" (which is never made), and a runnable "web" as the current browser.
    QVERIFY(MakeFile(folder + QStringLiteral("hostname"), "box\n", Plain));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("bin")));
    QVERIFY(
        QFile::link(folder + QStringLiteral("hostname"), folder + QStringLiteral("link-to-text")));
    QVERIFY(QFile::link(folder + QStringLiteral("nothing"), folder + QStringLiteral("dangling")));
    QVERIFY(MakeFile(folder + QStringLiteral("web"), "#!/bin/sh\n", Executable));

    // Both the select and the choose entry points must refuse. The interface and the browser
    // fields are reset on each pass, so each pass expects exactly one message.
    for (const bool chooseButton : { false, true }) {
        m_ui = ScriptedUserInterface();
        m_state.browserPath = folder + QStringLiteral("web");
        m_state.browserName = QStringLiteral("web");
        m_state.browserNoDDE = true;
        m_ui.openAnswers.enqueue(folder + chosen);
        if (chooseButton)
            ChooseBrowser(m_state, m_ui);
        else
            SelectBrowser(m_state, m_ui);
        QCOMPARE(m_state.browserPath, folder + QStringLiteral("web"));
        QCOMPARE(m_state.browserName, QStringLiteral("web"));
        QVERIFY(m_state.browserNoDDE);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastMessage().icon, Icon::Exclamation);
        QCOMPARE(m_ui.lastMessage().title, QStringLiteral("URL Vorrel 95"));
        QCOMPARE(m_ui.lastMessage().text,
            QStringLiteral("\"%1\" is not a program.\r\n\r\nPlease select the program file of "
                           "your browser.")
                .arg(folder + chosen));
    }
}

void TestBrowserIntegration::desktopBrowserFolder_data()
{
    // The fixture: xdg-settings answers `answer` (or is missing, or fails); the desktop
    // entry web.desktop has `exec`; xdg-open is there or not. FOLDER is the test's folder.
    // The first choice opens in the folder of the desktop's browser (`preselected`), with
    // no name filled in: the user chooses.
    QTest::addColumn<QString>("answer"); // "<missing>", "<fails>" or the printed name
    // exec is the Exec value written into web.desktop, and xdgOpen tells whether a runnable
    // xdg-open exists in FOLDER/bin.
    QTest::addColumn<QString>("exec");
    QTest::addColumn<bool>("xdgOpen");
    QTest::addColumn<QString>("preselected");

    // A quoted path with a blank, followed only by the URL's field code, is taken as the program
    // itself.
    QTest::newRow("the entry's program, quoted with a blank")
        << "web.desktop"
        << "\"FOLDER/opt/My Web/web-browser\" %u" << true << "FOLDER/opt/My Web/web-browser";
    // A bare name is looked up in PATH, which the test limits to FOLDER/bin, so it resolves to
    // FOLDER/bin/webby.
    QTest::newRow("a name found in PATH") << "web.desktop"
                                          << "webby %U" << true << "FOLDER/bin/webby";
    // Inside quotes, "\\s" is decoded to a blank. No xdg-open is present, which shows the entry's
    // own program is used.
    QTest::newRow("blank written as an escape, quoted")
        << "web.desktop"
        << "\"FOLDER/opt/My\\sWeb/web-browser\"" << false << "FOLDER/opt/My Web/web-browser";
    // Any argument beyond the field code makes the entry unusable, and xdg-open is offered
    // instead.
    QTest::newRow("more arguments than the URL: xdg-open")
        << "web.desktop"
        << "webby --new-window %u" << true << "FOLDER/bin/xdg-open";
    QTest::newRow("a wrapper: xdg-open") << "web.desktop"
                                         << "env A=b webby %u" << true << "FOLDER/bin/xdg-open";
    // The named file exists but has no execute bit.
    QTest::newRow("program not executable: xdg-open")
        << "web.desktop"
        << "FOLDER/opt/readme %u" << true << "FOLDER/bin/xdg-open";
    QTest::newRow("no such entry: xdg-open") << "gone.desktop"
                                             << "webby %u" << true << "FOLDER/bin/xdg-open";
    // An answer holding a path is not looked up as an entry name, even though it would lead to
    // web.desktop.
    QTest::newRow("an answer that is a path: xdg-open")
        << "../applications/web.desktop"
        << "webby %u" << true << "FOLDER/bin/xdg-open";
    QTest::newRow("xdg-settings fails: xdg-open") << "<fails>"
                                                  << "webby %u" << true << "FOLDER/bin/xdg-open";
    QTest::newRow("no xdg-settings: xdg-open") << "<missing>"
                                               << "webby %u" << true << "FOLDER/bin/xdg-open";
    // With nothing to offer, preselected is empty. The dialog opens in /usr/bin, and the empty
    // answer cancels, leaving the empty path from init.
    QTest::newRow("neither: nothing preselected") << "<missing>"
                                                  << "webby %u" << false << "";
}

void TestBrowserIntegration::desktopBrowserFolder()
{
    QFETCH(QString, answer);
    QFETCH(QString, exec);
    QFETCH(bool, xdgOpen);
    QFETCH(QString, preselected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    // FOLDER becomes the real temporary folder in both the Exec value and the expected result.
    exec.replace(QStringLiteral("FOLDER"), folder);
    preselected.replace(QStringLiteral("FOLDER"), folder);

    const QByteArray script = "#!/bin/sh\n";
    QVERIFY(MakeFile(folder + QStringLiteral("/opt/My Web/web-browser"), script, Executable));
    QVERIFY(MakeFile(folder + QStringLiteral("/opt/readme"), "text\n", Plain));
    QVERIFY(MakeFile(folder + QStringLiteral("/bin/webby"), script, Executable));
    if (xdgOpen)
        QVERIFY(MakeFile(folder + QStringLiteral("/bin/xdg-open"), script, Executable));
    // The fake xdg-settings exits with status 3 to stand for a failing tool.
    if (answer == QLatin1String("<fails>")) {
        QVERIFY(MakeFile(
            folder + QStringLiteral("/bin/xdg-settings"), script + "exit 3\n", Executable));
    } else if (answer != QLatin1String("<missing>")) {
        // It prints the row's answer only for "get default-web-browser"; any other arguments make
        // it exit with status 2. For example, the first row prints web.desktop.
        QVERIFY(MakeFile(folder + QStringLiteral("/bin/xdg-settings"),
            script + "[ \"$1 $2\" = 'get default-web-browser' ] || exit 2\necho '" + answer.toUtf8()
                + "'\n",
            Executable));
    }
    // A desktop action section and a localized Exec[de] both say "wrong". Only the plain Exec key
    // of the [Desktop Entry] group can produce the expected program.
    QVERIFY(MakeFile(folder + QStringLiteral("/share/applications/web.desktop"),
        "[Desktop Action new]\nExec=wrong %u\n\n[Desktop Entry]\nName=Web\nExec[de]=wrong\nExec="
            + exec.toUtf8() + "\nType=Application\n",
        Plain));
    ScopedEnvironment environment;
    // PATH holds only FOLDER/bin, so the machine's own xdg tools and programs are not found.
    environment.set("PATH", QFile::encodeName(folder + QStringLiteral("/bin")));
    environment.set("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/share")));
    // The "none" folder is never created, so only FOLDER/share/applications is searched for
    // web.desktop.
    environment.set("XDG_DATA_DIRS", QFile::encodeName(folder + QStringLiteral("/none")));

    // The user picks the desktop's browser in the folder the dialog opened in.
    m_ui.openAnswers.enqueue(preselected);
    SelectBrowser(m_state, m_ui);

    QCOMPARE(m_ui.openRequests.size(), 1);
    const UserInterface::FileDialogRequest &request = m_ui.openRequests.constFirst();
    QCOMPARE(request.title, QStringLiteral("Select Browser"));
    QCOMPARE(request.fileName, QString());
    // The dialog opens in the preselected program's folder, or in /usr/bin when nothing was found.
    QCOMPARE(request.initialDirectory,
        preselected.isEmpty() ? QStringLiteral("/usr/bin") : QFileInfo(preselected).absolutePath());
    QCOMPARE(m_state.browserPath, preselected);
    QVERIFY(m_ui.messages.isEmpty());
}

void TestBrowserIntegration::execProgram_data()
{
    // program is the expected result of ExecProgram. An empty value means the Exec line is not a
    // program followed only by field codes.
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("program");
    QTest::newRow("plain") << "firefox-esr %u"
                           << "firefox-esr";
    QTest::newRow("no field code") << "/usr/bin/chromium"
                                   << "/usr/bin/chromium";
    // The escaped quotes inside the quoted path are kept as characters: "/opt/a \"b\"/c" becomes
    // /opt/a "b"/c.
    QTest::newRow("quoted with escapes") << "\"/opt/a \\\"b\\\"/c\" %U"
                                         << "/opt/a \"b\"/c";
    // Any number of field codes may follow the program.
    QTest::newRow("several field codes") << "web %u %i %c"
                                         << "web";
    QTest::newRow("an option: not the URL alone") << "web --incognito %u"
                                                  << "";
    // "%%" is a literal percent sign, not a field code, so it counts as an extra argument.
    QTest::newRow("a literal percent sign") << "web %%"
                                            << "";
    QTest::newRow("unbalanced quote") << "\"/opt/web %u"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestBrowserIntegration::execProgram()
{
    QFETCH(QString, exec);
    QFETCH(QString, program);
    QCOMPARE(ExecProgram(exec), program);
}

// ---------------------------------------------------------------------------------------
// The conversation

void TestBrowserIntegration::ddeOpenUrlAnswered()
{
    TestBrowser browser;
    // startRunning returns only after the instance logs ready, so its name is owned before the
    // conversation starts.
    QVERIFY(browser.startRunning(browser.install(QStringLiteral("vorrelbrowser"))));
    BrowserConversation conversation(AnswerTimeout);
    // The blank, the query and the fragment check that the URL reaches the browser unchanged
    // inside the item.
    const QString url = QStringLiteral("http://example.org/a b?c=d&e#f");

    // True means the conversation took place.
    QVERIFY(DDEOpenURL(m_state, m_ui, conversation, url, QStringLiteral("vorrelbrowser")));

    const QList<TestBrowser::Record> requests = browser.requests();
    // Exactly two requests: Activate with its fixed item, then OpenUrl with the URL followed by
    // the fixed suffix.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).topic, Activate);
    QCOMPARE(requests.at(0).item, QStringLiteral("0xFFFFFFFF,0"));
    QCOMPARE(requests.at(1).topic, OpenUrl);
    QCOMPARE(requests.at(1).item, url + QStringLiteral(",,0xFFFFFFFF,0x3"));
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(!m_state.browserNoDDE);
    // The busy cursor was shown at some point, and the default cursor is back at the end.
    QVERIFY(m_ui.cursorChanges.contains(UserInterface::Cursor::Busy));
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
    QCOMPARE(browser.starts().size(), 1); // nothing else was started
}

void TestBrowserIntegration::ddeOpenUrlNobodyAnswered_data()
{
    // requestsSeen is 0 with no instance. With a running instance it is 1: the Activate request
    // arrives, and the instance exits without answering.
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("requestsSeen");

    QTest::newRow("browser not running") << false << QStringList() << 0;
    // It leaves without answering (a time-out), and the retry finds nobody.
    QTest::newRow("browser quits during the request")
        << true << QStringList{ QStringLiteral("exit") } << 1;
}

void TestBrowserIntegration::ddeOpenUrlNobodyAnswered()
{
    QFETCH(bool, running);
    QFETCH(QStringList, script);
    QFETCH(int, requestsSeen);

    TestBrowser browser;
    browser.setScript(script);
    if (running)
        QVERIFY(browser.startRunning(browser.install(QStringLiteral("vorrelbrowser"))));
    BrowserConversation conversation(AnswerTimeout);

    // False means nobody took part in the conversation. No message is shown and the flag stays
    // clear, since nothing about the browser has been learned.
    QVERIFY(!DDEOpenURL(m_state, m_ui, conversation, QStringLiteral("http://example.org/"),
        QStringLiteral("vorrelbrowser")));

    QCOMPARE(browser.requests().size(), requestsSeen);
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(!m_state.browserNoDDE);
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
}

void TestBrowserIntegration::ddeOpenUrlTimeoutsCuredByRetry_data()
{
    // Each script entry answers one request in turn: "silent" lets it time out, "answer" answers
    // it. retries is the expected number of repeated requests.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("topics");
    QTest::addColumn<int>("retries");

    // Three time-outs and then an answer give four Activate requests, then one OpenUrl: three
    // retries.
    QTest::newRow("three on activate")
        << Repeat(QStringLiteral("silent"), 3) + QStringList{ QStringLiteral("answer") }
        << Repeat(Activate, 4) + QStringList{ OpenUrl } << 3;
    // The ten retries are for the whole call, both requests together.
    QTest::newRow("ten spread over both requests")
        << Repeat(QStringLiteral("silent"), 4) + QStringList{ QStringLiteral("answer") }
            + Repeat(QStringLiteral("silent"), 6) + QStringList{ QStringLiteral("answer") }
        << Repeat(Activate, 5) + Repeat(OpenUrl, 7) << 10;
}

void TestBrowserIntegration::ddeOpenUrlTimeoutsCuredByRetry()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, topics);
    QFETCH(int, retries);

    TestBrowser browser;
    browser.setScript(script);
    QVERIFY(browser.startRunning(browser.install(QStringLiteral("slowbrowser"))));
    // The short time-out keeps the ten time-outs of the second row to about three seconds.
    BrowserConversation conversation(SilentTimeout);

    QVERIFY(DDEOpenURL(m_state, m_ui, conversation, QStringLiteral("http://example.org/"),
        QStringLiteral("slowbrowser")));

    QCOMPARE(Topics(browser.requests()), topics);
    // processEventsCount equals retries, so the check shows one round of pending events per retry.
    QCOMPARE(m_ui.processEventsCount, retries); // pending events ran before each retry
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(!m_state.browserNoDDE);
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
}

void TestBrowserIntegration::ddeOpenUrlFailure_data()
{
    // timeout is the conversation's answer limit, topics the requests expected in order,
    // description the text expected inside the error box, and retries as above.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QStringList>("topics");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("retries");

    // Activate is answered and OpenUrl is refused; the refusal's text becomes the description.
    QTest::newRow("activate answered, open refused")
        << QStringList{ QStringLiteral("answer"), QStringLiteral("refuse Cannot open that page") }
        << AnswerTimeout << QStringList{ Activate, OpenUrl } << "Cannot open that page" << 0;
    // A refused Activate ends the call, and OpenUrl is never sent.
    QTest::newRow("activate refused: open not sent")
        << QStringList{ QStringLiteral("refuse No window to bring forward") } << AnswerTimeout
        << QStringList{ Activate } << "No window to bring forward" << 0;
    // The browser's text is shown on one line and cut: megabytes of it held the window for
    // a minute and made the box taller than the screen.
    const QString longText(1 << 20, QLatin1Char('x'));
    // Only the first 300 characters are kept, and "..." is appended.
    QTest::newRow("megabyte refusal cut")
        << QStringList{ QStringLiteral("refuse ") + longText } << AnswerTimeout
        << QStringList{ Activate } << QString(300, QLatin1Char('x')) + QStringLiteral("...") << 0;
    // Exactly 300 characters are kept whole, without "...".
    QTest::newRow("300 characters whole")
        << QStringList{ QStringLiteral("refuse ") + longText.left(300) } << AnswerTimeout
        << QStringList{ Activate } << longText.left(300) << 0;
    // The emoji takes two UTF-16 units, at positions 299 and 300. Cutting at 300 would split the
    // pair, so the expected text stops after 299 characters and then has "...".
    QTest::newRow("cut not inside a surrogate pair")
        << QStringList{ QStringLiteral("refuse ") + longText.left(299)
               + QStringLiteral("\U0001F600 tail") }
        << AnswerTimeout << QStringList{ Activate } << longText.left(299) + QStringLiteral("...")
        << 0;
    // Each line break or tab becomes one blank, without merging, so "\n\n" gives two blanks. One
    // repetition is 19 characters and runs straight into the next; 16 repetitions give 304
    // characters, cut to 300 plus "...".
    QTest::newRow("line breaks and tabs become blanks")
        << QStringList{ QStringLiteral("refuse ")
               + QStringLiteral("one\\ntwo\\n\\nthree\tfour").repeated(1000) }
        << AnswerTimeout << QStringList{ Activate }
        << QStringLiteral("one two  three four").repeated(16).left(300) + QStringLiteral("...")
        << 0;
    // One request and ten retries make eleven Activate requests. After the eleventh time-out, the
    // time-out text is shown.
    QTest::newRow("eleventh time-out on activate")
        << QStringList{ QStringLiteral("silent") } << SilentTimeout << Repeat(Activate, 11)
        << "Timeout while waiting for DDE response" << 10;
    // Activate is answered, then OpenUrl times out eleven times, again after ten retries.
    QTest::newRow("eleventh time-out on open")
        << QStringList{ QStringLiteral("answer"), QStringLiteral("silent") } << SilentTimeout
        << QStringList{ Activate } + Repeat(OpenUrl, 11) << "Timeout while waiting for DDE response"
        << 10;
}

void TestBrowserIntegration::ddeOpenUrlFailure()
{
    QFETCH(QStringList, script);
    QFETCH(int, timeout);
    QFETCH(QStringList, topics);
    QFETCH(QString, description);
    QFETCH(int, retries);

    TestBrowser browser;
    browser.setScript(script);
    QVERIFY(browser.startRunning(browser.install(QStringLiteral("nodde"))));
    BrowserConversation conversation(timeout);

    // The conversation took place, so the result is True: nothing is started.
    QVERIFY(DDEOpenURL(m_state, m_ui, conversation, QStringLiteral("http://example.org/"),
        QStringLiteral("nodde")));

    QCOMPARE(Topics(browser.requests()), topics);
    QCOMPARE(m_ui.processEventsCount, retries);
    // Exactly one box, whatever the number of retries.
    QCOMPARE(m_ui.messages.size(), 1);
    const ScriptedUserInterface::Message &m = m_ui.messages.constFirst();
    QCOMPARE(m.icon, Icon::Critical);
    QCOMPARE(m.title, QStringLiteral("URL Vorrel 95 DDE Error"));
    QCOMPARE(m.text, DdeErrorText(description));
    QCOMPARE(m.buttons, UserInterface::Buttons::Ok);
    // The default cursor is shown while the box is open, even though the box comes up during the
    // busy phase.
    QCOMPARE(m.cursorWhileShown, UserInterface::Cursor::Default);
    // After a failed conversation the flag is set, so later pages are shown by starting the
    // browser.
    QVERIFY(m_state.browserNoDDE);
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
}

// ---------------------------------------------------------------------------------------
// Browse URL Now

void TestBrowserIntegration::browseUrlStartsBrowserThenTalksToIt_data()
{
    // browserName is the expected stored name, and busName the name the instance owns once ready.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("browserName");
    QTest::addColumn<QString>("busName");

    QTest::newRow("plain name") << "bin"
                                << "vorrelbrowser"
                                << "vorrelbrowser"
                                << "org.vorrel.DDE.vorrelbrowser";
    // The extension is dropped from the stored name. In the bus name the blank becomes "_": "web
    // browser.bin" gives org.vorrel.DDE.web_browser.
    QTest::newRow("blanks in folder and name, an extension") << "My Programs/Web Browser"
                                                             << "web browser.bin"
                                                             << "web browser"
                                                             << "org.vorrel.DDE.web_browser";
    // Dashes become "_", and a name starting with a digit gets a leading "_": "9-fire-fox.sh"
    // gives org.vorrel.DDE._9_fire_fox.
    QTest::newRow("dashes and a leading digit") << "opt"
                                                << "9-fire-fox.sh"
                                                << "9-fire-fox"
                                                << "org.vorrel.DDE._9_fire_fox";
}

void TestBrowserIntegration::browseUrlStartsBrowserThenTalksToIt()
{
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, browserName);
    QFETCH(QString, busName);

    TestBrowser browser;
    // Installs into the row's nested folder, so the path may hold blanks.
    const QString path = browser.install(fileName, folder);
    BrowserConversation conversation(AnswerTimeout);
    const QString first = QStringLiteral("http://example.org/first");
    const QString second = QStringLiteral("http://example.org/second");

    // Nobody owns the name yet, so this first call starts the browser with the URL.
    BrowseURL(m_state, m_ui, conversation, first, path);

    QCOMPARE(m_state.browserName, browserName);
    // The start is logged by the new process after a delay, so the test waits for it before
    // counting.
    QVERIFY(browser.waitForStarts(1));
    QCOMPARE(browser.starts().size(), 1);
    QCOMPARE(browser.starts().constFirst().arguments, (QStringList{ path, first }));
    // No requests: the first call never talked over the bus.
    QVERIFY(browser.requests().isEmpty());
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(!m_state.browserNoDDE);

    // The browser now runs and owns its name: the second time it is talked to.
    QVERIFY(browser.waitForInstances(1));
    // The instance's bus name must match the one the conversation used for the second call.
    QCOMPARE(browser.records(QStringLiteral("ready")).constFirst().busName, busName);
    BrowseURL(m_state, m_ui, conversation, second, path);

    // The count is still one: the second call went over the bus instead of starting again.
    QCOMPARE(browser.starts().size(), 1);
    const QList<TestBrowser::Record> requests = browser.requests();
    QCOMPARE(Topics(requests), (QStringList{ Activate, OpenUrl }));
    QCOMPARE(requests.at(1).item, second + QStringLiteral(",,0xFFFFFFFF,0x3"));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestBrowserIntegration::browseUrlShellMetacharacters_data()
{
    // Each URL holds shell syntax that would create the marker file if a shell ever read the
    // command line.
    QTest::addColumn<QString>("url");
    // MARKER is replaced by a path in the test's folder: a shell would create that file.
    QTest::newRow("command after a semicolon") << "http://x/;touch MARKER";
    QTest::newRow("substitutions, pipes, redirections")
        << "http://x/?a=1&b=$(touch MARKER)|cat>MARKER`touch MARKER`&&touch MARKER";
    QTest::newRow("quotes, globs, escapes, blanks")
        << "http://x/a b 'c' \"d\" * ? [e] \\ ~ ! # %20 ; touch MARKER";
}

void TestBrowserIntegration::browseUrlShellMetacharacters()
{
    QFETCH(QString, url);

    TestBrowser browser;
    // The marker lies in the helper's own temporary folder, so it is removed along with it.
    const QString marker = browser.folder() + QStringLiteral("/marker");
    url.replace(QStringLiteral("MARKER"), marker);
    const QString path = browser.install(QStringLiteral("vorrelbrowser"));
    BrowserConversation conversation(AnswerTimeout);

    BrowseURL(m_state, m_ui, conversation, url, path);

    // One unchanged argument after the program.
    QVERIFY(browser.waitForStarts(1));
    QCOMPARE(browser.starts().size(), 1);
    // The URL arrives as one argument, byte for byte.
    QCOMPARE(browser.starts().constFirst().arguments, (QStringList{ path, url }));
    QVERIFY(m_ui.messages.isEmpty());

    // Over the bus the URL arrives unchanged too.
    QVERIFY(browser.waitForInstances(1));
    BrowseURL(m_state, m_ui, conversation, url, path);
    // The second call talks over the bus: Activate, then OpenUrl.
    QCOMPARE(browser.requests().size(), 2);
    QCOMPARE(browser.requests().at(1).item, url + QStringLiteral(",,0xFFFFFFFF,0x3"));
    // No marker file means no shell ran any part of the URL, either at the start or over the bus.
    QVERIFY(!QFile::exists(marker));
}

void TestBrowserIntegration::browseUrlOptionLikeUrlIsNotPassed_data()
{
    // Each prefix is put before "--renderer-cmd-prefix=touch <marker>". The rows after the white
    // space ones put a control character inside an address, so the option is no longer at the
    // start.
    QTest::addColumn<QString>("prefix");
    // What comes before "--renderer-cmd-prefix=...": browsers trim white space of every
    // kind before they look for an option.
    QTest::newRow("nothing") << "";
    QTest::newRow("blank") << " ";
    QTest::newRow("tab") << "\t";
    QTest::newRow("line feed") << "\n";
    QTest::newRow("CR LF") << "\r\n";
    QTest::newRow("vertical tab") << "\v";
    QTest::newRow("form feed") << "\f";
    QTest::newRow("no-break space") << QStringLiteral("\u00a0");
    QTest::newRow("line separator") << QStringLiteral("\u2028");
    QTest::newRow("ideographic space and blanks") << QStringLiteral(" \u3000 ");
    QTest::newRow("zero-width space, byte-order mark") << QStringLiteral("\u200b\ufeff");
    // A control character anywhere is refused, not only before the option.
    QTest::newRow("NUL") << QStringLiteral("http://x/") + QChar(0) + QStringLiteral(" ");
    QTest::newRow("DEL") << "http://x/\x7f ";
    QTest::newRow("C1 next line") << QStringLiteral("http://x/\u0085 ");
    QTest::newRow("C1 control sequence introducer") << QStringLiteral("http://x/\u009b ");
    QTest::newRow("CR inside") << "http://x/\r ";
}

void TestBrowserIntegration::browseUrlOptionLikeUrlIsNotPassed()
{
    QFETCH(QString, prefix);
    // A clipboard that holds an option instead of a URL must not reach the browser's
    // command line, where it would be read as an option.
    TestBrowser browser;
    const QString marker = browser.folder() + QStringLiteral("/marker");
    const QString path = browser.install(QStringLiteral("vorrelbrowser"));
    BrowserConversation conversation(AnswerTimeout);

    BrowseURL(m_state, m_ui, conversation,
        prefix + QStringLiteral("--renderer-cmd-prefix=touch ") + marker, path);

    // Starting is asynchronous, so an immediate check could miss a wrongly started browser; the
    // wait gives it time to log.
    QTest::qWait(500);
    QVERIFY(browser.starts().isEmpty());
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().icon, Icon::Exclamation);
    // The title in capitals is compared exactly.
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("URL VORREL"));
    QCOMPARE(m_ui.lastMessage().text, RefusedArgumentText);
    // Nothing was started, so nothing is known about the browser: no failed start.
    QVERIFY(!m_state.browserNoDDE);
    // The missing marker shows the option text never reached any command line.
    QVERIFY(!QFile::exists(marker));
}

void TestBrowserIntegration::refusedArgumentKeepsTheConversation()
{
    // After an address refused as an option, "Open browser" still asks the running
    // browser over the bus instead of starting a second one.
    TestBrowser browser;
    m_state.browserPath = browser.install(QStringLiteral("vorrelbrowser"));
    BrowserConversation conversation(AnswerTimeout);
    // "--new-window" is refused as an option, as in the previous test.
    BrowseURL(m_state, m_ui, conversation, QStringLiteral("--new-window"), m_state.browserPath);
    QCOMPARE(m_ui.messageTexts(), QStringList{ RefusedArgumentText });

    // The test starts the browser itself, so the later call finds a running instance.
    QVERIFY(browser.startRunning(m_state.browserPath));
    // The page file is written first; without it, ShowPageInBrowser is false, as
    // showPageWithoutPageFile checks.
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));
    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
    QCOMPARE(Topics(browser.requests()), (QStringList{ Activate, OpenUrl }));
    QCOMPARE(browser.starts().size(), 1); // the one the test made
    // Still one message: the earlier refusal, with nothing added by the conversation.
    QCOMPARE(m_ui.messages.size(), 1);
}

void TestBrowserIntegration::browseUrlOrdinaryUrlsStart_data()
{
    QTest::addColumn<QString>("url");
    // Each of these addresses would be refused if the checks above were too broad: dashes not at
    // the start, blanks inside, and a word before the dashes.
    QTest::newRow("dashes inside") << "http://x/--a?b=-c";
    QTest::newRow("blank and no-break space inside") << QStringLiteral("http://x/a b\u00a0c");
    QTest::newRow("line separator inside") << QStringLiteral("http://x/a\u2028b");
    QTest::newRow("a word before the dash") << "x--y";
    // Characters outside the code page still pass unchanged.
    QTest::newRow("outside the code page") << QStringLiteral("http://x/\u65e5\u672c");
}

void TestBrowserIntegration::browseUrlOrdinaryUrlsStart()
{
    QFETCH(QString, url);
    TestBrowser browser;
    const QString path = browser.install(QStringLiteral("vorrelbrowser"));
    BrowserConversation conversation(AnswerTimeout);

    BrowseURL(m_state, m_ui, conversation, url, path);

    QVERIFY(browser.waitForStarts(1));
    QCOMPARE(browser.starts().constFirst().arguments, (QStringList{ path, url }));
    // On failure, the collected message texts are printed, joined by "|".
    QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.messageTexts().join(QLatin1Char('|'))));
    QVERIFY(!m_state.browserNoDDE);
}

void TestBrowserIntegration::browseUrlStartRefused_data()
{
    // Either nothing exists at the path, or a file without an execute bit is there.
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("program file gone") << false;
    QTest::newRow("not a program") << true;
}

void TestBrowserIntegration::browseUrlStartRefused()
{
    QFETCH(bool, fileExists);

    TestBrowser browser;
    // "gone" is never created, so the path names a missing file in an existing folder.
    const QString path = fileExists ? browser.installNotExecutable(QStringLiteral("notabrowser"))
                                    : browser.folder() + QStringLiteral("/bin/gone");
    BrowserConversation conversation(AnswerTimeout);

    BrowseURL(m_state, m_ui, conversation, QStringLiteral("http://example.org/"), path);

    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().icon, Icon::Exclamation);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("URL VORREL"));
    QCOMPARE(m_ui.lastMessage().text, StartErrorText);
    QCOMPARE(m_ui.lastMessage().buttons, UserInterface::Buttons::Ok);
    // A failed start in BrowseURL sets the flag.
    QVERIFY(m_state.browserNoDDE);
}

void TestBrowserIntegration::browseUrlEmpty()
{
    TestBrowser browser;
    const QString path = browser.install(QStringLiteral("vorrelbrowser"));
    BrowserConversation conversation(AnswerTimeout);

    // An empty URL still stores the browser name from the path, but starts nothing and talks to
    // nobody.
    BrowseURL(m_state, m_ui, conversation, QString(), path);

    QCOMPARE(m_state.browserName, QStringLiteral("vorrelbrowser"));
    QTest::qWait(500);
    QVERIFY(browser.records().isEmpty());
    QVERIFY(m_ui.messages.isEmpty());
    // Not even the busy cursor is shown.
    QVERIFY(m_ui.cursorChanges.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Open browser

void TestBrowserIntegration::showPageBrowserNotRunning()
{
    TestBrowser browser;
    m_state.browserPath = browser.install(QStringLiteral("vorrelbrowser"));
    // The "old" page is written first, so the call below must overwrite it.
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML>old</HTML>")));
    const QString page = m_state.dataDirectory + QStringLiteral("~htmltst.htm");
    BrowserConversation conversation(AnswerTimeout);

    // Started with the page: the page creator may close.
    QVERIFY(ShowPageInBrowser(
        m_state, m_ui, conversation, QStringLiteral("  <HTML>edited</HTML>\r\n  ")));

    QCOMPARE(ReadFile(page), QByteArray("<HTML>edited</HTML>\r\n\r\n"));
    QVERIFY(browser.waitForStarts(1));
    QCOMPARE(browser.starts().size(), 1);
    // When the browser is started, it gets the page's file address, not its plain path.
    QCOMPARE(browser.starts().constFirst().arguments,
        (QStringList{ m_state.browserPath, PageAddress(page) }));
    QCOMPARE(m_state.browserName, QStringLiteral("vorrelbrowser"));
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(!m_state.browserNoDDE);
}

void TestBrowserIntegration::showPageBrowserRunning()
{
    TestBrowser browser;
    m_state.browserPath = browser.install(QStringLiteral("vorrelbrowser"));
    // The browser runs before the call, so the page goes over the bus.
    QVERIFY(browser.startRunning(m_state.browserPath));
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));
    BrowserConversation conversation(AnswerTimeout);

    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));

    const QList<TestBrowser::Record> requests = browser.requests();
    QCOMPARE(Topics(requests), (QStringList{ Activate, OpenUrl }));
    // The item is the page's address with the same fixed suffix as a URL.
    QCOMPARE(requests.at(1).item,
        PageAddress(m_state.currentPageFile) + QStringLiteral(",,0xFFFFFFFF,0x3"));
    QCOMPARE(browser.starts().size(), 1); // the one the test made
    QVERIFY(m_ui.messages.isEmpty());
}

void TestBrowserIntegration::showPageDdeFailureThenDirectStarts()
{
    TestBrowser browser;
    // Two links to the same helper under different names. They own different bus names, and so
    // count as different browsers.
    const QString first = browser.install(QStringLiteral("nodde"));
    const QString second = browser.install(QStringLiteral("goodbrowser"));
    // The script file is shared by every instance: each one answers Activate and refuses OpenUrl,
    // counting from its own first request.
    browser.setScript({ QStringLiteral("answer"), QStringLiteral("refuse Not supported") });
    QVERIFY(browser.startRunning(first));
    m_state.browserPath = first;
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));
    const QString address = PageAddress(m_state.currentPageFile);
    BrowserConversation conversation(AnswerTimeout);

    // Activate answered, open refused: the message, and the page creator stays open.
    QVERIFY(!ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("URL Vorrel 95 DDE Error"));
    QCOMPARE(m_ui.lastMessage().text, DdeErrorText(QStringLiteral("Not supported")));
    QVERIFY(m_state.browserNoDDE);
    QCOMPARE(browser.requests().size(), 2);
    QCOMPARE(browser.starts().size(), 1);

    // From now on the browser is started with the page, without asking over the bus.
    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
    QVERIFY(browser.waitForStarts(2));
    QCOMPARE(browser.starts().size(), 2);
    QCOMPARE(browser.starts().constLast().arguments, (QStringList{ first, address }));
    QCOMPARE(browser.requests().size(), 2);

    // Choosing the same browser again changes nothing.
    m_ui.openAnswers.enqueue(first);
    ChooseBrowser(m_state, m_ui);
    QVERIFY(m_state.browserNoDDE);
    // The second instance of "nodde" finds its name already taken; waitForInstances also counts
    // that outcome.
    QVERIFY(browser.waitForInstances(2));
    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
    QVERIFY(browser.waitForStarts(3));
    QCOMPARE(browser.starts().size(), 3);
    QCOMPARE(browser.requests().size(), 2);

    // Another browser gets its chance at the conversation.
    QVERIFY(browser.waitForInstances(3));
    browser.setScript({ QStringLiteral("answer") });
    QVERIFY(browser.startRunning(second));
    // goodbrowser's ready record is the last one: the later "nodde" instances logged nameTaken
    // instead.
    const qint64 secondPid = browser.records(QStringLiteral("ready")).constLast().pid;
    m_ui.openAnswers.enqueue(second);
    // A different file clears the flag, so the next page goes over the bus again.
    ChooseBrowser(m_state, m_ui);
    QVERIFY(!m_state.browserNoDDE);
    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
    const QList<TestBrowser::Record> requests = browser.requests();
    // The two new requests come from goodbrowser's process: Activate, then OpenUrl with the page
    // address.
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests.at(2).pid, secondPid);
    QCOMPARE(requests.at(3).pid, secondPid);
    QCOMPARE(requests.at(3).item, address + QStringLiteral(",,0xFFFFFFFF,0x3"));
    QCOMPARE(browser.starts().size(), 4); // the one the test made
    QCOMPARE(m_ui.messages.size(), 1);
}

void TestBrowserIntegration::showPageIExploreCommandLine_data()
{
    QTest::addColumn<QString>("fileName");
    // plainPath is true when the file name is exactly "iexplore", with or without ".exe", in any
    // letter case; then the plain path is passed instead of the file address. Near misses get the
    // address.
    QTest::addColumn<bool>("plainPath");

    QTest::newRow("IEXPLORE.EXE") << "IEXPLORE.EXE" << true;
    QTest::newRow("iexplore.exe") << "iexplore.exe" << true;
    QTest::newRow("IExplore.Exe") << "IExplore.Exe" << true;
    QTest::newRow("iexplore, no extension") << "iexplore" << true;
    QTest::newRow("iexplorer.exe") << "iexplorer.exe" << false;
    QTest::newRow("my-iexplore.exe") << "my-iexplore.exe" << false;
    QTest::newRow("iexplore.exe.sh") << "iexplore.exe.sh" << false;
}

void TestBrowserIntegration::showPageIExploreCommandLine()
{
    QFETCH(QString, fileName);
    QFETCH(bool, plainPath);

    TestBrowser browser;
    m_state.browserPath = browser.install(fileName);
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));
    const QString page = m_state.currentPageFile;
    BrowserConversation conversation(AnswerTimeout);

    // With the flag clear and no instance running, the conversation finds nobody and starts the
    // browser. With the flag set, the browser is started directly. Each start must settle before
    // the next pass, hence the growing instance count.
    for (const bool noDde : { false, true }) {
        m_state.browserNoDDE = noDde;
        QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
        QVERIFY(browser.waitForInstances(noDde ? 2 : 1));
    }

    const QList<TestBrowser::Record> starts = browser.starts();
    QCOMPARE(starts.size(), 2);
    // Both starts use the same kind of argument, so the flag does not change which one is chosen.
    const QString argument = plainPath ? page : PageAddress(page);
    QCOMPARE(starts.at(0).arguments, (QStringList{ m_state.browserPath, argument }));
    QCOMPARE(starts.at(1).arguments, (QStringList{ m_state.browserPath, argument }));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestBrowserIntegration::showPageIExploreOverConversation()
{
    TestBrowser browser;
    m_state.browserPath = browser.install(QStringLiteral("IExplore.exe"));
    QVERIFY(browser.startRunning(m_state.browserPath));
    // The bus name keeps the letter case and drops the extension.
    QCOMPARE(browser.records(QStringLiteral("ready")).constFirst().busName,
        QStringLiteral("org.vorrel.DDE.IExplore"));
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));
    BrowserConversation conversation(AnswerTimeout);

    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));

    QCOMPARE(browser.requests().size(), 2);
    // Over the bus, the file address is sent even for this name. Only the command line uses the
    // plain path.
    QCOMPARE(browser.requests().at(1).item,
        PageAddress(m_state.currentPageFile) + QStringLiteral(",,0xFFFFFFFF,0x3"));
}

void TestBrowserIntegration::showPagePathWithBlanksAndHash()
{
    TestBrowser browser;
    // A blank and a "#" in the folder must be escaped in the address.
    const QString folder = m_data.path() + QStringLiteral("/my pages #1");
    QVERIFY(QDir().mkpath(folder));
    m_state.dataDirectory = folder + QLatin1Char('/');
    m_state.browserPath = browser.install(QStringLiteral("vorrelbrowser"));
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));
    const QString page = folder + QStringLiteral("/~htmltst.htm");
    QCOMPARE(m_state.currentPageFile, page);
    // The blank becomes %20 and "#" becomes %23, while the temporary folder part is taken as its
    // local bytes.
    const QString address = QStringLiteral("file://localhost")
        + QString::fromUtf8(QFile::encodeName(m_data.path()))
        + QStringLiteral("/my%20pages%20%231/~htmltst.htm");
    BrowserConversation conversation(AnswerTimeout);

    // Started with the address.
    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
    QVERIFY(browser.waitForStarts(1));
    QCOMPARE(
        browser.starts().constFirst().arguments, (QStringList{ m_state.browserPath, address }));
    // A browser reading the address finds the very file.
    QCOMPARE(QUrl(address).host(), QStringLiteral("localhost"));
    QCOMPARE(QUrl(address).path(), page);

    // Over the bus the same address.
    QVERIFY(browser.waitForInstances(1));
    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));
    QCOMPARE(browser.requests().size(), 2);
    QCOMPARE(browser.requests().at(1).item, address + QStringLiteral(",,0xFFFFFFFF,0x3"));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestBrowserIntegration::showPageStartRefused_data()
{
    // The box's title depends on the path taken: "URL Vorrel" when the browser is started
    // directly, "URL VORREL 95" after a conversation that found nobody.
    QTest::addColumn<bool>("noDde");
    QTest::addColumn<QString>("title");
    QTest::newRow("no conversation") << true << "URL Vorrel";
    QTest::newRow("nobody answered") << false << "URL VORREL 95";
}

void TestBrowserIntegration::showPageStartRefused()
{
    QFETCH(bool, noDde);
    QFETCH(QString, title);

    TestBrowser browser;
    m_state.browserPath = browser.installNotExecutable(QStringLiteral("notabrowser"));
    m_state.browserNoDDE = noDde;
    // The page is written, so the failure can only come from the start.
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));
    BrowserConversation conversation(AnswerTimeout);

    // The page creator stays open.
    QVERIFY(!ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));

    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().icon, Icon::Exclamation);
    QCOMPARE(m_ui.lastMessage().title, title);
    QCOMPARE(m_ui.lastMessage().text, StartErrorText);
    QCOMPARE(m_state.browserNoDDE, noDde); // only BrowseURL sets it on a failed start
}

void TestBrowserIntegration::showPageNoBrowserChosen()
{
    TestBrowser browser;
    const QString path = browser.install(QStringLiteral("vorrelbrowser"));
    // The browser path is still empty from init, so showing the page must first ask for a browser.
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("<HTML>old</HTML>")));
    BrowserConversation conversation(AnswerTimeout);

    // Cancelled: nothing shown, no message, the page creator stays; the page was written.
    QVERIFY(!ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML>new</HTML>")));
    QCOMPARE(m_ui.openRequests.size(), 1);
    QCOMPARE(m_ui.openRequests.constFirst().title, QStringLiteral("Select Browser"));
    QVERIFY(m_ui.messages.isEmpty());
    // The page was written with the new text before the dialog, followed by CRLF.
    QCOMPARE(ReadFile(m_state.currentPageFile), QByteArray("<HTML>new</HTML>\r\n"));
    QTest::qWait(500);
    QVERIFY(browser.records().isEmpty());

    // Chosen: shown with it.
    m_ui.openAnswers.enqueue(path);
    // This time the dialog returns the helper's path, which is stored and started with the page's
    // address.
    QVERIFY(ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML>new</HTML>")));
    QCOMPARE(m_state.browserPath, path);
    QVERIFY(browser.waitForStarts(1));
    QCOMPARE(browser.starts().size(), 1);
    QCOMPARE(browser.starts().constFirst().arguments,
        (QStringList{ path, PageAddress(m_state.currentPageFile) }));
}

void TestBrowserIntegration::showPageWithoutPageFile()
{
    TestBrowser browser;
    m_state.browserPath = browser.install(QStringLiteral("vorrelbrowser"));
    BrowserConversation conversation(AnswerTimeout);

    // No page was ever written, so there is nothing to show: no start, no message.
    QVERIFY(!ShowPageInBrowser(m_state, m_ui, conversation, QStringLiteral("<HTML></HTML>")));

    QTest::qWait(500);
    QVERIFY(browser.records().isEmpty());
    QVERIFY(m_ui.messages.isEmpty());
}

// ---------------------------------------------------------------------------------------
// The preview page

void TestBrowserIntegration::writeTempPage()
{
    const QString page = m_state.dataDirectory + QStringLiteral("~htmltst.htm");
    const QString text = QStringLiteral("<HTML>\r\n<H1>Caf\u00e9 \u20ac \u4e2d</H1>\r\n</HTML>");

    // The longer text is written first; if the file were not replaced whole, its leftover bytes
    // would show after the shorter text.
    QVERIFY(WriteTempPage(m_state, m_ui, QStringLiteral("first, longer text")));
    QVERIFY(WriteTempPage(m_state, m_ui, text));

    QCOMPARE(m_state.currentPageFile, page);
    // The bytes must equal EncodeText's output for the text plus CRLF, including the non-ASCII
    // characters.
    QCOMPARE(ReadFile(page), EncodeText(text + QStringLiteral("\r\n")));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestBrowserIntegration::writeTempPageFails()
{
    // The "missing" folder is never created, so writing the page fails.
    m_state.dataDirectory = m_data.path() + QStringLiteral("/missing/");
    m_state.currentPageFile = QStringLiteral("/saved/page.htm");

    QVERIFY(!WriteTempPage(m_state, m_ui, QStringLiteral("<HTML></HTML>")));

    // The earlier page path stays when the write fails.
    QCOMPARE(m_state.currentPageFile, QStringLiteral("/saved/page.htm"));
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("URL VORREL"));
    QVERIFY(m_ui.lastMessage().text.startsWith(QStringLiteral("Error: ")));
}

void TestBrowserIntegration::pageAddress_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address");

    // A blank becomes %20.
    QTest::newRow("blank") << "/home/a b/P.htm"
                           << "file://localhost/home/a%20b/P.htm";
    // "#", "?" and "%" would otherwise be read as a fragment, a query or an escape: they become
    // %23, %3F and %25.
    QTest::newRow("hash, question mark, percent") << "/d/#1?x%y.htm"
                                                  << "file://localhost/d/%231%3Fx%25y.htm";
    // Each non-ASCII character is written as its UTF-8 bytes: "ü" becomes %C3%BC, "€" %E2%82%AC.
    QTest::newRow("non-ASCII as UTF-8") << "/d/M\u00fcller \u20ac.htm"
                                        << "file://localhost/d/M%C3%BCller%20%E2%82%AC.htm";
    // These characters are legal in a URL path and stay as they are.
    QTest::newRow("characters a path may carry")
        << "/d/a+b,c;(1)@x=y&z$!'*:~_-.htm"
        << "file://localhost/d/a+b,c;(1)@x=y&z$!'*:~_-.htm";
    QTest::newRow("brackets, quotes, backslash")
        << "/d/[x] \"y\" <z> \\w.htm"
        << "file://localhost/d/%5Bx%5D%20%22y%22%20%3Cz%3E%20%5Cw.htm";
}

void TestBrowserIntegration::pageAddress()
{
    QFETCH(QString, path);
    QFETCH(QString, address);
    QCOMPARE(PageAddress(path), address);
    // What a browser makes of it is the file again.
    const QUrl url(address, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.host(), QStringLiteral("localhost"));
    QCOMPARE(url.path(), path);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestBrowserIntegration)
#include "tst_browser.moc"
