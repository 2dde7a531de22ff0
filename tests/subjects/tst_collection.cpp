/*
 * Tests how the subject collection reacts when other programs change the data directory. It checks
 * that conflict-copy names are recognised and that conflict copies are merged into their subjects,
 * both line by line and against a stored base and capture journal. It also checks the three-way
 * merge on its own, that the current file is followed through a rename, what happens when it is
 * gone, and which files the watcher reports. Each test lays files out in a SubjectFixture and
 * builds a SubjectCollection on the fixture's AppState and scripted UI. It then calls
 * watchDataDirectory, whose first look already acts, and calls scanNow for each later look. A
 * state directory and `f.state.collection` are set before watching wherever bases, journals or
 * captures must be seen. Results are checked through file bytes, sorted listings, UI messages and
 * titles, and signal spies.
 */
#include "capture/takeback.h"
#include "subjectfixture.h"
#include "subjects/capturejournal.h"
#include "subjects/collection.h"
#include "subjects/conflictcopies.h"
#include "subjects/datadirectory.h"
#include "subjects/filelist.h"
#include "subjects/subjectoperations.h"
#include "subjects/syncrecords.h"
#include "subjects/textfiles.h"
#include "subjects/threewaymerge.h"

#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

// The collection of subject files as other programs change it: conflict copies of sync
// tools merged, the current file followed through a rename, the watcher's news.
class TestCollection : public QObject {
    Q_OBJECT

private slots:
    // Each `_data` slot fills the rows of the test slot of the same name, as QtTest's data-driven
    // tests do; the slots without one run once.
    void conflictCopyNames_data();
    void conflictCopyNames();
    void conflictCopiesAreNoSubjects();
    void mergeRules_data();
    void mergeRules();
    void mergeWithBase_data();
    void mergeWithBase();
    void journalRestoresLostCaptures_data();
    void journalRestoresLostCaptures();
    void threeWayMerge_data();
    void threeWayMerge();
    void renameFollowed_data();
    void renameFollowed();
    void onlyTheCurrentFileIsFollowed();
    void goneCurrentFileIsNotMadeAgain_data();
    void goneCurrentFileIsNotMadeAgain();
    void watcherSeesEveryKindOfWrite();
    void eachChangeNamed_data();
    void eachChangeNamed();
    void tooMuchNewsAtOnceLooksAtEverything();
    void folderMadeAgainIsWatchedAgain();
};

// Each row pairs a file name with the subject file it is a conflict copy of; an empty subject
// means the name is an ordinary subject file or no subject at all.
void TestCollection::conflictCopyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subject");
    QTest::newRow("Syncthing") << "NEWS.sync-conflict-20261214-032203-2F6QZKS.URL"
                               << "NEWS.URL";
    // The letter case of the copy's own subject part is kept in the answer: "news.url", not
    // "NEWS.URL".
    QTest::newRow("Syncthing, other letter case")
        << "news.SYNC-CONFLICT-20261214-032203-2f6qzks.url"
        << "news.url";
    QTest::newRow("Syncthing, a name with dots and blanks")
        << "My. Links.sync-conflict-20261214-032203-ABCDEFG.URL"
        << "My. Links.URL";
    QTest::newRow("Nextcloud/ownCloud") << "NEWS (conflicted copy 2026-12-14 032203).URL"
                                        << "NEWS.URL";
    QTest::newRow("Nextcloud, other letter case") << "News (Conflicted Copy 2026-12-14 032203).Url"
                                                  << "News.Url";
    QTest::newRow("Dropbox") << "NEWS (Anna's conflicted copy 2026-12-14).URL"
                             << "NEWS.URL";
    QTest::newRow("Dropbox, numbered") << "NEWS (Anna's conflicted copy 2026-12-14) (1).URL"
                                       << "NEWS.URL";
    // Both markers are stripped, so a copy of a copy still leads back to the first subject.
    QTest::newRow("a copy of a copy")
        << "NEWS.sync-conflict-20261214-032203-AAAAAAA.sync-conflict-20261214-040000-BBBBBBB.URL"
        << "NEWS.URL";
    QTest::newRow("a subject file") << "NEWS.URL"
                                    << "";
    // Without the stamp after the marker, the marker is just part of an ordinary subject's name.
    QTest::newRow("a subject named like one, without date") << "NEWS.sync-conflict.URL"
                                                            << "";
    QTest::newRow("a subject about conflicted copies") << "conflicted copy notes.URL"
                                                       << "";
    // Only the subject-file extension counts; the same marker on another extension is nothing.
    QTest::newRow("not a subject file") << "NEWS.sync-conflict-20261214-032203-2F6QZKS.txt"
                                        << "";
}

void TestCollection::conflictCopyNames()
{
    QFETCH(QString, name);
    QFETCH(QString, subject);
    // The two functions must agree: a name is a conflict copy exactly when a subject can be
    // derived from it.
    QCOMPARE(ConflictCopySubject(name), subject);
    QCOMPARE(IsConflictCopyName(name), !subject.isEmpty());
}

void TestCollection::conflictCopiesAreNoSubjects()
{
    SubjectFixture f;
    // Copies in either letter case are left out of the subject names, and no separate lower-case
    // "news" subject appears for the lower-case copy.
    f.lay({ "NEWS.URL=a", "NEWS.sync-conflict-20261214-032203-2F6QZKS.URL=b",
        "news (conflicted copy 2026-12-14 032203).url=c", "SPORT.URL=d" });
    QCOMPARE(ListSubjectNames(f.state.dataDirectory), QStringList({ "NEWS", "SPORT" }));
}

