/*
 * Tests reading and writing subject and page text files on a real temporary folder, with a
 * scripted user interface that records every message and cursor change instead of showing them.
 * Reads are checked for the size limit, the creation of missing files, failure reports and both
 * single-byte and UTF-8 input. Writes are checked for the exact bytes of each encoding, the
 * trailing line break, surrogate pairs at piece boundaries, and an old file kept intact when a
 * write fails. Each test gets a fresh folder from init(), so no test sees another's files.
 */
#include "scripteduserinterface.h"
#include "subjects/textfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class TestTextFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readSizeLimit_data();
    void readSizeLimit();
    void readCreatesMissingFile();
    void readInMissingFolder();
    void readReadOnlyFile();
    void readWindows1252AndUtf8();
    void write_data();
    void write();
    void oldFileBecomesUtf8OnItsNextWrite();
    void writeReadOnlyFile();
    void writeFailingPartWayKeepsOldFile();

private:
    // Joins a bare file name onto the current test's temporary folder; a name such as
    // "gone/NEWS.URL" gives a path into a subfolder that does not exist.
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    void writeRaw(const QString &name, const QByteArray &bytes);
    QByteArray content(const QString &name) const;
    // Replaced before every test function; dropping the previous folder removes it together with
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTextFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTextFiles::writeRaw(const QString &name, const QByteArray &bytes)
{
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray TestTextFiles::content(const QString &name) const
{
    QFile f(path(name));
    // A file that cannot be opened reads as "<missing>", so a failed comparison shows that the
    // file is absent rather than empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestTextFiles::readSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("complete");
    // The boundary sits exactly at 32000 bytes: 32000 reads completely and 32001 is refused.
    QTest::newRow("exactly 32000") << 32000 << true;
    QTest::newRow("32001") << 32001 << false;
}

void TestTextFiles::readSizeLimit()
{
    QFETCH(int, size);
    QFETCH(bool, complete);
    writeRaw("big.url", QByteArray(size, 'x'));
    ScriptedUserInterface ui;
    const TextFileContent read = ReadTextFile(ui, path("big.url"));
    QCOMPARE(read.complete, complete);
    if (complete) {
        // Two characters more than the file holds: the file has no trailing line break, and the
        // read text gains one.
        QCOMPARE(read.text.size(), size + 2);
        QVERIFY(ui.messages.isEmpty());
    } else {
        QVERIFY(read.text.isEmpty());
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastMessage().icon, UserInterface::Icon::Critical);
        QCOMPARE(ui.lastMessage().title, QStringLiteral("File Error"));
        QCOMPARE(ui.lastMessage().text,
            QStringLiteral("Sorry...maximum allowable file length is just under 32K.\r\n\r\n"
                           "Your file (length = 32001 bytes) is too big."));
    }
    // Reading leaves the file unchanged, whether the read is accepted or refused.
    QCOMPARE(content("big.url"), QByteArray(size, 'x'));
}

void TestTextFiles::readCreatesMissingFile()
{
    ScriptedUserInterface ui;
    // Reading a file that does not exist creates it, empty, and counts as a complete read with no
    // message.
    const TextFileContent read = ReadTextFile(ui, path("NEW.URL"));
    QVERIFY(read.complete);
    QVERIFY(read.text.isEmpty());
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(QFileInfo::exists(path("NEW.URL")));
}

void TestTextFiles::readInMissingFolder()
{
    ScriptedUserInterface ui;
    // Unlike a missing file, a missing folder is not created; the read fails with one message
    // under the title shown.
    const TextFileContent read = ReadTextFile(ui, path("gone/NEWS.URL"));
    QVERIFY(!read.complete);
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 76. Path not found" });
    QCOMPARE(ui.lastMessage().title, QStringLiteral("URL VORREL"));
}

void TestTextFiles::readReadOnlyFile()
{
    writeRaw("ro.url", "abc");
    // Only the owner's read bit remains, so the file cannot be written, and the read still counts
    // as failed with a permission message.
    QVERIFY(QFile::setPermissions(path("ro.url"), QFileDevice::ReadOwner));
    ScriptedUserInterface ui;
    const TextFileContent read = ReadTextFile(ui, path("ro.url"));
    QVERIFY(!read.complete);
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 70. Permission denied" });
}

void TestTextFiles::readWindows1252AndUtf8()
{
    // The same word, once with é as the single Windows-1252 byte and once as its two-byte UTF-8
    // form; both must read back as the same text.
    writeRaw("a.url", "caf\xe9\r\n");
    writeRaw("b.url", "caf\xc3\xa9\r\n");
    ScriptedUserInterface ui;
    QCOMPARE(ReadTextFile(ui, path("a.url")).text, QStringLiteral("caf\u00e9\r\n"));
    QCOMPARE(ReadTextFile(ui, path("b.url")).text, QStringLiteral("caf\u00e9\r\n"));
}

