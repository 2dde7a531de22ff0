// Writing onto a file system that is full: every writer keeps the old file byte for byte
// and reports one "Disk full". The file system is a small tmpfs that the test command
// mounts (as root, before it drops to the test user) and names in VORREL_FULL_DISK; each
// case lays out its files there and then fills the rest, so the failure comes from the
// kernel (ENOSPC) on the very path a user's write takes.

#include "bookmarks/bookmarks.h"
#include "browser/browser.h"
#include "capture/entryformat.h"
#include "common/appstate.h"
#include "common/failuretrap.h"
#include "filebytes.h"
#include "platform/settingsbackend.h"
#include "scripteduserinterface.h"
#include "settings/settings.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplay.h"
#include "subjects/filelist.h"
#include "subjects/subjectoperations.h"
#include "subjects/textfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString DiskFull = QStringLiteral("Error: 61. Disk full");
constexpr int SkippedExitCode = 77;

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writeTextFile_data();
    void writeTextFile();
    void settingsSave_data();
    void settingsSave();
    void renameNeedsNoSpace();
    void removeAcrossFileSystems();
    void removeOnTheSameFileSystem();
    void copyIn();
    void bookmarkImport();

private:
    // Fills the file system to the last byte: from here on no new block can be had.
    void fill();
    QString m_disk;
    QString m_data; // a data directory on the full disk
    AppState m_state;
};

void TestFullDisk::initTestCase()
{
    m_disk = qEnvironmentVariable("VORREL_FULL_DISK"); // set: main() checked
    QVERIFY(QFileInfo(m_disk).isDir());
    // QSettings takes its folder once per process: the settings live on the small disk.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_disk + QStringLiteral("/config")));
}

void TestFullDisk::init()
{
    QVERIFY(FolderEntries(m_disk).isEmpty());
    m_data = m_disk + QStringLiteral("/DATA/");
    QVERIFY(QDir().mkpath(m_data));
    m_state = AppState();
    m_state.dataDirectory = m_data;
}