void TestCollection::mergeRules_data()
{
    QTest::addColumn<QStringList>("files"); // laid out before the look
    QTest::addColumn<QString>("subject"); // the subject's file afterwards
    QTest::addColumn<QByteArray>("merged"); // its bytes afterwards
    QTest::addColumn<QStringList>("dataAfter"); // the data directory afterwards
    QTest::addColumn<QStringList>("removedAfter"); // REMOVED afterwards
    QTest::addColumn<QString>("message");

    // One conflict-copy name is reused by most rows below, so their listings can refer to it.
    const QString sync = QStringLiteral("NEWS.sync-conflict-20261214-032203-2F6QZKS.URL");
    // Lines of the copy that the subject lacks are appended in the copy's order. The copy is moved
    // into REMOVED, and the message counts the lines added: two here.
    QTest::newRow("lines appended in their order")
        << QStringList({ "NEWS.URL=a,A\r\nb,B\r\n", sync + "=a,A\r\nc,C\r\nd,D\r\n" }) << "NEWS.URL"
        << QByteArray("a,A\r\nb,B\r\nc,C\r\nd,D\r\n") << QStringList({ "NEWS.URL", "REMOVED/" })
        << QStringList({ sync }) << "2 links from another computer were added to NEWS.";
    // Lines match after trimming: "  a,A" matches "a,A" and "b,B" matches " b,B ". The subject
    // keeps its own spacing, and the repeated c,C is added once, so one link is told.
    QTest::newRow("duplicates compared without blanks around them")
        << QStringList({ "NEWS.URL=a,A\r\n b,B \r\n", sync + "=  a,A\r\nb,B\r\nc,C\r\nc,C\r\n" })
        << "NEWS.URL" << QByteArray("a,A\r\n b,B \r\nc,C\r\n")
        << QStringList({ "NEWS.URL", "REMOVED/" }) << QStringList({ sync })
        << "1 link from another computer was added to NEWS.";
    // Empty and blank lines are dropped on both sides, the subject's trailing ones included, so
    // only c,C is added.
    QTest::newRow("trailing empty lines and blank lines")
        << QStringList({ "NEWS.URL=a,A\r\n\r\n  \r\n", sync + "=\r\nc,C\r\n   \r\n\r\n" })
        << "NEWS.URL" << QByteArray("a,A\r\nc,C\r\n") << QStringList({ "NEWS.URL", "REMOVED/" })
        << QStringList({ sync }) << "1 link from another computer was added to NEWS.";
    // With nothing to add, the subject keeps its exact bytes, LF endings included. The copy still
    // goes to REMOVED, and no message is shown.
    QTest::newRow("nothing new: subject untouched, copy retired quietly")
        << QStringList({ "NEWS.URL=a,A\nb,B\n", sync + "=b,B\r\n" }) << "NEWS.URL"
        << QByteArray("a,A\nb,B\n") << QStringList({ "NEWS.URL", "REMOVED/" })
        << QStringList({ sync }) << "";
    // Once a line is added, the whole subject is written back with CRLF line ends, even though it
    // held LF-only lines.
    QTest::newRow("LF-only subject")
        << QStringList({ "NEWS.URL=a,A\nb,B\n", sync + "=c,C\n" }) << "NEWS.URL"
        << QByteArray("a,A\r\nb,B\r\nc,C\r\n") << QStringList({ "NEWS.URL", "REMOVED/" })
        << QStringList({ sync }) << "1 link from another computer was added to NEWS.";
    // The mark at the start of both files must not make the copy's first line look new. The merged
    // file is written without that mark.
    QTest::newRow("byte-order marks on both: the first line is no new line")
        << QStringList({ QStringLiteral("NEWS.URL=\uFEFFa,A\r\n"),
               sync + QStringLiteral("=\uFEFFa,A\r\nc,C\r\n") })
        << "NEWS.URL" << QByteArray("a,A\r\nc,C\r\n") << QStringList({ "NEWS.URL", "REMOVED/" })
        << QStringList({ sync }) << "1 link from another computer was added to NEWS.";
    // A lower-case copy name still finds the upper-case subject file.
    QTest::newRow("copy named in small letters")
        << QStringList(
               { "NEWS.URL=a,A\r\n", "news (conflicted copy 2026-12-14 032203).url=c,C\r\n" })
        << "NEWS.URL" << QByteArray("a,A\r\nc,C\r\n") << QStringList({ "NEWS.URL", "REMOVED/" })
        << QStringList({ "news (conflicted copy 2026-12-14 032203).url" })
        << "1 link from another computer was added to NEWS.";
    // The subject's own spelling is kept both on disk and in the message ("news"), even though the
    // copy's name is upper case.
    QTest::newRow("Dropbox copy of a subject stored in small letters")
        << QStringList(
               { "news.url=a,A\r\n", "NEWS (Anna's conflicted copy 2026-12-14).URL=c,C\r\n" })
        << "news.url" << QByteArray("a,A\r\nc,C\r\n") << QStringList({ "REMOVED/", "news.url" })
        << QStringList({ "NEWS (Anna's conflicted copy 2026-12-14).URL" })
        << "1 link from another computer was added to news.";
    // REMOVED already holds a file under the copy's name. Afterwards it holds two entries: that
    // name, and the same name with "-2" before the extension.
    QTest::newRow("a removed copy of that name stays")
        << QStringList({ "NEWS.URL=a,A\r\n", sync + "=c,C\r\n", "REMOVED/" + sync + "=older" })
        << "NEWS.URL" << QByteArray("a,A\r\nc,C\r\n") << QStringList({ "NEWS.URL", "REMOVED/" })
        << QStringList({ sync.chopped(4) + "-2.URL", sync })
        << "1 link from another computer was added to NEWS.";
    // When the subject file is missing, the copy is renamed into its place with its content whole.
    // No REMOVED folder is made, and a message explains the rename.
    QTest::newRow("subject gone: the copy becomes it")
        << QStringList({ sync + "=c,C\r\n" }) << "NEWS.URL" << QByteArray("c,C\r\n")
        << QStringList({ "NEWS.URL" }) << QStringList()
        << QStringLiteral("\"%1\" is named like the second version of NEWS that a sync tool "
                          "keeps when two computers change a file at once, but there was no "
                          "subject NEWS. It is now the subject NEWS, with everything it held.")
               .arg(sync);
    // Worked size: 31990 bytes, plus the CRLF added to end the last line, plus "c,C,12" (6) and
    // its CRLF make exactly 32000 bytes, which is allowed. The next row's "c,C,123" would make
    // 32001.
    const QByteArray nearlyFull = QByteArray(31990, 'x') + "\r\n";
    QTest::newRow("32000 bytes exactly is merged")
        << QStringList(
               { "NEWS.URL=" + QString::fromLatin1(QByteArray(31990, 'x')), sync + "=c,C,12" })
        << "NEWS.URL" << nearlyFull + "c,C,12\r\n"
        << QStringList({ "NEWS.URL", "REMOVED/" }) << QStringList({ sync })
        << "1 link from another computer was added to NEWS.";
    // Over the limit nothing is written, so the subject keeps its 31990 bytes without a line end
    // added. The copy stays in the data directory, no REMOVED folder appears, and the message says
    // why.
    QTest::newRow("past 32000 bytes: not merged, copy stays")
        << QStringList(
               { "NEWS.URL=" + QString::fromLatin1(QByteArray(31990, 'x')), sync + "=c,C,123" })
        << "NEWS.URL" << QByteArray(31990, 'x') << QStringList({ "NEWS.URL", sync })
        << QStringList()
        << QStringLiteral(
               "Another computer saved a second version of NEWS as \"%1\". Its links were "
               "not added to NEWS: together they would be 32001 bytes long, more than "
               "the 32000 bytes a subject file may hold.\r\n\r\nThe second version stays "
               "in the data folder. Move some links from NEWS into another subject file; "
               "they are then added at once.")
               .arg(sync);
}

