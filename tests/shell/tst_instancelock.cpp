/*
 * Checks InstanceLock, the single-copy guard: where its file lives by default, and which result
 * tryLock gives when the file is free, held by a live copy, left behind by an ended one, or cannot
 * be made at all. Each case works on its own lock file inside a QTemporaryDir, except the default
 * path, which is only compared and never locked.
 */
#include "platform/instancelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

class TestInstanceLock : public QObject {
    Q_OBJECT
private slots:
    void defaultPathIsInRuntimeFolder();
    void secondLockIsRefusedWhileFirstHeld();
    void releasedLockCanBeTakenAgain();
    void lockOfDeadProcessIsTakenOver_data();
    void lockOfDeadProcessIsTakenOver();
    void missingFolderIsUnavailableNotRefused();
};

void TestInstanceLock::defaultPathIsInRuntimeFolder()
{
    // The test fails rather than passing vacuously when the runtime folder variable is unset.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY(!runtime.isEmpty());
    QCOMPARE(InstanceLock::DefaultPath(), runtime + QStringLiteral("/vorrel.lock"));
}

void TestInstanceLock::secondLockIsRefusedWhileFirstHeld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorrel.lock"));
    InstanceLock first(path);
    QCOMPARE(first.tryLock(), InstanceLock::Result::Acquired);
    InstanceLock second(path);
    QCOMPARE(second.tryLock(), InstanceLock::Result::HeldByAnother);
    // The first copy is not disturbed by the attempt.
    QVERIFY(QFile::exists(path));
    // Asking again while already holding the lock still answers Acquired, so a holder can repeat
    // the call without losing it.
    QCOMPARE(first.tryLock(), InstanceLock::Result::Acquired);
}

void TestInstanceLock::releasedLockCanBeTakenAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorrel.lock"));
    {
        InstanceLock first(path);
        QCOMPARE(first.tryLock(), InstanceLock::Result::Acquired);
    }
    // Leaving the scope destroys the lock, which deletes its file, so the next copy finds no file
    // at all.
    QVERIFY(!QFile::exists(path));
    InstanceLock next(path);
    QCOMPARE(next.tryLock(), InstanceLock::Result::Acquired);
}

void TestInstanceLock::lockOfDeadProcessIsTakenOver_data()
{
    QTest::addColumn<qint64>("pid");
    // Above the kernel's largest process id (2^22), so no process can have it.
    QTest::newRow("process gone") << qint64(4194304 + 12345);
    // A copy that crashed, and a new one that got the same id: this very process.
    QTest::newRow("our own id, reused") << QCoreApplication::applicationPid();
}

void TestInstanceLock::lockOfDeadProcessIsTakenOver()
{
    QFETCH(qint64, pid);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorrel.lock"));
    // A lock file as a real copy leaves it, with the id of a process that has ended since.
    QByteArray contents;
    {
        QLockFile real(path);
        QVERIFY(real.tryLock(0));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
        real.unlock();
    }
    // QLockFile puts the holder's process id on the first line. Everything from the first newline
    // on is kept as written, so only the id changes.
    const qsizetype lineEnd = contents.indexOf('\n');
    QVERIFY(lineEnd > 0);
    const QByteArray stale = QByteArray::number(pid) + contents.mid(lineEnd);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stale);
    file.close();

    InstanceLock next(path);
    QCOMPARE(next.tryLock(), InstanceLock::Result::Acquired);
}

void TestInstanceLock::missingFolderIsUnavailableNotRefused()
{
    QTemporaryDir dir;
    // Folders on the way are missing, so the file cannot be made. That is reported as Unavailable,
    // not mistaken for another copy holding it.
    InstanceLock lock(dir.filePath(QStringLiteral("no/such/folder/vorrel.lock")));
    QCOMPARE(lock.tryLock(), InstanceLock::Result::Unavailable);
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
