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
    void readLines_data();
    void readLines();
    void readSizeLimit_data();
    void readSizeLimit();
    void readCreatesMissingFile();
    void readInMissingFolder();
    void readReadOnlyFile();
    void readWindows1252AndUtf8();
    void write_data();
    void write();
    void writeReadOnlyFile();
    void writeFailingPartWayKeepsOldFile();

private:
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    void writeRaw(const QString &name, const QByteArray &bytes);
    QByteArray content(const QString &name) const;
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
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestTextFiles::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("no final line break") << QByteArray("abc") << "abc\r\n";
    QTest::newRow("two empty lines") << QByteArray("\r\n\r\n") << "\r\n\r\n";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << "a\r\nb\r\n";
    QTest::newRow("lone LF stays inside") << QByteArray("a\nb\r\n") << "a\nb\r\n";
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << "a\r\n\r\nb\r\n";
    QTest::newRow("NUL bytes kept") << QByteArray("a\0b\r\n", 5) << QString::fromUtf16(u"a\0b\r\n", 5);
    QTest::newRow("final lone CR") << QByteArray("a\r") << "a\r\n";
    // A file without any CR was written by a Linux program: LF ends its lines.
    QTest::newRow("LF-only file") << QByteArray("a\nb\n") << "a\r\nb\r\n";
    QTest::newRow("LF-only, empty line, no final break")
        << QByteArray("a\n\nb") << "a\r\n\r\nb\r\n";
    QTest::newRow("one CR keeps every LF inside its line")
        << QByteArray("a\nb\rc\n") << "a\nb\r\nc\n\r\n";
    QTest::newRow("UTF-8 byte-order mark dropped") << QByteArray("\xef\xbb\xbf"
                                                                 "a\r\n")
                                                   << "a\r\n";
    QTest::newRow("byte-order mark alone") << QByteArray("\xef\xbb\xbf") << "";
    QTest::newRow("byte-order mark, LF lines, Windows-1252") << QByteArray(
        "\xef\xbb\xbf"
        "caf\xe9\nb") << QStringLiteral("caf\u00e9\r\nb\r\n");
    QTest::newRow("byte-order mark later is text") << QByteArray("a\r\n\xef\xbb\xbf"
                                                                 "b")
                                                   << QStringLiteral("a\r\n\ufeffb\r\n");
}

void TestTextFiles::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    writeRaw("f.url", bytes);
    ScriptedUserInterface ui;
    const TextFileContent read = ReadTextFile(ui, path("f.url"));
    QVERIFY(read.complete);
    QCOMPARE(read.text, text);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Default);
}

void TestTextFiles::readSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("complete");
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
    QCOMPARE(content("big.url"), QByteArray(size, 'x'));
}

void TestTextFiles::readCreatesMissingFile()
{
    ScriptedUserInterface ui;
    const TextFileContent read = ReadTextFile(ui, path("NEW.URL"));
    QVERIFY(read.complete);
    QVERIFY(read.text.isEmpty());
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(QFileInfo::exists(path("NEW.URL")));
}

void TestTextFiles::readInMissingFolder()
{
    ScriptedUserInterface ui;
    const TextFileContent read = ReadTextFile(ui, path("gone/NEWS.URL"));
    QVERIFY(!read.complete);
    QCOMPARE(ui.messageTexts(), QStringList{"Error: 76. Path not found"});
    QCOMPARE(ui.lastMessage().title, QStringLiteral("URL VORREL"));
}

void TestTextFiles::readReadOnlyFile()
{
    writeRaw("ro.url", "abc");
    QVERIFY(QFile::setPermissions(path("ro.url"), QFileDevice::ReadOwner));
    ScriptedUserInterface ui;
    const TextFileContent read = ReadTextFile(ui, path("ro.url"));
    QVERIFY(!read.complete);
    QCOMPARE(ui.messageTexts(), QStringList{"Error: 70. Permission denied"});
}

void TestTextFiles::readWindows1252AndUtf8()
{
    writeRaw("a.url", "caf\xe9\r\n");
    writeRaw("b.url", "caf\xc3\xa9\r\n");
    ScriptedUserInterface ui;
    QCOMPARE(ReadTextFile(ui, path("a.url")).text, QStringLiteral("caf\u00e9\r\n"));
    QCOMPARE(ReadTextFile(ui, path("b.url")).text, QStringLiteral("caf\u00e9\r\n"));
}

void TestTextFiles::write_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("abc") << "abc" << QByteArray("abc\r\n");
    QTest::newRow("ending in a line break") << "abc\r\n" << QByteArray("abc\r\n\r\n");
    QTest::newRow("empty") << "" << QByteArray("\r\n");
    QTest::newRow("outside the code page") << QStringLiteral("\u4e2d") << QByteArray("&#20013;\r\n");
    // Long texts are written in pieces; a surrogate pair must not be cut between two.
    for (const qsizetype before : { 64 * 1024 - 1, 512 * 1024 - 1 }) {
        const QString text = QString(before, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600")
            + QStringLiteral("\u00e9") + QString(70000, QLatin1Char('b'));
        const QByteArray bytes = QByteArray(before, 'a') + "&#128512;\xe9" + QByteArray(70000, 'b') + "\r\n";
        QTest::newRow(("long, a pair after " + QByteArray::number(before)).constData()) << text << bytes;
    }
}

void TestTextFiles::write()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    writeRaw("out.url", "old content");
    ScriptedUserInterface ui;
    QVERIFY(WriteTextFile(ui, path("out.url"), text));
    QCOMPARE(content("out.url"), bytes);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Default);
    QVERIFY(ui.cursorChanges.contains(UserInterface::Cursor::Busy));
}

void TestTextFiles::writeReadOnlyFile()
{
    writeRaw("ro.url", "keep me");
    QVERIFY(QFile::setPermissions(path("ro.url"), QFileDevice::ReadOwner));
    ScriptedUserInterface ui;
    QVERIFY(!WriteTextFile(ui, path("ro.url"), "replaced"));
    QCOMPARE(content("ro.url"), QByteArray("keep me"));
    QCOMPARE(ui.messageTexts(), QStringList{"Error: 70. Permission denied"});
}

void TestTextFiles::writeFailingPartWayKeepsOldFile()
{
    // A child process with a small file-size limit writes a large text: the write fails
    // part-way (EFBIG, as on a full disk). The old file must survive byte for byte.
    QByteArray old;
    for (int i = 0; i < 300; ++i)
        old += "http://example.com/" + QByteArray::number(i) + ",entry\r\n";
    writeRaw("news.url", old);
    const QString target = path("NEWS.URL");

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        ScriptedUserInterface ui;
        const bool written = WriteTextFile(ui, target, QString(100000, QLatin1Char('y')));
        const int reported = ui.messages.size() == 1 ? 1 : 0;
        const bool diskFull = reported && ui.lastMessage().text == QStringLiteral("Error: 61. Disk full");
        _exit(written ? 10 : (diskFull ? 0 : 20 + reported));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(content("news.url"), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"news.url"});
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
