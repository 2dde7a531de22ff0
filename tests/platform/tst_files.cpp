/*
 * Exercises the Files functions against a real temporary folder, checking contents, permissions,
 * leftover names and the ErrorNumber that each failure throws. init gives every test and data row
 * its own empty QTemporaryDir, and writeRaw lays files into it. ErrorOf turns a thrown VorrelError
 * into its number, so the outcome of any call can be compared directly. Several tests rely on
 * POSIX calls (umask, stat, mkfifo, utimensat, symlinks) and on Linux paths such as /proc/self/fd
 * and /dev/shm. ScopedWriteCalls swaps in hooks for the low-level write and sync calls, so that
 * sync order and a failing mode change can be observed.
 */
#include "platform/errors.h"
#include "platform/files.h"
#include "tst_platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the operation and returns the number of the VorrelError it throws, or 0 when it returns
// normally. Other exceptions are not caught here, so they fail the test. This is why data rows use
// 0 to mean no error.
int ErrorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const VorrelError &e) {
        return e.number();
    }
    return 0;
}

// Reads the whole file, or returns the marker "<missing>" when the file cannot be opened, so a
// missing file never compares equal to an empty one.
QByteArray Content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

void TestFiles::init()
{
    // Qt Test calls init before each test function and each data row, so every case starts in an
    // empty folder. Replacing the pointer destroys the previous QTemporaryDir, which removes its
    // folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// WriteOnly truncates, so an existing file ends up holding exactly these bytes.
void TestFiles::writeRaw(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestFiles::findEntryIgnoresCase_data()
{
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << QStringList{ "NEWS.URL" } << "NEWS.URL"
                           << "NEWS.URL";
    QTest::newRow("stored in lower case") << QStringList{ "news.url" } << "NEWS.URL"
                                          << "news.url";
    // With two case variants on disk, the exact spelling is returned rather than whichever one the
    // listing happens to give first.
    QTest::newRow("exact wins over another case")
        << QStringList{ "news.url", "NEWS.URL" } << "NEWS.URL"
        << "NEWS.URL";
    // An empty string stands for no matching entry.
    QTest::newRow("missing") << QStringList{ "other.url" } << "NEWS.URL"
                             << "";
    // Writing data/x creates a folder named data, and that folder matches the asked name just as a
    // file would.
    QTest::newRow("a folder is an entry too") << QStringList{ "data/x" } << "DATA"
                                              << "data";
    // The mapping SubjectFilePath applies, one UTF-16 unit at a time, on both sides.
    QTest::newRow("dotless i") << QStringList{ QString::fromUtf8("ırmak.url") } << "IRMAK.URL"
                               << QString::fromUtf8("ırmak.url");
    // İ stays itself under the mapping, so plain ISTANBUL.URL finds nothing while İSTANBUL.URL in
    // the next row does.
    QTest::newRow("dotted capital I stays itself")
        << QStringList{ QString::fromUtf8("İstanbul.url") } << "ISTANBUL.URL"
        << "";
    QTest::newRow("dotted capital I found as written")
        << QStringList{ QString::fromUtf8("İstanbul.url") } << QString::fromUtf8("İSTANBUL.URL")
        << QString::fromUtf8("İstanbul.url");
    QTest::newRow("sharp s stays one letter")
        << QStringList{ QString::fromUtf8("straße.url") } << QString::fromUtf8("STRAßE.URL")
        << QString::fromUtf8("straße.url");
    // ß is one unit and SS is two, so a comparison made unit by unit cannot match them.
    QTest::newRow("sharp s is not SS")
        << QStringList{ QString::fromUtf8("straße.url") } << "STRASSE.URL"
        << "";
    // Both ς here and σ in the next row match Σ for the same asked name.
    QTest::newRow("final sigma") << QStringList{ QString::fromUtf8("λόγος.url") }
                                 << QString::fromUtf8("ΛΌΓΟΣ.URL")
                                 << QString::fromUtf8("λόγος.url");
    QTest::newRow("sigma") << QStringList{ QString::fromUtf8("λόγοσ.url") }
                           << QString::fromUtf8("ΛΌΓΟΣ.URL") << QString::fromUtf8("λόγοσ.url");
    QTest::newRow("ligature fi") << QStringList{ QString::fromUtf8("ﬁsh.url") }
                                 << QString::fromUtf8("ﬁSH.URL") << QString::fromUtf8("ﬁsh.url");
    // The ligature ﬁ is a single unit and matches only itself, never F followed by I.
    QTest::newRow("ligature is not FI") << QStringList{ QString::fromUtf8("ﬁsh.url") } << "FISH.URL"
                                        << "";
}

void TestFiles::findEntryIgnoresCase()
{
    QFETCH(QStringList, onDisk);
    QFETCH(QString, asked);
    QFETCH(QString, found);
    for (const QString &name : onDisk) {
        // mkpath on each name's folder creates the directories that names like data/x need before
        // the file can be written.
        QVERIFY(QFileInfo(path(name)).dir().mkpath(QStringLiteral(".")));
        writeRaw(name, "x");
    }
    QCOMPARE(Files::FindEntry(m_dir->path(), asked), found);
}

void TestFiles::matchingEntriesFindsEveryCase()
{
    writeRaw("news.url", "a");
    writeRaw("NEWS.URL", "b");
    writeRaw("News.url", "c");
    writeRaw("sport.url", "d");
    // On a case-sensitive file system the three spellings are separate files. All of them are
    // returned, in no set order, which is why the list is sorted.
    QStringList matches = Files::MatchingEntries(m_dir->path(), QStringLiteral("NeWs.UrL"));
    matches.sort();
    QCOMPARE(matches, (QStringList{ "NEWS.URL", "News.url", "news.url" }));
    // A folder that does not exist gives an empty list, not an error.
    QCOMPARE(Files::MatchingEntries(path("missing"), QStringLiteral("x")), QStringList());
}

void TestFiles::checkFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("plain") << "NEWS" << 0;
    // Blanks, a star and an inner double dot are accepted. In these rows only an empty name, a
    // slash and NUL are refused, each with 52.
    QTest::newRow("blanks and star") << " a*b " << 0;
    QTest::newRow("dots only inside") << "a..b" << 0;
    QTest::newRow("empty") << "" << 52;
    QTest::newRow("separator") << "../etc/passwd" << 52;
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << 52;
}

void TestFiles::checkFileName()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QCOMPARE(ErrorOf([&] { Files::CheckFileName(name); }), error);
}

