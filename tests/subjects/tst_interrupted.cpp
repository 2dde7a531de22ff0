// A file operation killed at any moment loses nothing: a subject file being retired into
// REMOVED (on the same file system, and on another, where it is copied and then deleted)
// and a file being replaced. A helper process (interruptedwork) does the real operation
// and is killed with SIGKILL at moments spread over the time the operation takes, from
// its start to its end; after each kill the files are checked, and the operation, done
// again, must finish.

#include "common/appstate.h"
#include "filebytes.h"
#include "scripteduserinterface.h"
#include "subjects/subjectoperations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sys/stat.h>

namespace {

constexpr int Runs = 16;
constexpr qsizetype Size = 16 * 1024 * 1024; // long enough to be caught half-way

// Bytes that differ from place to place, so a copy out of order or cut short shows.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

QStringList Entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

dev_t DeviceOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

struct Outcome {
    qint64 us = -1; // from "go" to the helper's end (or to the kill)
    bool killed = false; // the kill came before the helper ended by itself
};

// Runs the helper; with a delay, kills it that many microseconds after it said "go".
Outcome RunHelper(const QStringList &arguments, qint64 killAfterUs = -1)
{
    Outcome outcome;
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(INTERRUPTEDWORK_PATH), arguments);
    if (!helper.waitForStarted(WaitLimitMs))
        return outcome;
    while (!helper.readAllStandardOutput().contains("go")) {
        if (!helper.waitForReadyRead(WaitLimitMs))
            return outcome;
    }
    QElapsedTimer clock;
    clock.start();
    if (killAfterUs >= 0) {
        QThread::usleep(quint64(killAfterUs));
        helper.kill();
    }
    helper.waitForFinished(60000);
    outcome.us = clock.nsecsElapsed() / 1000;
    outcome.killed = helper.exitStatus() == QProcess::CrashExit;
    return outcome;
}

} // namespace

class TestInterrupted : public QObject {
    Q_OBJECT
private slots:
    void removeKilledHalfWay_data();
    void removeKilledHalfWay();
    void replaceKilledHalfWay();
};

void TestInterrupted::removeKilledHalfWay_data()
{
    QTest::addColumn<bool>("otherFileSystem");
    QTest::newRow("REMOVED on the same file system") << false;
    QTest::newRow("REMOVED on another file system") << true;
}

void TestInterrupted::removeKilledHalfWay()
{
    QFETCH(bool, otherFileSystem);
    const QByteArray content = Pattern(Size);
    QTemporaryDir home;
    // A tmpfs of its own for REMOVED when the system has one (/dev/shm) apart from the
    // temporary folder's file system.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/vorrel-interrupted-XXXXXX"));
    if (otherFileSystem
        && (!elsewhere.isValid() || DeviceOf(elsewhere.path()) == DeviceOf(home.path())))
        QSKIP("no second file system to put REMOVED on");

    const QString data = home.path() + QStringLiteral("/DATA/");
    const QString removed = data + QStringLiteral("REMOVED/");
    const QString subject = data + QStringLiteral("NEWS.URL");
    const auto layOut = [&] {
        QDir(data).removeRecursively();
        QDir(elsewhere.path()).removeRecursively();
        QVERIFY(QDir().mkpath(data));
        if (otherFileSystem) {
            QVERIFY(QDir().mkpath(elsewhere.path()));
            QVERIFY(QFile::link(elsewhere.path(), removed.chopped(1)));
        } else {
            QVERIFY(QDir().mkpath(removed));
        }
        Write(subject, content);
    };
    const QStringList arguments{ QStringLiteral("remove"), data, QStringLiteral("NEWS.URL") };

    layOut();
    const qint64 whole = RunHelper(arguments).us;
    QVERIFY2(whole >= 0, "the helper did not run");
    QVERIFY(!QFile::exists(subject));
    QCOMPARE(Read(removed + QStringLiteral("NEWS.URL")), content);

    int caughtHalfWay = 0;
    for (int run = 0; run < Runs; ++run) {
        layOut();
        const qint64 delay = whole * run / (Runs - 1);
        const bool killed = RunHelper(arguments, delay).killed;
        const bool subjectThere = QFile::exists(subject);
        const QStringList inRemoved = Entries(removed);
        const QString context = QStringLiteral("killed after %1 of %2 us; REMOVED holds: %3")
                                    .arg(delay)
                                    .arg(whole)
                                    .arg(inRemoved.join(u' '));
        // The subject file is either still where it was, whole, or under its name in
        // REMOVED, whole; never only in part.
        if (subjectThere)
            QVERIFY2(Read(subject) == content, qPrintable(context));
        if (inRemoved.contains(QStringLiteral("NEWS.URL")))
            QVERIFY2(Read(removed + QStringLiteral("NEWS.URL")) == content, qPrintable(context));
        else
            QVERIFY2(subjectThere, qPrintable(context));
        if (killed && subjectThere)
            ++caughtHalfWay;

        // Removed once more, it goes: under its own name or, if a whole copy got there
        // first, under the next free one.
        if (subjectThere) {
            AppState state;
            state.dataDirectory = data;
            ScriptedUserInterface ui;
            MoveToRemoved(state, ui, subject);
            QVERIFY2(ui.messages.isEmpty(), qPrintable(context));
            QVERIFY2(!QFile::exists(subject), qPrintable(context));
            const QStringList after = Entries(removed);
            QVERIFY2(
                Read(removed
                    + (after.contains(QStringLiteral("NEWS-2.URL")) ? QStringLiteral("NEWS-2.URL")
                                                                    : QStringLiteral("NEWS.URL")))
                    == content,
                qPrintable(context));
        }
    }
    // A rename on one file system is over in a moment: a kill may well never come before
    // its end, and there is no half-way to catch. A copy to another one takes long.
    if (otherFileSystem)
        QVERIFY2(caughtHalfWay > 0, "no kill fell before the end: nothing was tested");
}

void TestInterrupted::replaceKilledHalfWay()
{
    QTemporaryDir home;
    const QString path = home.path() + QStringLiteral("/PAGE.HTM");
    const QByteArray old = Pattern(Size);
    const QByteArray replacement(Size, 'n');
    const QStringList arguments{ QStringLiteral("write"), path, QString::number(Size),
        QStringLiteral("n") };

    Write(path, old);
    const qint64 whole = RunHelper(arguments).us;
    QVERIFY2(whole >= 0, "the helper did not run");
    QVERIFY(Read(path) == replacement);

    int caughtHalfWay = 0;
    for (int run = 0; run < Runs; ++run) {
        Write(path, old);
        const qint64 delay = whole * run / (Runs - 1);
        const bool killed = RunHelper(arguments, delay).killed;
        const QByteArray now = Read(path);
        const QStringList files = Entries(home.path());
        const QString context = QStringLiteral("killed after %1 of %2 us; folder holds: %3")
                                    .arg(delay)
                                    .arg(whole)
                                    .arg(files.join(u' '));
        // The old file whole, or the new one whole.
        QVERIFY2(now == old || now == replacement, qPrintable(context));
        if (killed && now == old)
            ++caughtHalfWay;
        for (const QString &file : files) {
            if (file != QStringLiteral("PAGE.HTM"))
                QFile::remove(home.path() + QLatin1Char('/') + file);
        }
    }
    QVERIFY2(caughtHalfWay > 0, "no kill fell before the end: nothing was tested");
}

QTEST_GUILESS_MAIN(TestInterrupted)
#include "tst_interrupted.moc"
