// Writing onto a disk that fails, on any machine and without root: the safe writer's two
// system calls (write and the data sync) are replaced by a disk that fills up, fails or
// takes fewer bytes than it is given. Every writer the user reaches keeps the old file
// byte for byte, leaves no temporary file and reports the one failure; a disk that only
// takes small bites still gets every byte. (tst_fulldisk does the same on a real full
// tmpfs where the test command can mount one.)

#include "browser/browser.h"
#include "capture/entryformat.h"
#include "common/appstate.h"
#include "common/failuretrap.h"
#include "filebytes.h"
#include "platform/files.h"
#include "platform/settingsbackend.h"
#include "scripteduserinterface.h"
#include "settings/settings.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplay.h"
#include "subjects/filelist.h"
#include "subjects/subjectoperations.h"
#include "subjects/textfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <unistd.h>

namespace {

// How the replaced disk behaves.
struct Disk {
    int writeError = 0; // errno of a write once `room` bytes are taken
    qint64 room = 0; // bytes taken before writes fail; -1: no limit
    qint64 bite = 0; // the most one write takes; 0: all it is given
    bool interrupt = false; // every other write is interrupted before it takes anything
    int syncError = 0; // errno of the data sync
};

} // namespace

Q_DECLARE_METATYPE(Disk)

class TestWriteFailures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writers_data();
    void writers();

private:
    QTemporaryDir m_config;
};

void TestWriteFailures::initTestCase()
{
    QVERIFY(m_config.isValid());
    // QSettings takes its folder once per process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestWriteFailures::writers_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<QString>("message"); // empty: the write succeeds

    const QString diskFull = QStringLiteral("Error: 61. Disk full");
    const QString ioError = QStringLiteral("Error: 57. Device I/O error");
    struct Case {
        const char *name;
        Disk disk;
        QString message;
    };
    const Case cases[] = {
        { "full from the start", { ENOSPC, 0, 0, false, 0 }, diskFull },
        // The last bytes are the ones a buffered writer would flush at the end.
        { "full at the last byte", { ENOSPC, -2, 0, false, 0 }, diskFull },
        { "full after short writes", { ENOSPC, 100, 7, false, 0 }, diskFull },
        { "over quota", { EDQUOT, 10, 0, false, 0 }, diskFull },
        // Some file systems report a full disk or a lost write only when syncing.
        { "full when synced", { 0, -1, 0, false, ENOSPC }, diskFull },
        { "I/O error while writing", { EIO, 50, 0, false, 0 }, ioError },
        { "I/O error when synced", { 0, -1, 0, false, EIO }, ioError },
        { "short and interrupted writes", { 0, -1, 3, true, 0 }, QString() },
    };
    for (const char *writer :
        { "capture", "viewer write-back", "page save", "preview page", "settings", "copy in" }) {
        for (const Case &c : cases)
            QTest::addRow("%s, %s", writer, c.name) << writer << c.disk << c.message;
    }
}