void TestFullDisk::cleanup()
{
    for (const QString &name : FolderEntries(m_disk)) {
        const QString path = m_disk + QLatin1Char('/') + name;
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

void TestFullDisk::fill()
{
    const QByteArray path = QFile::encodeName(m_disk + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(64 * 1024, 'f');
    for (qsizetype piece : { qsizetype(64 * 1024), qsizetype(4096), qsizetype(1) }) {
        while (::write(fd, block.constData(), size_t(piece)) == piece) { }
    }
    const int err = errno;
    ::close(fd);
    QCOMPARE(err, ENOSPC);
    // Truly full: not even one byte goes into a new file.
    const QByteArray probe = QFile::encodeName(m_disk + QStringLiteral("/probe"));
    const int other = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(other >= 0);
    QCOMPARE(::write(other, "x", 1), ssize_t(-1));
    ::close(other);
    ::unlink(probe.constData());
}

// Each row names the program's own caller of WriteTextFile that the user reaches: all of
// them write through it, so a row calls it the way that caller does.
void TestFullDisk::writeTextFile_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("size");
    for (const char *caller : { "capture", "viewer write-back", "page save", "preview page" }) {
        QTest::addRow("%s, 300 bytes", caller) << caller << 300;
        QTest::addRow("%s, 16 KiB", caller) << caller << 16000;
    }
}

void TestFullDisk::writeTextFile()
{
    ScriptedUserInterface m_ui;
    QFETCH(QString, caller);
    QFETCH(int, size);
    const bool page
        = caller == QLatin1String("page save") || caller == QLatin1String("preview page");
    const QString path
        = page ? m_data + QStringLiteral("~htmltst.htm") : m_data + QStringLiteral("news.url");
    const QByteArray old = SubjectBytes(size);
    Write(path, old);
    m_state.currentFileName = SubjectFilePath(m_state, QStringLiteral("news"));
    m_state.currentFileText = QString::fromLatin1(old);
    const QStringList before = FolderEntries(m_data);
    fill();

    const QString added = QString::fromLatin1(SubjectBytes(300));
    if (caller == QLatin1String("capture")) {
        AppendEntry(m_state, m_ui, QStringLiteral("http://new.example/,New"));
    } else if (caller == QLatin1String("viewer write-back")) {
        // The viewer writes through WriteEditedText and reports what it throws.
        ViewedFile viewed;
        viewed.path = StoredPath(m_state, m_state.currentFileName);
        FailureTrap trap(m_ui);
        QVERIFY(
            !trap.run([&] { WriteEditedText(m_state, viewed, m_state.currentFileText + added); }));
        QCOMPARE(m_state.currentFileText, QString::fromLatin1(old));
    } else if (caller == QLatin1String("page save")) {
        // The page creator's save handler hands the chosen path to WriteTextFile as it is.
        QVERIFY(!WriteTextFile(m_ui, path, QString::fromLatin1(old) + added, PageEncoding));
    } else {
        QVERIFY(!WriteTempPage(m_state, m_ui, QString::fromLatin1(old) + added));
        QVERIFY(m_state.currentPageFile.isEmpty());
    }

    QCOMPARE(Read(path), old);
    QCOMPARE(m_ui.messageTexts(), QStringList{ DiskFull });
    QCOMPARE(FolderEntries(m_data), before); // no temporary file left behind
}

void TestFullDisk::settingsSave_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a few hundred bytes") << 0;
    QTest::newRow("16 KiB") << 16000;
}

void TestFullDisk::settingsSave()
{
    QFETCH(int, size);
    AppState state;
    state.currentFileName = m_data + QStringLiteral("NEWS.URL");
    state.dataDirectory = m_data;
    state.browserPath = QStringLiteral("/usr/bin/") + QString(size, QLatin1Char('b'));
    state.numberedListFlag = -1;
    QString file;
    {
        SettingsBackend store;
        file = store.fileName();
        QVERIFY(file.startsWith(m_disk));
        QVERIFY(SaveSettings(state, store));
    }
    const QByteArray old = Read(file);
    QVERIFY(old.contains("Numbered%20List=-1"));
    const QStringList before = FolderEntries(QFileInfo(file).path());
    fill();

    state.numberedListFlag = 0;
    state.windowLeftText = QStringLiteral("1440");
    {
        SettingsBackend store;
        QVERIFY(!SaveSettings(state, store));
    } // nothing is written when the store goes away either
    QCOMPARE(Read(file), old);
    QCOMPARE(FolderEntries(QFileInfo(file).path()), before);
}

void TestFullDisk::renameNeedsNoSpace()
{
    ScriptedUserInterface m_ui;
    const QByteArray old = SubjectBytes(16000);
    Write(m_data + QStringLiteral("NEWS.URL"), old);
    fill();
    m_ui.nameAnswers.enqueue({ QStringLiteral("Sport") });
    RenameSubjectFile(m_state, m_ui, SubjectFilePath(m_state, QStringLiteral("NEWS")));
    // A rename moves no byte: the file keeps every one of them under its new name.
    QCOMPARE(FolderEntries(m_data), QStringList{ "Sport.URL" });
    QCOMPARE(Read(m_data + QStringLiteral("Sport.URL")), old);
    QCOMPARE(m_ui.messageTexts(), QStringList());
}

void TestFullDisk::removeAcrossFileSystems()
{
    // The data directory on an ordinary disk, its REMOVED folder on the full one.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    m_state.dataDirectory = elsewhere.path() + QStringLiteral("/DATA/");
    QVERIFY(QDir().mkpath(m_state.dataDirectory));
    const QString removed = m_disk + QStringLiteral("/removed");
    QVERIFY(QDir().mkpath(removed));
    QVERIFY(QFile::link(removed, m_state.dataDirectory + QStringLiteral("REMOVED")));
    for (int size : { 300, 16000 }) {
        ScriptedUserInterface m_ui;
        const QByteArray old = SubjectBytes(size);
        Write(m_state.dataDirectory + QStringLiteral("NEWS.URL"), old);
        fill();
        MoveToRemoved(m_state, m_ui, SubjectFilePath(m_state, QStringLiteral("NEWS")));
        QCOMPARE(Read(m_state.dataDirectory + QStringLiteral("NEWS.URL")), old);
        QCOMPARE(m_ui.messageTexts(), QStringList{ DiskFull });
        QCOMPARE(FolderEntries(removed), QStringList());
        QFile::remove(m_disk + QStringLiteral("/filler"));
    }
}

void TestFullDisk::removeOnTheSameFileSystem()
{
    ScriptedUserInterface m_ui;
    QVERIFY(QDir().mkpath(m_data + QStringLiteral("REMOVED")));
    const QByteArray old = SubjectBytes(16000);
    Write(m_data + QStringLiteral("NEWS.URL"), old);
    fill();
    MoveToRemoved(m_state, m_ui, SubjectFilePath(m_state, QStringLiteral("NEWS")));
    QCOMPARE(Read(m_data + QStringLiteral("REMOVED/NEWS.URL")), old);
    QCOMPARE(FolderEntries(m_data), QStringList{ "REMOVED" });
    QCOMPARE(m_ui.messageTexts(), QStringList());
}

void TestFullDisk::copyIn()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    for (int size : { 300, 16000 }) {
        ScriptedUserInterface m_ui;
        const QString source = elsewhere.filePath(QStringLiteral("links%1.url").arg(size));
        const QByteArray old = SubjectBytes(size);
        Write(source, old);
        fill();
        m_ui.openAnswers.enqueue(source);
        FailureTrap trap(m_ui);
        QVERIFY(CopyFileIntoDataDirectory(m_state, m_ui, trap));
        trap.reportPending();
        QCOMPARE(Read(source), old);
        QCOMPARE(m_ui.messageTexts(), QStringList{ DiskFull });
        QCOMPARE(FolderEntries(m_data), QStringList()); // no half copy
        QFile::remove(m_disk + QStringLiteral("/filler"));
    }
}

