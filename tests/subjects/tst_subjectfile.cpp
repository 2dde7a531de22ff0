// The one reader of subject files: one table of reading cases (encoding, byte-order mark,
// line ends, the entry split, trimming) run against every way in: a file on disk read as
// the loader reads it (ReadTextFile), its entries as the page, Find and bookmark export
// read them (ForEachSubjectEntry), its bytes read before (bookmark import), and the text
// held in memory (the current file's text).

#include "filebytes.h"
#include "scripteduserinterface.h"
#include "subjects/subjectfile.h"
#include "subjects/textfiles.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// "url|text" per entry, entries separated by " ; ".
QString Describe(const QList<FiledEntry> &entries)
{
    QStringList parts;
    for (const FiledEntry &e : entries)
        parts.append(e.url + QLatin1Char('|') + e.text);
    // An empty list gives an empty string, which is what the rows without entries expect.
    return parts.join(QStringLiteral(" ; "));
}

} // namespace

class TestSubjectFile : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void readingAcrossPieces();
    void entryOfLine_data();
    void entryOfLine();
    void loadLimit();
};

// Each row gives the bytes on disk, the text as loaded, and the entries in Describe's form. The
// reading test checks all of them through every reader.
void TestSubjectFile::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The text as loaded: every line followed by CR LF.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entries");

    // An empty file yields no lines, so no CR LF is added.
    QTest::newRow("empty file") << QByteArray() << ""
                                << "";
    QTest::newRow("no final line break") << QByteArray("abc") << "abc\r\n"
                                         << "abc|abc";
    QTest::newRow("two empty lines") << QByteArray("\r\n\r\n") << "\r\n\r\n"
                                     << "";
    // Only the last line, "  ", lacked a break and gains CR LF. Lines of blanks give no entry.
    QTest::newRow("blank lines and lines of blanks")
        << QByteArray("\r\n   \r\n\r\n  ") << "\r\n   \r\n\r\n  \r\n"
        << "";
    QTest::newRow("two entries in order")
        << QByteArray("b,B\r\na,A\r\n\r\n") << "b,B\r\na,A\r\n\r\n"
        << "b|B ; a|A";
    // This file holds a CR, so it is not LF-only, and a CR without an LF still ends a line.
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << "a\r\nb\r\n"
                                         << "a|a ; b|b";
    QTest::newRow("final lone CR") << QByteArray("a\r") << "a\r\n"
                                   << "a|a";
    // The first CR ends "a" and the CR LF after it ends an empty line, so the loaded text has a
    // blank line between the two entries.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << "a\r\n\r\nb\r\n"
                              << "a|a ; b|b";
    // Because the file holds a CR, the LF is ordinary text. The first line's text therefore runs
    // on as "A\nb,B", and the second comma stays in the text.
    QTest::newRow("lone LF stays inside") << QByteArray("a,A\nb,B\r\n") << "a,A\nb,B\r\n"
                                          << "a|A\nb,B";
    // A file without any CR was written by a Linux program: LF ends its lines.
    QTest::newRow("LF-only file") << QByteArray("a,Alpha\nb,Beta\n") << "a,Alpha\r\nb,Beta\r\n"
                                  << "a|Alpha ; b|Beta";
    QTest::newRow("LF-only, empty line, no final break") << QByteArray("a\n\nb") << "a\r\n\r\nb\r\n"
                                                         << "a|a ; b|b";
    // A single CR anywhere makes the whole file a CR file, so each LF in it stays inside its line,
    // even where it ends one.
    QTest::newRow("one CR keeps every LF inside its line")
        << QByteArray("a\nb\rc\n") << "a\nb\r\nc\n\r\n"
        << "a\nb|a\nb ; c\n|c\n";
    // NUL bytes need the explicit lengths: a plain const char* or char16_t* literal would stop at
    // the first NUL.
    QTest::newRow("NUL bytes kept")
        << QByteArray("a\0b\r\n", 5) << QString::fromUtf16(u"a\0b\r\n", 5)
        << QString::fromUtf16(u"a\0b|a\0b", 7);
    // The mark is dropped only at the very start of the file.
    QTest::newRow("UTF-8 byte-order mark dropped")
        << QByteArray("\xef\xbb\xbfu,caf\xc3\xa9\r\n") << QStringLiteral("u,caf\u00e9\r\n")
        << QStringLiteral("u|caf\u00e9");
    QTest::newRow("byte-order mark alone") << QByteArray("\xef\xbb\xbf") << ""
                                           << "";
    QTest::newRow("byte-order mark, LF lines") << QByteArray("\xef\xbb\xbf"
                                                             "a,Alpha\nb,Beta\n")
                                               << "a,Alpha\r\nb,Beta\r\n"
                                               << "a|Alpha ; b|Beta";
    // The mark does not make the reader take everything after it as UTF-8. A byte that is not
    // UTF-8 still reads as Windows-1252.
    QTest::newRow("byte-order mark, LF lines, Windows-1252")
        << QByteArray("\xef\xbb\xbf"
                      "caf\xe9\nb")
        << QStringLiteral("caf\u00e9\r\nb\r\n") << QStringLiteral("caf\u00e9|caf\u00e9 ; b|b");
    // After the first byte the mark is plain text and stays in the entry as U+FEFF.
    QTest::newRow("byte-order mark later is text") << QByteArray(
        "a\r\n\xef\xbb\xbf"
        "b") << QStringLiteral("a\r\n\ufeffb\r\n") << QStringLiteral("a|a ; \ufeffb|\ufeffb");
    QTest::newRow("Windows-1252") << QByteArray("u,caf\xe9 \x80\r\n")
                                  << QStringLiteral("u,caf\u00e9 \u20ac\r\n")
                                  << QStringLiteral("u|caf\u00e9 \u20ac");
    // Valid UTF-8 stays UTF-8: only the bytes that are not UTF-8 read as Windows-1252.
    QTest::newRow("UTF-8 with one stray byte")
        << QByteArray("u,\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xe9 \xe2\x82\xac\r\n")
        << QStringLiteral("u,\u65e5\u672c\u8a9e caf\u00e9 \u20ac\r\n")
        << QStringLiteral("u|\u65e5\u672c\u8a9e caf\u00e9 \u20ac");
    // A character cut short at the end of the file is not UTF-8, so each of its bytes reads as
    // Windows-1252.
    QTest::newRow("UTF-8 with a character cut off at the end")
        << QByteArray("u,caf\xc3\xa9 \xe2\x82") << QStringLiteral("u,caf\u00e9 \u00e2\u201a\r\n")
        << QStringLiteral("u|caf\u00e9 \u00e2\u201a");
    // Byte sequences that UTF-8 forbids are read byte by byte as Windows-1252, like any other
    // stray byte.
    QTest::newRow("overlong form and surrogate are not UTF-8")
        << QByteArray("u,\xc0\xaf\xed\xa0\x80\r\n")
        << QStringLiteral("u,\u00c0\u00af\u00ed\u00a0\u20ac\r\n")
        << QStringLiteral("u|\u00c0\u00af\u00ed\u00a0\u20ac");
    // With no comma, the whole trimmed line is both the url and the text.
    QTest::newRow("no comma: all url, text is url")
        << QByteArray("http://x/\r\n") << "http://x/\r\n"
        << "http://x/|http://x/";
    // A line whose first non-blank character is a comma is not an entry, even with blanks before
    // it.
    QTest::newRow("leading comma skipped")
        << QByteArray(",note\r\n  , more\r\nu,t\r\n") << ",note\r\n  , more\r\nu,t\r\n"
        << "u|t";
    QTest::newRow("further commas belong to the text")
        << QByteArray("u,a,b , c\r\n") << "u,a,b , c\r\n"
        << "u|a,b , c";
    // Both parts are trimmed of blanks, and an empty text falls back to the url.
    QTest::newRow("parts trimmed, empty text is url")
        << QByteArray("  u  ,   \r\n") << "  u  ,   \r\n"
        << "u|u";
    QTest::newRow("date stamp is text")
        << QByteArray("u,t   [12/13/26]\r\n") << "u,t   [12/13/26]\r\n"
        << "u|t   [12/13/26]";
    // Only blanks are trimmed, so a tab is a url of its own.
    QTest::newRow("tab is not a blank") << QByteArray("\t,x\r\n") << "\t,x\r\n"
                                        << "\t|x";
    // An escaped comma is not a comma, so the line splits at the first real one.
    QTest::newRow("an escaped comma stays in the url")
        << QByteArray("http://m/@52.5%2C13.4,Map\r\n") << "http://m/@52.5%2C13.4,Map\r\n"
        << "http://m/@52.5%2C13.4|Map";
}

