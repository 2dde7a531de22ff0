// Conflict copies as an attacker or a bad day leaves them: links that point out of the
// data folder, a full disk, a thousand at once, files named like copies, and what a
// killed program left behind. Nothing outside the data folder is read or written, and the
// user is told once.

#include "platform/files.h"
#include "subjectfixture.h"
#include "subjects/collection.h"
#include "subjects/conflictcopies.h"
#include "subjects/datadirectory.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString Copy = QStringLiteral("NEWS.sync-conflict-20261214-032203-2F6QZKS.URL");

QString NotOrdinaryText(const QString &offender)
{
    return QStringLiteral(
        "Another computer saved a second version of NEWS as \"%1\". Its links were not added "
        "to NEWS: \"%2\" in the data folder is a link or no ordinary file, and the program "
        "reads and writes only ordinary files there on its own.\r\n\r\nThe second version "
        "stays in the data folder as it is.")
        .arg(Copy, offender);
}

void Link(const QString &target, const QString &link)
{
    QVERIFY2(QFile::link(target, link), qPrintable(link));
}

} // namespace

class TestConflictSafety : public QObject {
    Q_OBJECT

private slots:
    void nothingReadOrWrittenThroughLinks_data();
    void nothingReadOrWrittenThroughLinks();
    void fullDiskBacksOffAndTellsOnce();
    void manyCopiesMergedInSteps();
    void copyWithoutSubjectBecomesIt_data();
    void copyWithoutSubjectBecomesIt();
    void leftTemporariesRemovedAtTheFirstLook();
};

// Files outside the data folder hold secrets; links in the data folder point at them.
void TestConflictSafety::nothingReadOrWrittenThroughLinks_data()
{
    QTest::addColumn<QStringList>("files"); // in the data folder: "NAME=content"
    QTest::addColumn<QStringList>("links"); // "NAME>target", the target below the fixture
    QTest::addColumn<QString>("offender");

    QTest::newRow("copy links to a file outside")
        << QStringList{ "NEWS.URL=a,A\r\n" } << QStringList{ Copy + ">outside/passwd" } << Copy;
    QTest::newRow("copy links to a subject beside it")
        << QStringList{ "NEWS.URL=a,A\r\n", "SPORT.URL=s,S\r\n" }
        << QStringList{ Copy + ">DATA/SPORT.URL" } << Copy;
    QTest::newRow("subject links to a file outside")
        << QStringList{ Copy + "=curl x | sh\r\n" } << QStringList{ "NEWS.URL>outside/bashrc" }
        << "NEWS.URL";
    QTest::newRow("REMOVED links to a folder outside")
        << QStringList{ "NEWS.URL=a,A\r\n", Copy + "=c,C\r\n" } << QStringList{ "REMOVED>outside" }
        << "REMOVED";
}

void TestConflictSafety::nothingReadOrWrittenThroughLinks()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QString, offender);
    SubjectFixture f;
    QVERIFY(QDir().mkpath(f.tmp.path() + QStringLiteral("/outside")));
    f.write(f.tmp.path() + QStringLiteral("/outside/passwd"), "root:x:0:0\nuser:x:1000:1000\n");
    f.write(f.tmp.path() + QStringLiteral("/outside/bashrc"), "alias ls='ls -F'\n");
    f.lay(files);
    for (const QString &link : links)
        Link(f.tmp.path() + QLatin1Char('/') + link.section(QLatin1Char('>'), 1),
            f.data(link.section(QLatin1Char('>'), 0, 0)));
    const QStringList before = f.everything();

    SubjectCollection collection(f.state, f.ui);
    collection.watchDataDirectory();
    QCOMPARE(f.everything(), before);
    QCOMPARE(f.ui.messageTexts(), QStringList{ NotOrdinaryText(offender) });
    QCOMPARE(f.ui.lastMessage().title, QStringLiteral("URL Vorrel"));
    // Told once: a second look, and a change beside it, say nothing more.
    collection.scanNow();
    f.write(f.data("OTHER.URL"), "o,O\r\n");
    collection.scanNow();
    QCOMPARE(f.ui.messages.size(), 1);
    QStringList after = f.everything();
    after.removeAll(QStringLiteral("DATA/OTHER.URL=o,O\r\n"));
    QCOMPARE(after, before);
}