void TestFiles::createDirectoryThatExists()
{
    QVERIFY(QDir().mkdir(path("data")));
    // A folder that already exists is an error, not a no-op.
    QCOMPARE(
        ErrorOf([&] { Files::CreateDirectory(path("data")); }), ErrorNumber::PathFileAccessError);
    // Missing parent folders are not created; the call fails with PathNotFound.
    QCOMPARE(ErrorOf([&] { Files::CreateDirectory(path("missing/REMOVED")); }),
        ErrorNumber::PathNotFound);
    QCOMPARE(ErrorOf([&] { Files::CreateDirectory(path("REMOVED")); }), 0);
    QVERIFY(QFileInfo(path("REMOVED")).isDir());
}

void TestFiles::openForAppendCreatesAndRefuses()
{
    // A missing file is created, and it starts empty.
    QCOMPARE(ErrorOf([&] { Files::OpenForAppend(path("new.url")); }), 0);
    QCOMPARE(Content(path("new.url")), QByteArray());
    writeRaw("keep.url", "abc");
    // An existing file keeps its bytes, because opening it for append does not truncate it.
    QCOMPARE(ErrorOf([&] { Files::OpenForAppend(path("keep.url")); }), 0);
    QCOMPARE(Content(path("keep.url")), QByteArray("abc"));
    QVERIFY(QFile::setPermissions(path("keep.url"), QFileDevice::ReadOwner));
    QCOMPARE(
        ErrorOf([&] { Files::OpenForAppend(path("keep.url")); }), ErrorNumber::PermissionDenied);
    QCOMPARE(
        ErrorOf([&] { Files::OpenForAppend(path("nowhere/x.url")); }), ErrorNumber::PathNotFound);
}

void TestFiles::safeWriteReplacesContent()
{
    writeRaw("news.url", "old content that is longer");
    // The new content is shorter than the old, so any stale tail bytes would show up in the
    // comparison.
    Files::WriteFileSafely(path("news.url"), "new");
    QCOMPARE(Content(path("news.url")), QByteArray("new"));
    // Nothing but the one file is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{ "news.url" });
}