// One row runs through every reader: ReadTextFile from disk, SubjectFileText over bytes held in
// memory, ForEachSubjectEntry streaming the file, and ReadEntries over the loaded text. All of
// them must agree.
void TestSubjectFile::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, entries);

    // The temporary folder and the file inside it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("F.URL"));
    Write(path, bytes);

    ScriptedUserInterface ui;
    const TextFileContent loaded = ReadTextFile(ui, path);
    QVERIFY(loaded.complete);
    QCOMPARE(loaded.text, text);
    // A clean read shows no message and leaves the cursor at its default.
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Default);

    QCOMPARE(SubjectFileText(bytes), text);

    QList<FiledEntry> streamed;
    ForEachSubjectEntry(path, [&](QStringView url, QStringView part) {
        // QStringView does not own its characters, so each view is copied with toString before
        // being kept.
        streamed.append({ url.toString(), part.toString() });
    });
    QCOMPARE(Describe(streamed), entries);
    QCOMPARE(Describe(ReadEntries(text)), entries);
}

// A file longer than the load limit (as the page and Find read it) is read in pieces of
// 256 KiB: a character across the cut stays one, and a stray byte after it reads as it
// does anywhere else.
void TestSubjectFile::readingAcrossPieces()
{
    // "u," plus 262141 a's makes 262143 bytes. The character after them starts one byte before the
    // 262144-byte cut, so three of its four bytes fall in the next piece.
    const QByteArray before = "u," + QByteArray(256 * 1024 - 3, 'a');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("F.URL"));
    Write(path, before + "\xf0\x9f\x98\x80 \xe9\r\nv,\xe6\x97\xa5\r\n");
    QList<FiledEntry> streamed;
    ForEachSubjectEntry(path, [&](QStringView url, QStringView part) {
        streamed.append({ url.toString(), part.toString() });
    });
    QCOMPARE(streamed.size(), 2);
    // mid(2) drops "u,", so the text is the a's, then the character rebuilt whole across the cut,
    // then the blank and the stray byte read as Windows-1252.
    QCOMPARE(streamed.at(0).text,
        QString::fromLatin1(before.mid(2)) + QString::fromUcs4(U"\U0001F600")
            + QStringLiteral(" \u00e9"));
    QCOMPARE(streamed.at(1).text, QStringLiteral("\u65e5"));
}