// Files are written here rather than through `lay`, because `lay` converts to Latin-1 and would
// lose the byte-order mark; here the text is written as UTF-8.
void TestCollection::mergeRules()
{
    QFETCH(QStringList, files);
    QFETCH(QString, subject);
    QFETCH(QByteArray, merged);
    QFETCH(QStringList, dataAfter);
    QFETCH(QStringList, removedAfter);
    QFETCH(QString, message);
    SubjectFixture f;
    for (const QString &file : files) {
        const QString name = file.section(QLatin1Char('='), 0, 0);
        // A "REMOVED/..." row needs its folder made first, or the write into it fails.
        if (name.contains(QLatin1Char('/')))
            QDir().mkpath(f.data(name.section(QLatin1Char('/'), 0, 0)));
        f.write(f.data(name), file.section(QLatin1Char('='), 1).toUtf8());
    }
    SubjectCollection collection(f.state, f.ui);
    // Watching starts with a look, so the merge is done before any scanNow; the checks below rely
    // on that.
    collection.watchDataDirectory();
    QCOMPARE(f.read(f.data(subject)), merged);
    QCOMPARE(f.entries(f.state.dataDirectory), dataAfter);
    QCOMPARE(f.entries(f.data("REMOVED")), removedAfter);
    // An empty message in the row means no message may be shown at all.
    QCOMPARE(f.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList(message));
    // Told once: looking again changes nothing and says nothing.
    collection.scanNow();
    QCOMPARE(f.read(f.data(subject)), merged);
    QCOMPARE(f.ui.messages.size(), message.isEmpty() ? 0 : 1);
}

// Conflict copies merged against the last version this computer received: removals and
// edits of one side stay, a real clash keeps both, own captures are not told as received.
void TestCollection::mergeWithBase_data()
{
    QTest::addColumn<QByteArray>("base"); // "-" for none
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QStringList>("copies"); // merged in this order, one look each
    QTest::addColumn<QStringList>("journal"); // "F:line" filed here, "T:line" taken back
    QTest::addColumn<QByteArray>("merged");
    QTest::addColumn<QStringList>("messages");

    // The base had x,X, and the copy removed it while the subject kept it. The removal wins, and
    // the subject's own b,B stays.
    QTest::newRow("removed on the copy's side stays removed")
        << QByteArray("a,A\r\nx,X\r\n") << QByteArray("a,A\r\nx,X\r\nb,B\r\n")
        << QStringList("a,A\r\n") << QStringList() << QByteArray("a,A\r\nb,B\r\n")
        << QStringList("1 link from another computer was added to NEWS.");
    // c,C is journaled as filed here, so bringing it in is not told as a link from another
    // computer: no message.
    QTest::newRow("removed on the subject's side stays removed")
        << QByteArray("a,A\r\nx,X\r\n") << QByteArray("a,A\r\n")
        << QStringList("a,A\r\nx,X\r\nc,C\r\n") << QStringList({ "F:c,C" })
        << QByteArray("a,A\r\nc,C\r\n") << QStringList();
    // Only the subject changed x,X, so the copy's unchanged x,X is not added beside x,Better.
    QTest::newRow("edited on one side: no old line beside the new")
        << QByteArray("a,A\r\nx,X\r\n") << QByteArray("a,A\r\nx,Better\r\n")
        << QStringList("a,A\r\nx,X\r\nc,C\r\n") << QStringList({ "F:c,C" })
        << QByteArray("a,A\r\nx,Better\r\nc,C\r\n")
        << QStringList("1 link from another computer was added to NEWS.");
    // Both sides changed x,X differently. The subject's version comes first and the copy's second,
    // and the message adds a sentence about the clash.
    QTest::newRow("a real clash keeps both and tells")
        << QByteArray("a,A\r\nx,X\r\n") << QByteArray("a,A\r\nx,Theirs\r\n")
        << QStringList("a,A\r\nx,Mine\r\n") << QStringList()
        << QByteArray("a,A\r\nx,Theirs\r\nx,Mine\r\n")
        << QStringList("2 links from another computer were added to NEWS. A line of NEWS was "
                       "changed differently on two computers: both versions are kept.");
    // t,T was filed and then taken back, per the journal. The copy lacks it, so the merge drops it
    // from the subject.
    QTest::newRow("a line taken back here is not brought back")
        << QByteArray("a,A\r\n") << QByteArray("a,A\r\nt,T\r\nb,B\r\n") << QStringList("a,A\r\n")
        << QStringList({ "F:t,T", "T:t,T" }) << QByteArray("a,A\r\nb,B\r\n")
        << QStringList("1 link from another computer was added to NEWS.");
    // Without a base, lines are only added. n,N is the computer's own filed capture, so nothing is
    // told.
    QTest::newRow("no base: lines added, own capture not told")
        << QByteArray("-") << QByteArray("a,A\r\nb,B\r\n") << QStringList("a,A\r\nn,N\r\n")
        << QStringList({ "F:n,N" }) << QByteArray("a,A\r\nb,B\r\nn,N\r\n") << QStringList();
    // Both sides end in an empty line. The merged file has no empty line, and its last line is the
    // copy's c,C.
    QTest::newRow("the empty line captures end in stays at the end")
        << QByteArray("a,A\r\n") << QByteArray("a,A\r\nb,B\r\n\r\n")
        << QStringList("a,A\r\nc,C\r\n\r\n") << QStringList() << QByteArray("a,A\r\nb,B\r\nc,C\r\n")
        << QStringList("2 links from another computer were added to NEWS.");
    // Two copies arrive one look apart. Each look tells only its own new line: b,B first, then
    // c,C. b,B is not told again when the second copy also holds it.
    QTest::newRow("three computers: each link told once")
        << QByteArray("a,A\r\n") << QByteArray("a,A\r\nn,N\r\n")
        << QStringList({ "a,A\r\nb,B\r\n", "a,A\r\nb,B\r\nc,C\r\n" }) << QStringList({ "F:n,N" })
        << QByteArray("a,A\r\nn,N\r\nb,B\r\nc,C\r\n")
        << QStringList({ "1 link from another computer was added to NEWS.",
               "1 link from another computer was added to NEWS." });
}