void TestFiles::safeWriteRefusesReadOnlyFile()
{
    writeRaw("ro.url", "precious");
    QVERIFY(QFile::setPermissions(path("ro.url"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QCOMPARE(ErrorOf([&] { Files::WriteFileSafely(path("ro.url"), "lost?"); }),
        ErrorNumber::PermissionDenied);
    // The refusal must leave both the content and the mode bits as they were.
    QCOMPARE(Content(path("ro.url")), QByteArray("precious"));
    // Owner, group and other bits only: the "user" bits say what the test's own user may do.
    QCOMPARE(QFileInfo(path("ro.url")).permissions() & 0x7077,
        QFileDevice::ReadOwner | QFileDevice::ReadGroup);
}

void TestFiles::safeWriteKeepsPermissionsAndFollowsLinks()
{
    writeRaw("target.url", "old");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path("target.url"), mode));
    // link.url points at target.url, and the write goes through the link's name.
    QVERIFY(QFile::link(path("target.url"), path("link.url")));
    Files::WriteFileSafely(path("link.url"), "new");
    // The link must stay a link; the new content lands in the target, which keeps its 0640 mode.
    QVERIFY(QFileInfo(path("link.url")).isSymLink());
    QCOMPARE(Content(path("target.url")), QByteArray("new"));
    // WriteGroup and ReadOther are in the mask as well, so any bit the write added would fail the
    // comparison.
    QCOMPARE(QFileInfo(path("target.url")).permissions()
            & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::WriteGroup | QFileDevice::ReadOther),
        mode);
}

void TestFiles::safeWriteNewFileModeFollowsUmask()
{
    // A new file gets what the system gives any new file: 0666 less the umask.
    const mode_t previous = ::umask(027);
    // umask applies to the whole process, so it is restored right after the one call that must see
    // 027.
    Files::WriteFileSafely(path("new.url"), "x");
    ::umask(previous);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path("new.url")).constData(), &st), 0);
    // 0666 with the 027 bits masked out leaves 0640.
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    // Hidden entries are listed too, so a leftover temporary whose name starts with a dot would
    // show up.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ "new.url" });
}

void TestFiles::safeWriteLongestName()
{
    // A name of 255 bytes leaves no room for a suffix: the temporary name is cut instead.
    const QString name = QString(83, QChar(0x65E5)) + QStringLiteral(".URL");
    // U+65E5 takes three bytes in UTF-8, so 83 × 3 + 4 = 253.
    QCOMPARE(QFile::encodeName(name).size(), 253);
    Files::WriteFileSafely(path(name), "x");
    // The second write replaces an existing file, so it too has to place its temporary beside a
    // name this long.
    Files::WriteFileSafely(path(name), "y");
    QCOMPARE(Content(path(name)), QByteArray("y"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ name });
}

void TestFiles::safeWriteIntoMissingFolder()
{
    const int error = ErrorOf([&] { Files::WriteFileSafely(path("gone/x.url"), "x"); });
    // A missing folder is reported as PathNotFound, not FileNotFound.
    QCOMPARE(error, ErrorNumber::PathNotFound);
}

void TestFiles::writeInPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    // The pieces are written in order; the 100000-byte piece makes the file far larger than its
    // old content.
    QTest::newRow("several") << QList<QByteArray>{ "one ", "two ", QByteArray(100000, 'x') };
    QTest::newRow("one") << QList<QByteArray>{ "only" };
    // With no pieces, the callback returns an empty view on the first call and the file ends up
    // empty.
    QTest::newRow("none") << QList<QByteArray>{};
}

void TestFiles::writeInPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    writeRaw("news.url", "old content");
    qsizetype next = 0;
    Files::WriteFileInPieces(path("news.url"), [&]() -> QByteArrayView {
        // An empty view tells WriteFileInPieces there is nothing more to write; until then, each
        // call hands out the next piece.
        return next < pieces.size() ? QByteArrayView(pieces.at(next++)) : QByteArrayView();
    });
    QCOMPARE(Content(path("news.url")), pieces.join());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{ "news.url" });
}

void TestFiles::writeInPiecesRefusesReadOnlyFile()
{
    writeRaw("ro.url", "precious");
    QVERIFY(QFile::setPermissions(path("ro.url"), QFileDevice::ReadOwner));
    bool asked = false;
    QCOMPARE(ErrorOf([&] {
        Files::WriteFileInPieces(path("ro.url"), [&] {
            asked = true;
            return QByteArrayView();
        });
    }),
        ErrorNumber::PermissionDenied);
    // The permission check happens before any piece is requested, so the callback is never called.
    QVERIFY(!asked);
    QCOMPARE(Content(path("ro.url")), QByteArray("precious"));
}