// Bookmark import onto a full disk: every subject file it could not write is named, and
// each is as it was.
void TestFullDisk::bookmarkImport()
{
    ScriptedUserInterface m_ui;
    const QByteArray old = SubjectBytes(300);
    Write(m_data + QStringLiteral("ART.URL"), old);
    const BookmarkFileContent content = ReadBookmarks(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
        "<DT><H3>News</H3>\n<DL><p>\n<DT><A HREF=\"https://n.example/\">N</A>\n</DL><p>\n"
        "<DT><H3>Art</H3>\n<DL><p>\n<DT><A HREF=\"https://a.example/\">A</A>\n</DL><p>\n"
        "</DL><p>\n");
    const ImportPlan plan = PlanImport(m_state, content, QStringLiteral("b"), LocaleDateFormats());
    QCOMPARE(plan.files.size(), 2);
    fill();
    QVERIFY(!WriteImportPlan(m_state, m_ui, plan));
    QCOMPARE(m_ui.messageTexts(),
        QStringList{ QStringLiteral("These subject files could not be written; they are as they "
                                    "were:\r\nNEWS (Error: 61. Disk full)\r\nART (Error: 61. "
                                    "Disk full)") });
    QCOMPARE(Read(m_data + QStringLiteral("ART.URL")), old);
    QCOMPARE(FolderEntries(m_data), QStringList{ QStringLiteral("ART.URL") });
    QFile::remove(m_disk + QStringLiteral("/filler"));
}

// Without a disk of their own every case would be skipped, and the run would still count as
// passed: the whole program reports itself skipped instead (exit status 77, the test's
// SKIP_RETURN_CODE).
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("VORREL_FULL_DISK")) {
        std::fputs("SKIP: VORREL_FULL_DISK is not set: these tests need a small tmpfs of their "
                   "own, which scripts/test mounts when it runs as root\n",
            stdout);
        return SkippedExitCode;
    }
    QCoreApplication app(argc, argv);
    TestFullDisk test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fulldisk.moc"