// The base and the journal are written into the state directory before the collection exists.
// setStateDirectory is called before watchDataDirectory so that the first look already uses them.
void TestCollection::mergeWithBase()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, subject);
    QFETCH(QStringList, copies);
    QFETCH(QStringList, journal);
    QFETCH(QByteArray, merged);
    QFETCH(QStringList, messages);
    SubjectFixture f;
    const QString state = f.tmp.path() + QStringLiteral("/state/");
    // A base is kept under the subject file's name; the "-" rows keep none.
    if (base != "-")
        SubjectBases(state, f.state.dataDirectory).keep("NEWS.URL", base);
    const CaptureJournal records(state);
    for (const QString &row : journal) {
        if (row.startsWith("F:"))
            records.filed(f.state.dataDirectory, "NEWS.URL", row.mid(2));
        else
            records.takenBack(f.state.dataDirectory, "NEWS.URL", row.mid(2));
    }
    f.write(f.data("NEWS.URL"), subject);
    SubjectCollection collection(f.state, f.ui);
    collection.setStateDirectory(state);
    collection.watchDataDirectory();
    int n = 0;
    for (const QString &copy : copies) {
        // The number goes into the copy's time stamp, so that each copy has a name of its own and
        // is seen as new.
        f.write(f.data(QStringLiteral("NEWS.sync-conflict-20261214-03220%1-2F6QZKS.URL").arg(n++)),
            copy.toUtf8());
        collection.scanNow();
    }
    QCOMPARE(f.read(f.data("NEWS.URL")), merged);
    // Every copy has left the data directory for REMOVED.
    QCOMPARE(f.entries(f.state.dataDirectory), QStringList({ "NEWS.URL", "REMOVED/" }));
    QCOMPARE(f.ui.messageTexts(), messages);
    // Nothing was made outside the data folder but the program's own records.
    for (const QString &entry : f.everything())
        QVERIFY2(entry.startsWith("DATA/") || entry.startsWith("state/"), qPrintable(entry));
}

void TestCollection::journalRestoresLostCaptures_data()
{
    QTest::addColumn<QString>("before"); // what happens before the copies come
    QTest::addColumn<QByteArray>("received"); // NEWS as another computer leaves it, "-": none
    QTest::addColumn<QByteArray>("copy"); // a conflict copy of NEWS beside it, "-": none
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("messages");

    // n,N was filed here into "a,A": another computer's version and a copy that replaced
    // ours both lack it.
    QTest::newRow("lost in a merge: filed again, told once")
        << "" << QByteArray("a,A\r\nb,B\r\n") << QByteArray("a,A\r\nc,C\r\n")
        << QByteArray("a,A\r\nb,B\r\nc,C\r\nn,N\r\n")
        << QStringList("1 link from another computer was added to NEWS.\r\n\r\n"
                       "1 link filed on this computer was restored to NEWS.");
    QTest::newRow("taken back: stays away")
        << "take back" << QByteArray("a,A\r\nb,B\r\n") << QByteArray("a,A\r\n")
        << QByteArray("a,A\r\nb,B\r\n") << QStringList();
    QTest::newRow("removed here in the viewer: stays away")
        << "remove here" << QByteArray("a,A\r\nb,B\r\n") << QByteArray("a,A\r\n")
        << QByteArray("a,A\r\nb,B\r\n") << QStringList();
    QTest::newRow("removed on another computer without a clash: stays away")
        << "" << QByteArray("a,A\r\nb,B\r\n") << QByteArray("-") << QByteArray("a,A\r\nb,B\r\n")
        << QStringList();
    QTest::newRow("subject removed elsewhere: not made again")
        << "" << QByteArray("-") << QByteArray("-") << QByteArray("<missing>") << QStringList();
}