void TestSubjectFile::entryOfLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isEntry");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::newRow("url and text") << "u,t" << true << "u"
                                  << "t";
    QTest::newRow("blank line") << "   " << false << ""
                                << "";
    // A comma first means no entry, even though text follows it.
    QTest::newRow("comma first") << "  ,t" << false << ""
                                 << "";
    QTest::newRow("blanks inside kept") << " u x , a  b " << true << "u x"
                                        << "a  b";
    QTest::newRow("text of blanks is the url") << "u,   " << true << "u"
                                               << "u";
}

void TestSubjectFile::entryOfLine()
{
    QFETCH(QString, line);
    QFETCH(bool, isEntry);
    QFETCH(QString, url);
    QFETCH(QString, text);
    // ReadEntryLine reads one line on its own and returns no value when the line is not an entry.
    const std::optional<FiledEntry> entry = ReadEntryLine(line);
    QCOMPARE(entry.has_value(), isEntry);
    if (entry) {
        QCOMPARE(entry->url, url);
        QCOMPARE(entry->text, text);
    }
}

// The limit is inclusive: 32000 fits, and one more does not.
void TestSubjectFile::loadLimit()
{
    QVERIFY(FitsLoadLimit(32000));
    QVERIFY(!FitsLoadLimit(32001));
}

QTEST_GUILESS_MAIN(TestSubjectFile)
#include "tst_subjectfile.moc"