void TestFiles::inputFileReadsInPiecesAndRewinds()
{
    QByteArray bytes;
    // 5000 numbers, each followed by a comma, make 20 + 270 + 3600 + 20000 = 23890 bytes, which
    // are read in 24 chunks of at most 1000 bytes.
    for (int i = 0; i < 5000; ++i)
        bytes += QByteArray::number(i) + ',';
    writeRaw("in.url", bytes);
    Files::InputFile file(path("in.url"));
    for (int pass = 0; pass < 2; ++pass) {
        QByteArray read;
        char buffer[1000];
        // read returns 0 at the end of the file, which ends the loop; a negative result would end
        // it too.
        for (qint64 got; (got = file.read(buffer, sizeof buffer)) > 0;)
            read.append(buffer, got);
        QCOMPARE(read, bytes);
        // After rewind, the second pass must read the same bytes again from the start.
        file.rewind();
    }
    // Opening fails in the constructor: FileNotFound for a missing path, PathFileAccessError for a
    // folder.
    QCOMPARE(
        ErrorOf([&] { Files::InputFile missing(path("missing.url")); }), ErrorNumber::FileNotFound);
    QCOMPARE(
        ErrorOf([&] { Files::InputFile folder(m_dir->path()); }), ErrorNumber::PathFileAccessError);
}

void TestFiles::copyAndRemove()
{
    writeRaw("a.url", QByteArray(200000, 'z'));
    Files::CopyFile(path("a.url"), path("b.url"));
    QCOMPARE(Content(path("b.url")), QByteArray(200000, 'z'));
    // A failed copy leaves no partial target behind.
    QCOMPARE(ErrorOf([&] { Files::CopyFile(path("missing.url"), path("c.url")); }),
        ErrorNumber::FileNotFound);
    QVERIFY(!QFileInfo::exists(path("c.url")));
    // A copy never replaces a file.
    writeRaw("d.url", "keep");
    QCOMPARE(ErrorOf([&] { Files::CopyFile(path("a.url"), path("d.url")); }),
        ErrorNumber::FileAlreadyExists);
    QCOMPARE(Content(path("d.url")), QByteArray("keep"));
    Files::RemoveFile(path("a.url"));
    QVERIFY(!QFileInfo::exists(path("a.url")));
    // Removing a file that is already gone is an error, not a no-op.
    QCOMPARE(ErrorOf([&] { Files::RemoveFile(path("a.url")); }), ErrorNumber::FileNotFound);
}

void TestFiles::moveFile_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("after");
    // Each entry in the after list is name=content for one file left in the folder, sorted by
    // name.
    QTest::newRow("free name") << "sport.url" << 0
                               << QStringList{ "other.url=other", "sport.url=news" };
    // Renaming the same file to its own name in another letter case is allowed; only another
    // file's name is refused.
    QTest::newRow("own name in another case")
        << "NEWS.URL" << 0 << QStringList{ "NEWS.URL=news", "other.url=other" };
    // Taking another file's name fails with 58, and both files stay as they were.
    QTest::newRow("taken name is refused")
        << "other.url" << 58 << QStringList{ "news.url=news", "other.url=other" };
}

void TestFiles::moveFile()
{
    QFETCH(QString, to);
    QFETCH(int, error);
    QFETCH(QStringList, after);
    writeRaw("news.url", "news");
    writeRaw("other.url", "other");
    QCOMPARE(ErrorOf([&] { Files::MoveFile(path("news.url"), path(to)); }), error);
    QStringList found;
    // Listing every file with its content catches both a lost source and an overwritten target.
    for (const QString &name : QDir(m_dir->path()).entryList(QDir::Files, QDir::Name))
        found.append(name + QLatin1Char('=') + QString::fromLatin1(Content(path(name))));
    QCOMPARE(found, after);
}