void TestTextFiles::write_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    const TextEncoding page = PageEncoding;
    const TextEncoding subject = SubjectFileEncoding;
    // Every write ends the file with "\r\n", even when the text already ends in one or is empty.
    QTest::newRow("abc") << "abc" << subject << QByteArray("abc\r\n");
    QTest::newRow("ending in a line break") << "abc\r\n" << subject << QByteArray("abc\r\n\r\n");
    QTest::newRow("empty") << "" << subject << QByteArray("\r\n");
    QTest::newRow("empty page") << "" << page << QByteArray("\r\n");
    // Subject files are UTF-8 without a byte order mark; pages keep one byte a character.
    QTest::newRow("subject, outside 8 bits") << QStringLiteral("u,\u65E5\u672C") << subject
                                             << QByteArray("u,\xE6\x97\xA5\xE6\x9C\xAC\r\n");
    QTest::newRow("subject, accents and euro") << QStringLiteral(
        "caf\u00e9 \u20ac\u00a0") << subject << QByteArray("caf\xC3\xA9 \xE2\x82\xAC\xC2\xA0\r\n");
    QTest::newRow("subject, lone LF kept") << "a\nb" << subject << QByteArray("a\nb\r\n");
    QTest::newRow("subject, lone surrogate")
        << QString(QChar(0xD800)) << subject << QByteArray("\xEF\xBF\xBD\r\n");
    // A page character that the code page lacks becomes a decimal character reference: U+4E2D is
    // 20013, giving "&#20013;".
    QTest::newRow("page, outside the code page")
        << QStringLiteral("\u4e2d") << page << QByteArray("&#20013;\r\n");
    QTest::newRow("page, accents and euro")
        << QStringLiteral("caf\u00e9 \u20ac") << page << QByteArray("caf\xe9 \x80\r\n");
    // Long texts are written in pieces; a surrogate pair must not be cut between two.
    for (const qsizetype before : { 64 * 1024 - 1, 512 * 1024 - 1 }) {
        const QString text = QString(before, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600")
            + QStringLiteral("\u00e9") + QString(70000, QLatin1Char('b'));
        const QByteArray bytes
            = QByteArray(before, 'a') + "&#128512;\xe9" + QByteArray(70000, 'b') + "\r\n";
        QTest::newRow(("page, long, a pair after " + QByteArray::number(before)).constData())
            << text << page << bytes;
        const QByteArray utf8 = QByteArray(before, 'a') + "\xF0\x9F\x98\x80\xC3\xA9"
            + QByteArray(70000, 'b') + "\r\n";
        QTest::newRow(("subject, long, a pair after " + QByteArray::number(before)).constData())
            << text << subject << utf8;
    }
}

void TestTextFiles::write()
{
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    // Starts from an existing file, so each row checks that a write replaces old content instead
    // of only creating a file.
    writeRaw("out.url", "old content");
    ScriptedUserInterface ui;
    QVERIFY(WriteTextFile(ui, path("out.url"), text, encoding));
    QCOMPARE(content("out.url"), bytes);
    // The size check before a capture counts the bytes a subject file gets.
    if (encoding == SubjectFileEncoding)
        QCOMPARE(TextFileLength(text), qint64(bytes.size()));
    QVERIFY(ui.messages.isEmpty());
    // The cursor must have turned busy during the write and be back to the default afterwards.
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Default);
    QVERIFY(ui.cursorChanges.contains(UserInterface::Cursor::Busy));
}

void TestTextFiles::oldFileBecomesUtf8OnItsNextWrite()
{
    // Written on Windows: Windows-1252, with a character reference the old program wrote.
    writeRaw("old.url", "http://a/,caf\xe9 \x80 &#26085;\r\n");
    ScriptedUserInterface ui;
    const TextFileContent read = ReadTextFile(ui, path("old.url"));
    QVERIFY(read.complete);
    const QString text = read.text + QStringLiteral("http://b/,\u65E5\u672C");
    QVERIFY(WriteTextFile(ui, path("old.url"), text, SubjectFileEncoding));
    QCOMPARE(content("old.url"),
        QByteArray("http://a/,caf\xC3\xA9 \xE2\x82\xAC "
                   "&#26085;\r\nhttp://b/,\xE6\x97\xA5\xE6\x9C\xAC\r\n"));
    // Reading the new file back yields the written text plus the line break that the write
    // appended.
    QCOMPARE(ReadTextFile(ui, path("old.url")).text, text + QStringLiteral("\r\n"));
    QVERIFY(ui.messages.isEmpty());
}

void TestTextFiles::writeReadOnlyFile()
{
    writeRaw("ro.url", "keep me");
    QVERIFY(QFile::setPermissions(path("ro.url"), QFileDevice::ReadOwner));
    ScriptedUserInterface ui;
    // The write fails, the old bytes stay, and exactly one permission message is shown.
    QVERIFY(!WriteTextFile(ui, path("ro.url"), "replaced", SubjectFileEncoding));
    QCOMPARE(content("ro.url"), QByteArray("keep me"));
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 70. Permission denied" });
}

void TestTextFiles::writeFailingPartWayKeepsOldFile()
{
    // A child process with a small file-size limit writes a large text: the write fails
    // part-way (EFBIG, as on a full disk). The old file must survive byte for byte.
    QByteArray old;
    for (int i = 0; i < 300; ++i)
        old += "http://example.com/" + QByteArray::number(i) + ",entry\r\n";
    writeRaw("news.url", old);
    // The name differs in case from the stored file; afterwards the folder must hold only
    // news.url, so neither a NEWS.URL nor a temporary file may remain.
    const QString target = path("NEWS.URL");

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with EFBIG instead
        // of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is far below the 100000 bytes written, so the write must fail part-way
        // through.
        rlimit limit{ 4096, 4096 };
        setrlimit(RLIMIT_FSIZE, &limit);
        ScriptedUserInterface ui;
        const bool written
            = WriteTextFile(ui, target, QString(100000, QLatin1Char('y')), SubjectFileEncoding);
        const int reported = ui.messages.size() == 1 ? 1 : 0;
        const bool diskFull
            = reported && ui.lastMessage().text == QStringLiteral("Error: 61. Disk full");
        // _exit keeps the child from returning into the test runner or running destructors. Its
        // status encodes the outcome: 10 means the write succeeded, 0 means exactly one disk-full
        // message, 21 means one other message and 20 means none or several.
        _exit(written ? 10 : (diskFull ? 0 : 20 + reported));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(content("news.url"), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{ "news.url" });
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