// The collection is hung on the state so that the capture functions can reach it. It must watch
// before the capture, so that the journaled capture is tied to a file already being looked at.
void TestCollection::journalRestoresLostCaptures()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, copy);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, messages);
    SubjectFixture f;
    const QString state = f.tmp.path() + QStringLiteral("/state/");
    f.lay({ "NEWS.URL=a,A\r\n" });
    SubjectCollection collection(f.state, f.ui);
    collection.setStateDirectory(state);
    f.state.collection = &collection;
    collection.watchDataDirectory();
    // Filed as a capture files it: through the writer, then journaled.
    WriteTextFileOrThrow(f.data("NEWS.URL"), "a,A\r\nn,N", SubjectFileEncoding);
    collection.captureFiled(f.data("NEWS.URL"), "n,N");
    collection.scanNow();
    // Taking back is journaled through captureTakenBack, while "remove here" only rewrites the
    // file and looks. The test expects neither to bring n,N back later.
    if (before == "take back") {
        WriteTextFileOrThrow(f.data("NEWS.URL"), "a,A", SubjectFileEncoding);
        collection.captureTakenBack(f.data("NEWS.URL"), "n,N");
        collection.scanNow();
    } else if (before == "remove here") {
        WriteTextFileOrThrow(f.data("NEWS.URL"), "a,A", SubjectFileEncoding);
        collection.scanNow();
    }

    // The subject is removed first, and another computer's version is then renamed into place from
    // a temporary name, as a sync tool replaces a file.
    QVERIFY(QFile::remove(f.data("NEWS.URL")));
    if (received != "-") {
        f.write(f.data(".part"), received);
        QVERIFY(QFile::rename(f.data(".part"), f.data("NEWS.URL")));
    }
    if (copy != "-")
        f.write(f.data("NEWS.sync-conflict-20261214-032203-2F6QZKS.URL"), copy);
    // A second look must change nothing: messages are compared after both, so a capture restored
    // or told twice would show here.
    collection.scanNow();
    collection.scanNow();
    QCOMPARE(f.read(f.data("NEWS.URL")), after);
    QCOMPARE(f.ui.messageTexts(), messages);
}

// The rows give a base, the disk's version ("theirs") and the viewer's version ("mine"). The
// expected texts have no final line end.
void TestCollection::threeWayMerge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("merged"); // mine kept where they clash
    QTest::addColumn<int>("clashes");
    QTest::addColumn<QString>("theirsKept"); // theirs kept where they clash

    QTest::newRow("added on disk, edited in the viewer")
        << "a,A\r\nb,B\r\n"
        << "a,A\r\nb,B\r\nc,C\r\n"
        << "a,A\r\nb,Better\r\n"
        << "a,A\r\nb,Better\r\nc,C" << 0 << "a,A\r\nb,Better\r\nc,C";
    QTest::newRow("first line edited, one added on disk")
        << "a,A\r\nb,B\r\n"
        << "a,A\r\nb,B\r\nr,R\r\n"
        << "ca,A\r\nb,B\r\n"
        << "ca,A\r\nb,B\r\nr,R" << 0 << "ca,A\r\nb,B\r\nr,R";
    // Both sides added at the end: the disk's line comes before the viewer's.
    QTest::newRow("both added at the end: both kept")
        << "a,A\r\n"
        << "a,A\r\nc,C\r\n"
        << "a,A\r\nd,D"
        << "a,A\r\nc,C\r\nd,D" << 0 << "a,A\r\nc,C\r\nd,D";
    // A removal on one side and an edit of another line on the other are both applied, with no
    // clash.
    QTest::newRow("removed on disk, another edited in the viewer")
        << "a,A\r\nb,B\r\nc,C\r\n"
        << "a,A\r\nc,C\r\n"
        << "a,A\r\nb,B\r\nc,See\r\n"
        << "a,A\r\nc,See" << 0 << "a,A\r\nc,See";
    QTest::newRow("the same change on both sides") << "a,A\r\nb,B\r\n"
                                                   << "a,A\r\nb,X\r\n"
                                                   << "a,A\r\nb,X\r\n"
                                                   << "a,A\r\nb,X" << 0 << "a,A\r\nb,X";
    QTest::newRow("the same line changed both ways")
        << "a,A\r\nb,B\r\nc,C\r\n"
        << "a,A\r\nb,Theirs\r\nc,C\r\nd,D\r\n"
        << "a,A\r\nb,Mine\r\nc,C\r\n"
        << "a,A\r\nb,Mine\r\nc,C\r\nd,D" << 1 << "a,A\r\nb,Theirs\r\nc,C\r\nd,D";
    // One side changed the line and the other removed it, which is a clash. Keeping mine keeps the
    // removal, and keeping theirs keeps "b,Theirs".
    QTest::newRow("changed on disk, removed in the viewer") << "a,A\r\nb,B\r\n"
                                                            << "a,A\r\nb,Theirs\r\n"
                                                            << "a,A\r\n"
                                                            << "a,A" << 1 << "a,A\r\nb,Theirs";
    // A line both sides hold is kept whichever side wins the clash.
    QTest::newRow("moved in the viewer, the lines around it removed on disk")
        << "g,G\r\na1,A1\r\na2,A2\r\n"
        << "g,G\r\n"
        << "a1,A1\r\ng,G\r\n"
        << "a1,A1\r\ng,G" << 1 << "g,G";
    // With a line repeated in the base, each side removed a different copy of it. The result holds
    // one l,L in the disk's order, and there is no clash.
    QTest::newRow("each side removed another copy of a repeated line")
        << "l,L\r\nx,X\r\nl,L\r\n"
        << "l,L\r\nx,X\r\n"
        << "x,X\r\nl,L\r\n"
        << "l,L\r\nx,X" << 0 << "l,L\r\nx,X";
    // When the disk equals the base, the viewer's text is taken whole.
    QTest::newRow("nothing changed on disk") << "a,A\r\n"
                                             << "a,A\r\n"
                                             << "x,X\r\n"
                                             << "x,X" << 0 << "x,X";
}