void TestWriteFailures::writers()
{
    QFETCH(QString, writer);
    QFETCH(Disk, disk);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    AppState state;
    state.dataDirectory = tmp.path() + QStringLiteral("/DATA/");
    QVERIFY(QDir().mkpath(state.dataDirectory));
    ScriptedUserInterface ui;

    const QByteArray old = SubjectBytes(8000);
    const QString added = QString::fromLatin1(SubjectBytes(300));
    // Where the writer writes, and the bytes it writes there when the disk takes them.
    QString path = state.dataDirectory + QStringLiteral("news.url");
    QByteArray written = old + added.toLatin1() + "\r\n";
    state.currentFileName = SubjectFilePath(state, QStringLiteral("news"));
    state.currentFileText = QString::fromLatin1(old);
    SettingsBackend settings;
    if (writer == QLatin1String("settings")) {
        path = settings.fileName();
        state.dataDirectory = QStringLiteral("/new/");
        QVERIFY(SaveSettings(state, settings));
        written = Read(path);
        state.dataDirectory = QStringLiteral("/old/");
        QVERIFY(SaveSettings(state, settings));
    } else if (writer == QLatin1String("page save") || writer == QLatin1String("preview page")) {
        path = state.dataDirectory + QStringLiteral("~htmltst.htm");
    } else if (writer == QLatin1String("copy in")) {
        path = tmp.filePath(QStringLiteral("links.url"));
        written = old;
    }
    if (writer != QLatin1String("settings"))
        Write(path, old);
    const QByteArray before = Read(path);
    const QString folder = QFileInfo(path).path();
    const QStringList entries = FolderEntries(folder);

    qint64 taken = 0;
    bool interruptNext = disk.interrupt;
    const qint64 room = disk.room == -2 ? written.size() - 1 : disk.room;
    Files::ScopedWriteCalls failing({
        [&](int fd, const void *data, size_t size) -> ssize_t {
            if (std::exchange(interruptNext, false)) {
                errno = EINTR;
                return -1;
            }
            interruptNext = disk.interrupt;
            qint64 allowed = qint64(size);
            if (disk.bite > 0)
                allowed = std::min(allowed, disk.bite);
            if (room >= 0)
                allowed = std::min(allowed, room - taken);
            if (allowed <= 0) {
                errno = disk.writeError;
                return -1;
            }
            const ssize_t done = ::write(fd, data, size_t(allowed));
            taken += std::max<ssize_t>(done, 0);
            return done;
        },
        [&](int fd) {
            if (disk.syncError != 0) {
                errno = disk.syncError;
                return -1;
            }
            return ::fdatasync(fd);
        },
    });

    if (writer == QLatin1String("capture")) {
        // AppendEntry adds the entry line and a line break; the writer one more.
        AppendEntry(state, ui, added.chopped(2));
    } else if (writer == QLatin1String("viewer write-back")) {
        ViewedFile viewed;
        viewed.path = StoredPath(state, state.currentFileName);
        FailureTrap trap(ui);
        const bool done
            = trap.run([&] { WriteEditedText(state, viewed, QString::fromLatin1(old) + added); });
        QCOMPARE(done, message.isEmpty());
        // A failed write leaves the text in memory as it was.
        QCOMPARE(state.currentFileText,
            message.isEmpty() ? QString::fromLatin1(old) + added : QString::fromLatin1(old));
    } else if (writer == QLatin1String("page save")) {
        QCOMPARE(WriteTextFile(ui, path, QString::fromLatin1(old) + added, PageEncoding),
            message.isEmpty());
    } else if (writer == QLatin1String("preview page")) {
        QCOMPARE(WriteTempPage(state, ui, QString::fromLatin1(old) + added), message.isEmpty());
    } else if (writer == QLatin1String("settings")) {
        state.dataDirectory = QStringLiteral("/new/");
        QCOMPARE(SaveSettings(state, settings), message.isEmpty());
    } else {
        ui.openAnswers.enqueue(path);
        FailureTrap trap(ui);
        QVERIFY(CopyFileIntoDataDirectory(state, ui, trap));
    }

    if (writer == QLatin1String("settings")) {
        // The settings are saved at shutdown and report nothing themselves.
        QCOMPARE(Read(path), message.isEmpty() ? written : before);
        QCOMPARE(FolderEntries(folder), entries);
        return;
    }
    if (writer == QLatin1String("copy in")) {
        QCOMPARE(Read(path), old);
        QCOMPARE(ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{ message });
        QCOMPARE(FolderEntries(state.dataDirectory),
            message.isEmpty() ? QStringList{ "links.url" } : QStringList());
        if (message.isEmpty())
            QCOMPARE(Read(state.dataDirectory + QStringLiteral("links.url")), old);
        return;
    }
    QCOMPARE(ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{ message });
    QCOMPARE(Read(path), message.isEmpty() ? written : before);
    QCOMPARE(FolderEntries(folder), entries); // no temporary file left behind
}

QTEST_GUILESS_MAIN(TestWriteFailures)
#include "tst_writefailures.moc"