void TestFiles::moveFileAcrossFileSystems()
{
    // /dev/shm is a tmpfs of its own on Linux; the test folder is elsewhere.
    QTemporaryDir other(QStringLiteral("/dev/shm/vorrel-move-XXXXXX"));
    struct stat here, there;
    // Both folders must exist and lie on different devices; otherwise the test is skipped.
    if (!other.isValid() || ::stat(QFile::encodeName(m_dir->path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0
        || here.st_dev == there.st_dev)
        QSKIP("needs a second file system at /dev/shm");
    const QByteArray bytes(300000, 'q');
    writeRaw("news.url", bytes);
    const QString target = other.filePath(QStringLiteral("news.url"));
    // rename(2) cannot cross devices, so the move must still carry all 300000 bytes across and
    // then remove the source.
    Files::MoveFile(path("news.url"), target);
    QCOMPARE(Content(target), bytes);
    QVERIFY(!QFileInfo::exists(path("news.url")));
    // Back again onto a name that is taken: refused, both stay.
    writeRaw("news.url", "new one");
    // Even across file systems, a name that is already taken is refused.
    QCOMPARE(ErrorOf([&] { Files::MoveFile(target, path("news.url")); }),
        ErrorNumber::FileAlreadyExists);
    QCOMPARE(Content(path("news.url")), QByteArray("new one"));
    QCOMPARE(Content(target), bytes);
}

void TestFiles::onlyRegularFilesAreListedAndOpened()
{
    writeRaw("plain.url", "plain");
    writeRaw("outside.txt", "target");
    // link.url points at a regular file, and dangling.url points at a path that does not exist
    // yet.
    QVERIFY(QFile::link(path("outside.txt"), path("link.url")));
    QVERIFY(QFile::link(path("gone/far.txt"), path("dangling.url")));
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.url")).constData(), 0600), 0);
    QVERIFY(QDir().mkdir(path("dir.url")));

    // Only the regular file and the link to a regular file are listed. The dangling link, the FIFO
    // and the folder are left out, even though all of them end in .url.
    QStringList names = Files::ListFiles(m_dir->path(), QStringLiteral(".url"));
    names.sort();
    QCOMPARE(names, (QStringList{ "link.url", "plain.url" }));

    // Nobody writes to the FIFO: opening it must come back at once, refused.
    QCOMPARE(
        ErrorOf([&] { Files::ReadWholeFile(path("fifo.url")); }), ErrorNumber::PathFileAccessError);
    QCOMPARE(
        ErrorOf([&] { Files::OpenForAppend(path("fifo.url")); }), ErrorNumber::PathFileAccessError);
    QCOMPARE(ErrorOf([&] { Files::WriteFileSafely(path("fifo.url"), "x"); }),
        ErrorNumber::PathFileAccessError);
    QCOMPARE(
        ErrorOf([&] { Files::ReadWholeFile(path("dir.url")); }), ErrorNumber::PathFileAccessError);
    // A link to a regular file is followed when reading.
    QCOMPARE(Files::ReadWholeFile(path("link.url")), QByteArray("target"));

    // A link to nothing: no file is made where it points.
    QVERIFY(QDir().mkdir(path("gone")));
    // Now that gone exists, the only thing that keeps far.txt from being created is the refusal to
    // create a file through a dangling link.
    QCOMPARE(
        ErrorOf([&] { Files::OpenForAppend(path("dangling.url")); }), ErrorNumber::FileNotFound);
    QCOMPARE(ErrorOf([&] { Files::WriteFileSafely(path("dangling.url"), "x"); }),
        ErrorNumber::FileNotFound);
    QVERIFY(!QFileInfo::exists(path("gone/far.txt")));
}

void TestFiles::listFilesBySuffix()
{
    writeRaw("one.url", "");
    writeRaw("TWO.URL", "");
    writeRaw("three.txt", "");
    QVERIFY(QDir().mkdir(path("dir.url")));
    // The suffix matches in any letter case, and the folder named dir.url is not listed.
    QStringList names = Files::ListFiles(m_dir->path(), QStringLiteral(".url"));
    names.sort();
    QCOMPARE(names, (QStringList{ "TWO.URL", "one.url" }));
}

// A folder laid out with every kind of entry, and what each name inside "in" is when
// nothing below "in" may be a link.
void TestFiles::entryInsideFollowsNoLink_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    using Kind = Files::EntryKind;
    QTest::newRow("regular file") << "plain.url" << int(Kind::RegularFile);
    QTest::newRow("missing") << "none.url" << int(Kind::Missing);
    // Every link is Other, whether it points at a file, at nothing or at a folder.
    QTest::newRow("link to a file") << "link.url" << int(Kind::Other);
    QTest::newRow("link to nothing") << "dangling.url" << int(Kind::Other);
    QTest::newRow("folder") << "REMOVED" << int(Kind::Directory);
    QTest::newRow("file in a folder") << "REMOVED/old.url" << int(Kind::RegularFile);
    QTest::newRow("missing in a folder") << "REMOVED/none.url" << int(Kind::Missing);
    QTest::newRow("link to a folder") << "away" << int(Kind::Other);
    // Any path through a linked folder is Other, whether or not a file exists behind it.
    QTest::newRow("file through a linked folder") << "away/secret.txt" << int(Kind::Other);
    QTest::newRow("missing through a linked folder") << "away/none.url" << int(Kind::Other);
    // Climbing out with .. counts as Other, not as the file it reaches.
    QTest::newRow("up and out") << "../outside/secret.txt" << int(Kind::Other);
    QTest::newRow("FIFO") << "fifo.url" << int(Kind::Other);
    // Using a regular file as if it were a folder makes the path Other, not Missing.
    QTest::newRow("a file on the way") << "plain.url/x" << int(Kind::Other);
}

void TestFiles::entryInsideFollowsNoLink()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QVERIFY(QDir().mkpath(path("in/REMOVED")));
    QVERIFY(QDir().mkpath(path("outside")));
    writeRaw("outside/secret.txt", "secret");
    writeRaw("in/plain.url", "plain");
    writeRaw("in/REMOVED/old.url", "old");
    QVERIFY(QFile::link(path("outside/secret.txt"), path("in/link.url")));
    QVERIFY(QFile::link(path("outside/gone.txt"), path("in/dangling.url")));
    // in/away links to outside, which gives the rows a route through a link to a real file.
    QVERIFY(QFile::link(path("outside"), path("in/away")));
    QCOMPARE(::mkfifo(QFile::encodeName(path("in/fifo.url")).constData(), 0600), 0);
    QCOMPARE(int(Files::EntryInside(path("in"), name)), kind);
    // A trailing slash on the folder must not change the answer.
    QCOMPARE(int(Files::EntryInside(path("in") + QLatin1Char('/'), name)), kind);
    // IsRegularFileInside must agree with EntryInside, returning true only for RegularFile.
    QCOMPARE(
        Files::IsRegularFileInside(path("in"), name), kind == int(Files::EntryKind::RegularFile));
}