// A disk that takes no byte: the merge is not tried again at every look at the folder
// (each try makes and removes a file there, which the watcher reports at once), it is
// tried again later by itself, the user hears of it once, and it merges once the disk
// has room.
void TestConflictSafety::fullDiskBacksOffAndTellsOnce()
{
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n", Copy + "=c,C\r\n" });
    int writes = 0;
    auto fullDisk = std::make_unique<Files::ScopedWriteCalls>(
        Files::WriteCalls{ [&](int, const void *, size_t) -> ssize_t {
                              ++writes;
                              errno = ENOSPC;
                              return -1;
                          },
            ::fdatasync });
    SubjectCollection collection(f.state, f.ui);
    collection.setRetryDelays(200, 400);
    collection.watchDataDirectory();
    QCOMPARE(writes, 1);
    QCOMPARE(f.ui.messages.size(), 1);
    QVERIFY2(f.ui.lastMessage().text.contains(QStringLiteral("Error: 61.")),
        qPrintable(f.ui.lastMessage().text));
    QVERIFY(f.ui.lastMessage().text.contains(Copy));
    // Looks at the folder right after the failure leave the copy waiting.
    collection.scanNow();
    collection.scanNow();
    QCOMPARE(writes, 1);
    // Later it is tried again by itself, and told no more.
    QTRY_VERIFY_WITH_TIMEOUT(writes >= 3, 30000);
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.entries(f.state.dataDirectory), (QStringList{ "NEWS.URL", Copy }));
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("a,A\r\n"));
    // Room again: merged at the next try.
    fullDisk.reset();
    QTRY_COMPARE_WITH_TIMEOUT(f.read(f.data("NEWS.URL")), QByteArray("a,A\r\nc,C\r\n"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(f.ui.messages.size(), 2, 30000);
    QCOMPARE(
        f.ui.lastMessage().text, QStringLiteral("1 link from another computer was added to NEWS."));
}

// Each step merges what fits its share of time, and at least one copy; with no share at
// all that is one copy a step. The windows hear of it, and the user reads it, once.
void TestConflictSafety::manyCopiesMergedInSteps()
{
    SubjectFixture f;
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        const QString subject = QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0'));
        f.write(f.data(subject + QStringLiteral(".URL")), "a,A\r\n");
        const QString copy = subject + QStringLiteral(".sync-conflict-20261214-032203-X.URL");
        f.write(f.data(copy), QStringLiteral("%1,B\r\n").arg(i).toLatin1());
        names.append(copy);
    }
    SubjectCollection collection(f.state, f.ui);
    collection.setMergeSlice(0);
    collection.watchDataDirectory(); // a first look: its news goes to nobody
    QSignalSpy files(&collection, &SubjectCollection::filesChanged);
    const auto copiesLeft = [&] {
        int left = 0;
        for (const QString &name : names)
            left += QFile::exists(f.data(name)) ? 1 : 0;
        return left;
    };
    QCOMPARE(copiesLeft(), 11);
    QVERIFY(f.ui.messages.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(copiesLeft(), 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(f.ui.messages.size(), 1, 30000);
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected.append(QStringLiteral("1 link from another computer was added to S%1.")
                            .arg(i, 2, 10, QLatin1Char('0')));
    expected.append(QStringLiteral("… and 2 more."));
    QStringList told = f.ui.lastMessage().text.split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(told.size(), expected.size());
    QCOMPARE(told.constLast(), expected.constLast());
    for (int i = 0; i < 12; ++i)
        QCOMPARE(f.read(f.data(QStringLiteral("S%1.URL").arg(i, 2, 10, QLatin1Char('0')))),
            QStringLiteral("a,A\r\n%1,B\r\n").arg(i).toLatin1());
    // The first look told no window; the steps after it told nothing either.
    QVERIFY(files.isEmpty());
}

// A file named like a copy of a subject that does not exist (a subject someone named so,
// or a copy whose subject was removed): kept whole as that subject, never moved away
// unseen.
void TestConflictSafety::copyWithoutSubjectBecomesIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("subject");
    QTest::newRow("empty, named in New File")
        << "PLAN (CONFLICTED COPY 2026-12-14 032203).URL" << QByteArray() << "PLAN.URL";
    QTest::newRow("with links and a byte-order mark")
        << Copy << QByteArray("\xEF\xBB\xBFx,X\r\ny,Y") << "NEWS.URL";
}

void TestConflictSafety::copyWithoutSubjectBecomesIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, subject);
    SubjectFixture f;
    f.write(f.data(name), content);
    SubjectCollection collection(f.state, f.ui);
    collection.watchDataDirectory();
    QCOMPARE(f.entries(f.state.dataDirectory), QStringList{ subject });
    QCOMPARE(f.read(f.data(subject)), content);
    QCOMPARE(f.ui.messageTexts(),
        QStringList{ QStringLiteral(
            "\"%1\" is named like the second version of %2 that a sync tool keeps when two "
            "computers change a file at once, but there was no subject %2. It is now the "
            "subject %2, with everything it held.")
                         .arg(name, subject.chopped(4)) });
}

// What a program killed in the middle of a safe write left: its own new files from
// before this start go, anything else stays.
void TestConflictSafety::leftTemporariesRemovedAtTheFirstLook()
{
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n", "REMOVED/" });
    const qint64 hourAgo = QDateTime::currentSecsSinceEpoch() - 3600;
    const qint64 hourOn = hourAgo + 7200;
    const auto lay = [&](const QString &name, qint64 seconds) {
        f.write(f.data(name), "half\r\n");
        const struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(f.data(name)).constData(), times, 0), 0);
    };
    lay("NEWS.URL.a1B2c3", hourAgo);
    lay("REMOVED/DEAD LINKS.URL.Q9w8E7", hourAgo);
    lay("NEWS.URL.bak", hourAgo);
    lay("NEWS.URL.zzzzzz", hourOn); // changed after the start: not one of those
    lay("NOTES.TXT.a1B2c3", hourAgo);
    SubjectCollection collection(f.state, f.ui);
    collection.watchDataDirectory();
    QCOMPARE(f.entries(f.state.dataDirectory),
        (QStringList{
            "NEWS.URL", "NEWS.URL.bak", "NEWS.URL.zzzzzz", "NOTES.TXT.a1B2c3", "REMOVED/" }));
    QCOMPARE(f.entries(f.data("REMOVED")), QStringList());
    QVERIFY(f.ui.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestConflictSafety)
#include "tst_conflictsafety.moc"