void TestCollection::threeWayMerge()
{
    QFETCH(QString, base);
    QFETCH(QString, theirs);
    QFETCH(QString, mine);
    QFETCH(QString, merged);
    QFETCH(int, clashes);
    QFETCH(QString, theirsKept);
    // The merge works on whole texts here; the clash count and both resolutions are checked from
    // one result.
    const ThreeWayMerge merge = MergeThreeWayText(base, theirs, mine);
    QCOMPARE(merge.clashes.size(), clashes);
    QCOMPARE(JoinLines(merge.resolved(true)), merged);
    QCOMPARE(JoinLines(merge.resolved(false)), theirsKept);
}

void TestCollection::renameFollowed_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QByteArray>("newContent");
    QTest::addColumn<QString>("current"); // CurrentFileName's file afterwards
    QTest::addColumn<QStringList>("titles");

    // The file is renamed to "WORLD.url" with its content kept. The expected current name ends in
    // ".URL", and the window title becomes "WORLD".
    QTest::newRow("renamed") << "WORLD.url" << QByteArray("a,A\r\n") << "WORLD.URL"
                             << QStringList({ "WORLD" });
    // A different file with other lines is not taken as a rename. The current name stays on the
    // missing NEWS.URL, and nothing is signalled.
    QTest::newRow("removed, another file made")
        << "WORLD.URL" << QByteArray("b,B\r\n") << "NEWS.URL" << QStringList();
    // A rename to a conflict copy's name is not followed.
    QTest::newRow("renamed into a conflict copy's name")
        << "NEWS.sync-conflict-20261214-032203-2F6QZKS.URL" << QByteArray("a,A\r\n") << "NEWS.URL"
        << QStringList();
}

// The current file is set before the collection is built, so that the first look records
// NEWS.URL's content to match later names against.
void TestCollection::renameFollowed()
{
    QFETCH(QString, newName);
    QFETCH(QByteArray, newContent);
    QFETCH(QString, current);
    QFETCH(QStringList, titles);
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n", "SPORT.URL=s,S\r\n" });
    f.state.currentFileName = SubjectFilePath(f.state, "NEWS");
    SubjectCollection collection(f.state, f.ui);
    collection.watchDataDirectory();
    QSignalSpy renamed(&collection, &SubjectCollection::currentFileRenamed);
    QVERIFY(QFile::remove(f.data("NEWS.URL")));
    f.write(f.data(newName), newContent);
    collection.scanNow();
    QCOMPARE(f.state.currentFileName, f.data(current));
    QCOMPARE(f.ui.titles, titles);
    // One currentFileRenamed signal is expected for each title change.
    QCOMPARE(renamed.size(), titles.size());
}

void TestCollection::onlyTheCurrentFileIsFollowed()
{
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n", "SPORT.URL=s,S\r\n" });
    SubjectCollection collection(f.state, f.ui);
    f.state.collection = &collection;
    // The current file is chosen before watching starts, so that the first look knows NEWS as
    // current.
    UseSubjectFile(f.state, f.ui, "NEWS");
    collection.watchDataDirectory();
    QSignalSpy renamed(&collection, &SubjectCollection::currentFileRenamed);

    // Another file chosen after the last look: a rename of the one left is no concern.
    UseSubjectFile(f.state, f.ui, "SPORT");
    // Titles are cleared so that only what the next look sets is compared.
    f.ui.titles.clear();
    QVERIFY(QFile::rename(f.data("NEWS.URL"), f.data("WORLD.URL")));
    collection.scanNow();
    QCOMPARE(f.state.currentFileName, f.data("SPORT.URL"));
    QCOMPARE(f.ui.titles, QStringList());
    QCOMPARE(renamed.size(), 0);

    // Chosen and renamed between two looks: followed all the same.
    UseSubjectFile(f.state, f.ui, "WORLD");
    f.ui.titles.clear();
    QVERIFY(QFile::rename(f.data("WORLD.URL"), f.data("GLOBE.URL")));
    collection.scanNow();
    QCOMPARE(f.state.currentFileName, f.data("GLOBE.URL"));
    QCOMPARE(f.ui.titles, QStringList("GLOBE"));
    QCOMPARE(renamed.size(), 1);
    // The signal's second argument is the new path.
    QCOMPARE(renamed.at(0).at(1).toString(), f.data("GLOBE.URL"));

    // The program's own change of the current file is what is followed next.
    f.write(f.data("GLOBE.URL"), "a,A\r\nb,B\r\n");
    collection.scanNow();
    // After the look has seen the new content, a rename that keeps that content is still
    // recognised.
    QVERIFY(QFile::rename(f.data("GLOBE.URL"), f.data("EARTH.URL")));
    collection.scanNow();
    QCOMPARE(f.state.currentFileName, f.data("EARTH.URL"));
}

void TestCollection::goneCurrentFileIsNotMadeAgain_data()
{
    QTest::addColumn<bool>("lookFirst"); // the collection looks before anything reads it
    QTest::addColumn<QString>("elsewhere"); // what another program leaves instead
    QTest::newRow("removed, seen") << true << "";
    QTest::newRow("removed, read before the next look") << false << "";
    QTest::newRow("renamed with other lines, seen") << true << "WORLD.URL";
    QTest::newRow("renamed with other lines, read before the next look") << false << "WORLD.URL";
}