void TestFiles::linksRefused()
{
    writeRaw("target.txt", "target");
    QVERIFY(QFile::link(path("target.txt"), path("link.url")));
    // With Refuse, a link is an error for reading and for both kinds of writing, each time with
    // PathFileAccessError.
    const auto refuse = Files::Links::Refuse;
    QCOMPARE(ErrorOf([&] { Files::ReadWholeFile(path("link.url"), refuse); }),
        ErrorNumber::PathFileAccessError);
    QCOMPARE(ErrorOf([&] { Files::WriteFileSafely(path("link.url"), "new", refuse); }),
        ErrorNumber::PathFileAccessError);
    QCOMPARE(ErrorOf([&] {
        // The callback supplies no pieces, so the refusal can only come from the link itself.
        Files::WriteFileInPieces(
            path("link.url"), [] { return QByteArrayView(); }, refuse);
    }),
        ErrorNumber::PathFileAccessError);
    QCOMPARE(Content(path("target.txt")), QByteArray("target"));
    QVERIFY(QFileInfo(path("link.url")).isSymLink());
    // Hidden and system entries are listed too, so a leftover temporary or a replaced link would
    // show up.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        (QStringList{ "link.url", "target.txt" }));
    // A regular file is read and written as ever.
    writeRaw("plain.url", "old");
    QCOMPARE(Files::ReadWholeFile(path("plain.url"), refuse), QByteArray("old"));
    Files::WriteFileSafely(path("plain.url"), "new", refuse);
    QCOMPARE(Content(path("plain.url")), QByteArray("new"));
}

