#include "platform/errors.h"
#include "platform/files.h"
#include "tst_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

int ErrorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const VorrelError &e) {
        return e.number();
    }
    return 0;
}

QByteArray Content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

void TestFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFiles::writeRaw(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestFiles::findPathIgnoresCase_data()
{
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << QStringList{"NEWS.URL"} << "NEWS.URL" << "NEWS.URL";
    QTest::newRow("stored in lower case") << QStringList{"news.url"} << "NEWS.URL" << "news.url";
    QTest::newRow("exact wins over another case") << QStringList{"news.url", "NEWS.URL"}
                                                  << "NEWS.URL" << "NEWS.URL";
    QTest::newRow("folder in other case") << QStringList{"data/news.url"} << "DATA/NEWS.URL"
                                          << "data/news.url";
    QTest::newRow("missing stays as asked") << QStringList{"other.url"} << "NEWS.URL" << "NEWS.URL";
    QTest::newRow("below a missing folder") << QStringList{} << "Gone/NEWS.URL" << "Gone/NEWS.URL";
    QTest::newRow("trailing separator") << QStringList{"data/x"} << "DATA/" << "data/";
}

void TestFiles::findPathIgnoresCase()
{
    QFETCH(QStringList, onDisk);
    QFETCH(QString, asked);
    QFETCH(QString, found);
    for (const QString &name : onDisk) {
        QVERIFY(QFileInfo(path(name)).dir().mkpath(QStringLiteral(".")));
        writeRaw(name, "x");
    }
    QCOMPARE(Files::FindPath(path(asked)), path(found));
}

void TestFiles::checkFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("plain") << "NEWS" << 0;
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
    QCOMPARE(ErrorOf([&] { Files::CreateDirectory(path("DATA")); }), ErrorNumber::PathFileAccessError);
    QCOMPARE(ErrorOf([&] { Files::CreateDirectory(path("missing/REMOVED")); }), ErrorNumber::PathNotFound);
    QCOMPARE(ErrorOf([&] { Files::CreateDirectory(path("REMOVED")); }), 0);
    QVERIFY(QFileInfo(path("REMOVED")).isDir());
}

void TestFiles::openForAppendCreatesAndRefuses()
{
    QCOMPARE(ErrorOf([&] { Files::OpenForAppend(path("new.url")); }), 0);
    QCOMPARE(Content(path("new.url")), QByteArray());
    writeRaw("keep.url", "abc");
    QCOMPARE(ErrorOf([&] { Files::OpenForAppend(path("KEEP.URL")); }), 0);
    QCOMPARE(Content(path("keep.url")), QByteArray("abc"));
    QVERIFY(QFile::setPermissions(path("keep.url"), QFileDevice::ReadOwner));
    QCOMPARE(ErrorOf([&] { Files::OpenForAppend(path("keep.url")); }), ErrorNumber::PermissionDenied);
    QCOMPARE(ErrorOf([&] { Files::OpenForAppend(path("nowhere/x.url")); }), ErrorNumber::PathNotFound);
}

void TestFiles::safeWriteReplacesContent()
{
    writeRaw("news.url", "old content that is longer");
    Files::WriteFileSafely(path("NEWS.URL"), "new");
    QCOMPARE(Content(path("news.url")), QByteArray("new"));
    // Nothing but the one file is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"news.url"});
}

void TestFiles::safeWriteRefusesReadOnlyFile()
{
    writeRaw("ro.url", "precious");
    QVERIFY(QFile::setPermissions(path("ro.url"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QCOMPARE(ErrorOf([&] { Files::WriteFileSafely(path("ro.url"), "lost?"); }),
             ErrorNumber::PermissionDenied);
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
    QVERIFY(QFile::link(path("target.url"), path("link.url")));
    Files::WriteFileSafely(path("link.url"), "new");
    QVERIFY(QFileInfo(path("link.url")).isSymLink());
    QCOMPARE(Content(path("target.url")), QByteArray("new"));
    QCOMPARE(QFileInfo(path("target.url")).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                          | QFileDevice::ReadOther),
             mode);
}

void TestFiles::safeWriteIntoMissingFolder()
{
    const int error = ErrorOf([&] { Files::WriteFileSafely(path("gone/x.url"), "x"); });
    QCOMPARE(error, ErrorNumber::PathNotFound);
}

void TestFiles::writeInPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::newRow("several") << QList<QByteArray>{ "one ", "two ", QByteArray(100000, 'x') };
    QTest::newRow("one") << QList<QByteArray>{ "only" };
    QTest::newRow("none") << QList<QByteArray>{};
}

void TestFiles::writeInPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    writeRaw("news.url", "old content");
    qsizetype next = 0;
    Files::WriteFileInPieces(path("NEWS.URL"), [&]() -> QByteArrayView {
        return next < pieces.size() ? QByteArrayView(pieces.at(next++)) : QByteArrayView();
    });
    QCOMPARE(Content(path("news.url")), pieces.join());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"news.url"});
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
    QVERIFY(!asked);
    QCOMPARE(Content(path("ro.url")), QByteArray("precious"));
}

void TestFiles::inputFileReadsInPiecesAndRewinds()
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += QByteArray::number(i) + ',';
    writeRaw("in.url", bytes);
    Files::InputFile file(path("IN.URL"));
    for (int pass = 0; pass < 2; ++pass) {
        QByteArray read;
        char buffer[1000];
        for (qint64 got; (got = file.read(buffer, sizeof buffer)) > 0;)
            read.append(buffer, got);
        QCOMPARE(read, bytes);
        file.rewind();
    }
    QCOMPARE(ErrorOf([&] { Files::InputFile missing(path("missing.url")); }), ErrorNumber::FileNotFound);
    QCOMPARE(ErrorOf([&] { Files::InputFile folder(m_dir->path()); }), ErrorNumber::PathFileAccessError);
}

void TestFiles::copyAndRemove()
{
    writeRaw("a.url", QByteArray(200000, 'z'));
    Files::CopyFile(path("A.URL"), path("b.url"));
    QCOMPARE(Content(path("b.url")), QByteArray(200000, 'z'));
    QCOMPARE(ErrorOf([&] { Files::CopyFile(path("missing.url"), path("c.url")); }), ErrorNumber::FileNotFound);
    QVERIFY(!QFileInfo::exists(path("c.url")));
    Files::RemoveFile(path("A.URL"));
    QVERIFY(!QFileInfo::exists(path("a.url")));
    QCOMPARE(ErrorOf([&] { Files::RemoveFile(path("a.url")); }), ErrorNumber::FileNotFound);
}

void TestFiles::listFilesBySuffix()
{
    writeRaw("one.url", "");
    writeRaw("TWO.URL", "");
    writeRaw("three.txt", "");
    QVERIFY(QDir().mkdir(path("dir.url")));
    QStringList names = Files::ListFiles(m_dir->path(), QStringLiteral(".url"));
    names.sort();
    QCOMPARE(names, (QStringList{"TWO.URL", "one.url"}));
}