void TestCollection::goneCurrentFileIsNotMadeAgain()
{
    QFETCH(bool, lookFirst);
    QFETCH(QString, elsewhere);
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n", "SPORT.URL=s,S\r\n" });
    SubjectCollection collection(f.state, f.ui);
    f.state.collection = &collection;
    UseSubjectFile(f.state, f.ui, "NEWS");
    collection.watchDataDirectory();
    // A last capture into NEWS.URL is set up, so that there is something for the take-back attempt
    // below.
    f.state.lastCapture = { f.data("NEWS.URL"), "a,A", "a", "A" };
    QSignalSpy gone(&collection, &SubjectCollection::currentFileGone);

    QVERIFY(QFile::remove(f.data("NEWS.URL")));
    // The new file holds a line more than NEWS did, so it is not taken as NEWS renamed.
    if (!elsewhere.isEmpty())
        f.write(f.data(elsewhere), "a,A\r\nb,B\r\n");
    f.ui.titles.clear();
    // With lookFirst, the collection notices the loss before anything reads the file, and signals
    // currentFileGone once. Otherwise reading comes first.
    if (lookFirst) {
        collection.scanNow();
        QCOMPARE(gone.size(), 1);
    }
    // Reading it, as a capture or the viewer does, and taking back the capture into it.
    LoadCurrentFile(f.state, f.ui);
    // Taking back into a missing file fails and returns false.
    QVERIFY(!TakeBackLastCapture(f.state, f.ui));
    collection.scanNow();

    // Neither the read nor the failed take-back may recreate the file.
    QVERIFY(!QFile::exists(f.data("NEWS.URL")));
    // Still the current file, so that no other subject is chosen for the user.
    QCOMPARE(f.state.currentFileName, f.data("NEWS.URL"));
    QCOMPARE(f.state.currentFileText, QString());
    QCOMPARE(f.ui.titles.constLast(), QStringLiteral("[NEWS is gone]"));
    QCOMPARE(f.ui.messageTexts(),
        QStringList("NEWS is no longer in the data folder: another program removed or "
                    "renamed it, so there is nothing to take back."));
    // Taking back is refused from then on as well.
    QVERIFY(!CanTakeBackCapture(f.state));

    // Choosing a subject that is there ends it.
    UseSubjectFile(f.state, f.ui, "SPORT");
    QCOMPARE(f.ui.titles.constLast(), QStringLiteral("SPORT"));
    // Choosing another subject clears the gone file as well as the title.
    QCOMPARE(collection.goneFile(), QString());
}