// The folder is synced after the rename, not before it: only then is the new name on
// the disk.
void TestFiles::safeWriteSyncsTheFolderAfterTheRename()
{
    writeRaw("news.url", "old");
    QStringList seen;
    // The hooks are, in order, write, fdatasync, {} for the third slot, and a wrapper around
    // fsync. For each descriptor that is a folder, the wrapper records what news.url holds at that
    // moment; for any other descriptor it records <no folder>. Because that marker never appears
    // in the expected list, the test also requires fsync to be used only on folders.
    Files::ScopedWriteCalls calls({ ::write, ::fdatasync, {}, [&](int fd) {
                                       struct stat st;
                                       seen.append(::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)
                                               ? QString::fromLatin1(Content(path("news.url")))
                                               : QStringLiteral("<no folder>"));
                                       return ::fsync(fd);
                                   } });
    Files::WriteFileSafely(path("news.url"), "new");
    Files::WriteFileInPieces(path("new.url"),
        [n = 0]() mutable { return n++ == 0 ? QByteArrayView("piece") : QByteArrayView(); });
    // There are two entries, one folder sync per write call. During the second call news.url holds
    // "new" either way, so only the first entry shows that the sync came after the rename.
    QCOMPARE(seen, (QStringList{ "new", "new" }));
    QCOMPARE(Content(path("new.url")), QByteArray("piece"));
}

void TestFiles::failedModeChangeLeavesNothingBehind()
{
    writeRaw("news.url", "old");
    // Counts open descriptors by listing /proc/self/fd; the same count before and after means the
    // failed write left none open.
    const auto descriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    const uint before = descriptors();
    // The third hook fails with EPERM. The write must report this as PermissionDenied and leave no
    // temporary file behind.
    Files::ScopedWriteCalls calls({ ::write, ::fdatasync, [](int, mode_t) {
                                       errno = EPERM;
                                       return -1;
                                   } });
    QCOMPARE(ErrorOf([&] { Files::WriteFileSafely(path("news.url"), "new"); }),
        ErrorNumber::PermissionDenied);
    QCOMPARE(Content(path("news.url")), QByteArray("old"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{ "news.url" });
    QCOMPARE(descriptors(), before);
}

void TestFiles::leftTemporariesRemoved()
{
    // Each file's last change: an hour before the cut-off, or an hour after it.
    const qint64 cut = QDateTime::currentMSecsSinceEpoch() * 1000000;
    // cut is in nanoseconds, the milliseconds from QDateTime times 1000000. For example, 5000 ms
    // gives a cut of 5000000000, so an old file's time becomes 5 − 3600 seconds.
    const auto lay = [&](const QString &name, bool old) {
        writeRaw(name, "x");
        const qint64 seconds = cut / 1000000000 + (old ? -3600 : 3600);
        const struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        // AT_SYMLINK_NOFOLLOW changes the named entry itself, and every name laid here is a
        // regular file.
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times,
                     AT_SYMLINK_NOFOLLOW),
            0);
    };
    // A name qualifies only if it is a non-empty name, then the suffix in any case, a dot and
    // exactly six letters or digits, on a regular file last changed before the cut.
    lay("NEWS.URL.a1B2c3", true); // removed
    lay("news.url.Zz9yX0", true); // removed: letter case of the suffix ignored
    lay("NEWS.URL", true); // the subject itself
    lay("NEWS.URL.q1w2e3", false); // written after the cut-off
    lay("NEWS.URL.a1B2c", true); // five letters
    lay("NEWS.URL.a1B2c3d", true); // seven
    lay("NEWS.URL.a1-2c3", true); // a sign
    lay("NEWS.URL.bak", true);
    lay("NEWS.TXT.a1B2c3", true); // another kind of file
    lay(".URL.a1B2c3", true); // no name before the suffix
    lay("target", true);
    // A link and a folder with qualifying names are both kept, because only regular files are
    // removed.
    QVERIFY(QFile::link(path("target"), path("LINK.URL.a1B2c3")));
    QVERIFY(QDir().mkdir(path("DIR.URL.a1B2c3")));
    // The call returns the names it removed.
    QStringList removed = Files::RemoveLeftTemporaries(m_dir->path(), QStringLiteral(".url"), cut);
    removed.sort();
    QCOMPARE(removed, (QStringList{ "NEWS.URL.a1B2c3", "news.url.Zz9yX0" }));
    // Every other entry, hidden and system entries included, must still be there.
    QStringList left
        = QDir(m_dir->path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left,
        (QStringList{ ".URL.a1B2c3", "DIR.URL.a1B2c3", "LINK.URL.a1B2c3", "NEWS.TXT.a1B2c3",
            "NEWS.URL", "NEWS.URL.a1-2c3", "NEWS.URL.a1B2c", "NEWS.URL.a1B2c3d", "NEWS.URL.bak",
            "NEWS.URL.q1w2e3", "target" }));
}