void TestCollection::watcherSeesEveryKindOfWrite()
{
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n" });
    SubjectCollection collection(f.state, f.ui);
    // No scanNow is used in this test: everything below reaches the collection through its
    // watcher, so each check waits on the event loop with wait or QTRY.
    collection.setDelay(50);
    collection.watchDataDirectory();
    QSignalSpy subjects(&collection, &SubjectCollection::subjectsChanged);
    QSignalSpy files(&collection, &SubjectCollection::filesChanged);

    // A new file.
    f.write(f.data("SPORT.URL"), "s,S\r\n");
    QVERIFY(subjects.wait(WaitLimitMs));
    // Appended to in place.
    files.clear();
    {
        // Appending writes into the same file, without replacing it, and must still be reported.
        QFile file(f.data("NEWS.URL"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("b,B\r\n");
    }
    QTRY_VERIFY(!files.isEmpty());
    QCOMPARE(files.constLast().at(0).toStringList(), QStringList(f.data("NEWS.URL")));
    // Replaced by rename, twice: the second must be seen too.
    for (const QByteArray &content : { QByteArray("c,C\r\n"), QByteArray("d,D\r\n") }) {
        files.clear();
        f.write(f.data(".tmp"), content);
        QVERIFY(QFile::rename(f.data(".tmp"), f.data("NEWS.URL.part")));
        // POSIX rename is used because QFile::rename refuses to overwrite an existing file, and
        // this step must replace NEWS.URL in one move.
        QVERIFY(::rename(QFile::encodeName(f.data("NEWS.URL.part")).constData(),
                    QFile::encodeName(f.data("NEWS.URL")).constData())
            == 0);
        QTRY_VERIFY(!files.isEmpty());
        QVERIFY(files.constLast().at(0).toStringList().contains(f.data("NEWS.URL")));
    }
    // A conflict copy arriving is merged as soon as it is seen.
    f.write(f.data("NEWS.sync-conflict-20261214-032203-2F6QZKS.URL"), "e,E\r\n");
    // The copy is merged by the watcher alone: its line is appended after the last replacement's
    // d,D.
    QTRY_COMPARE(f.read(f.data("NEWS.URL")), QByteArray("d,D\r\ne,E\r\n"));
    QCOMPARE(f.ui.messageTexts(), QStringList("1 link from another computer was added to NEWS."));
    // Removed.
    subjects.clear();
    QVERIFY(QFile::remove(f.data("SPORT.URL")));
    QVERIFY(subjects.wait(WaitLimitMs));
    QCOMPARE(ListSubjectNames(f.state.dataDirectory), QStringList("NEWS"));
}

void TestCollection::eachChangeNamed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("paths"); // told as changed, in the data directory
    QTest::addColumn<bool>("subjects"); // the subject names changed
    QTest::newRow("times set, size kept") << "touch" << QStringList("SPORT.URL") << false;
    QTest::newRow("a new file, small letters") << "new" << QStringList("world.url") << true;
    // A rename reports the new name first and the old one second, and the order is compared.
    QTest::newRow("renamed") << "rename" << QStringList({ "WORLD.URL", "NEWS.URL" }) << true;
    QTest::newRow("replaced by a folder") << "folder" << QStringList("NEWS.URL") << true;
    QTest::newRow("a folder named like a subject file") << "mkdir" << QStringList() << false;
    // A link to a subject file counts as a subject file; a dangling link does not.
    QTest::newRow("a link to a subject file") << "link" << QStringList("LINK.URL") << true;
    QTest::newRow("a link to nothing") << "dangling" << QStringList() << false;
    QTest::newRow("another kind of file") << "txt" << QStringList() << false;
    // Files inside a folder of the data directory, REMOVED here, are not reported.
    QTest::newRow("a file in a folder inside") << "inside" << QStringList() << false;
}

// Each kind of change, looked at at once: exactly the files it touched are told, and the
// subject names only when they changed.
void TestCollection::eachChangeNamed()
{
    QFETCH(QString, change);
    QFETCH(QStringList, paths);
    QFETCH(bool, subjects);
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n", "SPORT.URL=s,S\r\n", "REMOVED/" });
    SubjectCollection collection(f.state, f.ui);
    collection.watchDataDirectory();
    QSignalSpy subjectsSpy(&collection, &SubjectCollection::subjectsChanged);
    QSignalSpy filesSpy(&collection, &SubjectCollection::filesChanged);
    const QByteArray sport = QFile::encodeName(f.data("SPORT.URL"));
    if (change == "touch") {
        // Only the modification time is set (the access time is left as it is), so the size and
        // content stay the same.
        const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
        QCOMPARE(utimensat(AT_FDCWD, sport.constData(), times, 0), 0);
    } else if (change == "new") {
        f.write(f.data("world.url"), "w,W\r\n");
    } else if (change == "rename") {
        QVERIFY(QFile::rename(f.data("NEWS.URL"), f.data("WORLD.URL")));
    } else if (change == "folder") {
        QVERIFY(QFile::remove(f.data("NEWS.URL")));
        QVERIFY(QDir().mkdir(f.data("NEWS.URL")));
    } else if (change == "mkdir") {
        QVERIFY(QDir().mkdir(f.data("FOLDER.URL")));
    } else if (change == "link") {
        QVERIFY(QFile::link(f.data("NEWS.URL"), f.data("LINK.URL")));
    } else if (change == "dangling") {
        QVERIFY(QFile::link(f.data("GONE.URL"), f.data("LINK.URL")));
    } else if (change == "txt") {
        f.write(f.data("notes.txt"), "n\r\n");
    } else if (change == "inside") {
        f.write(f.data("REMOVED/OLD.URL"), "o,O\r\n");
    }
    collection.scanNow();
    QStringList told;
    // Paths from every filesChanged signal are joined together, so the check holds even if one
    // change is reported across several signals.
    for (const QList<QVariant> &signal : std::as_const(filesSpy))
        told += signal.at(0).toStringList();
    QStringList expected;
    for (const QString &name : std::as_const(paths))
        expected.append(f.data(name));
    QCOMPARE(told, expected);
    // Subject names change only for new, renamed, replaced or linked subject files, and then
    // exactly one signal is expected.
    QCOMPARE(subjectsSpy.size(), subjects ? 1 : 0);
}

// When more news comes at once than the system keeps for the program, what was lost
// cannot be told apart: every file is looked at, and a file that came last is seen.
void TestCollection::tooMuchNewsAtOnceLooksAtEverything()
{
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n", "SPORT.URL=s,S\r\n" });
    SubjectCollection collection(f.state, f.ui);
    collection.watchDataDirectory();
    QSignalSpy subjects(&collection, &SubjectCollection::subjectsChanged);
    // The system's limit on queued file events is read, so that the loop below can exceed it; the
    // test depends on Linux's /proc.
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    QVERIFY(limit.open(QIODevice::ReadOnly));
    const int queued = limit.readAll().trimmed().toInt();
    QVERIFY(queued > 0);
    // News of two files in turn, none merged with the one before it, more than are kept.
    const QByteArray names[2]
        = { QFile::encodeName(f.data("NEWS.URL")), QFile::encodeName(f.data("SPORT.URL")) };
    // The loop runs queued + 1 times, and each pass gives a different file and time, so more
    // events are raised than the queue holds.
    for (int i = 0; i <= queued; ++i) {
        const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000 + i, 0 } };
        QCOMPARE(utimensat(AT_FDCWD, names[i % 2].constData(), times, 0), 0);
    }
    // LAST.URL is written after the overflow, so only a look at every file can find it.
    f.write(f.data("LAST.URL"), "l,L\r\n");
    collection.scanNow();
    // However many events were lost, the overflow yields a single subjectsChanged.
    QCOMPARE(subjects.size(), 1);
    QCOMPARE(ListSubjectNames(f.state.dataDirectory), QStringList({ "LAST", "NEWS", "SPORT" }));
    // Watched as before from then on.
    f.write(f.data("NEXT.URL"), "n,N\r\n");
    // A file written afterwards is seen by the watcher alone, which shows that watching resumed
    // after the overflow.
    QTRY_COMPARE_WITH_TIMEOUT(subjects.size(), 2, 30000);
}

// The data directory removed (by a sync tool, say) and made again: once looked at, it is
// watched again.
void TestCollection::folderMadeAgainIsWatchedAgain()
{
    SubjectFixture f;
    f.lay({ "NEWS.URL=a,A\r\n" });
    SubjectCollection collection(f.state, f.ui);
    collection.setDelay(50);
    collection.watchDataDirectory();
    QSignalSpy subjects(&collection, &SubjectCollection::subjectsChanged);
    QVERIFY(QFile::remove(f.data("NEWS.URL")));
    // The data directory is emptied and removed; the watcher alone must report the loss of NEWS.
    QVERIFY(QDir().rmdir(f.state.dataDirectory));
    QTRY_COMPARE_WITH_TIMEOUT(subjects.size(), 1, 30000);
    QVERIFY(QDir().mkdir(f.state.dataDirectory));
    // A look after the directory is made again must start watching it once more; the new SPORT.URL
    // is then reported by the watcher.
    collection.scanNow();
    f.write(f.data("SPORT.URL"), "s,S\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(subjects.size(), 2, 30000);
    QCOMPARE(ListSubjectNames(f.state.dataDirectory), QStringList("SPORT"));
}

// The tests run with a plain application object and no windows; the watcher still gets an event
// loop through the QTRY waits and signal spies.
QTEST_GUILESS_MAIN(TestCollection)
#include "tst_collection.moc"
