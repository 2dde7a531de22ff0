/*
 * Checks text conversion between QString and bytes through EncodeText, DecodeText and
 * EncodingCheck, using Qt Test data tables. Encoding writes each character found in the
 * single-byte code page as one byte, and any other character as a decimal character reference.
 * Decoding reads the bytes as UTF-8 when the whole buffer is valid UTF-8, and as Windows-1252
 * otherwise. EncodingCheck is fed the bytes in pieces and must reach the same verdict however they
 * are split.
 */
#include "platform/codec.h"
#include "tst_platform.h"

#include <QTest>

void TestCodec::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii with line break") << QStringLiteral("abc\r\n") << QByteArray("abc\r\n");
    QTest::newRow("latin-1 range")
        << QStringLiteral("caf\u00e9 \u00fc") << QByteArray("caf\xe9 \xfc");
    QTest::newRow("euro and quotes")
        << QStringLiteral("\u20ac \u201cq\u201d") << QByteArray("\x80 \x93q\x94");
    // U+4E2D is 20013 in decimal, so this character becomes the eight-byte reference "&#20013;".
    QTest::newRow("outside the code page") << QStringLiteral("\u4e2d") << QByteArray("&#20013;");
    // The surrogate pair is joined first, so U+1F600 gives one reference, 128512, rather than one
    // reference per UTF-16 unit.
    QTest::newRow("astral character")
        << QString::fromUcs4(U"\U0001F600") << QByteArray("&#128512;");
    // An unpaired high surrogate has nothing to join with, so the value of its own unit, 0xD800
    // (55296), is written.
    QTest::newRow("lone surrogate kept as number")
        << QString(QChar(0xD800)) << QByteArray("&#55296;");
    // NUL is an ordinary byte here, not a terminator; QByteArray(1, '\0') holds it with size 1.
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray(1, '\0');
    // Long enough for runs of plain ASCII to be taken several characters at a time.
    QTest::newRow("ascii runs between others")
        << QStringLiteral("abcdefghijklmnop\u00e9qrstuvwxyz0123\u20ac456789ABCDEFGH\u4e2dIJKLMNOPQR"
                          "STUVWXY\u00ff")
        << QByteArray("abcdefghijklmnop\xe9qrstuvwxyz0123\x80"
                      "456789ABCDEFGH&#20013;IJKLMNOPQRSTUVWXY\xff");
    // The pair comes right after an ASCII run, so whatever ends the run must keep both units
    // together for a single reference.
    QTest::newRow("surrogate pair after a run") << QStringLiteral("abcdefg")
            + QString::fromUcs4(U"\U0001F600")
            + QStringLiteral("hijklmnopq") << QByteArray("abcdefg&#128512;hijklmnopq");
}

void TestCodec::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeText(text), bytes);
}

void TestCodec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
    // Byte 0x80 standing alone is not valid UTF-8, so the whole buffer, 0xE9 included, is read as
    // Windows-1252.
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x80")
                                  << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("utf-8 from a Linux editor")
        << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("caf\u00e9 \u20ac");
    // 0xC3 needs a continuation byte and '(' is not one, so both bytes are read as Windows-1252,
    // one character each.
    QTest::newRow("invalid utf-8 falls back") << QByteArray("\xc3(") << QStringLiteral("\u00c3(");
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("long windows-1252")
        << QByteArray("abcdefghijklmnopqrstuvwxyz\x80\x9f\xa0 0123456789ABCDEFGHIJ\xe9")
        << QStringLiteral(
               "abcdefghijklmnopqrstuvwxyz\u20ac\u0178\u00a0 0123456789ABCDEFGHIJ\u00e9");
    // The UTF-8 byte order mark is not stripped; it stays as U+FEFF at the front of the text.
    QTest::newRow("byte order mark kept")
        << QByteArray("\xef\xbb\xbfu,caf\xc3\xa9") << QStringLiteral("\ufeffu,caf\u00e9");
    // Decoding does not undo the references that EncodeText writes, so characters outside the code
    // page do not survive a round trip.
    QTest::newRow("character reference stays text")
        << QByteArray("&#20013;") << QStringLiteral("&#20013;");
}

void TestCodec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeText(bytes), text);
}

void TestCodec::everyByteSurvivesARoundTrip()
{
    // Every byte but those that would make the whole file valid UTF-8 on their own.
    QByteArray all;
    // The 0x80 that follows 0x7F makes the buffer invalid UTF-8, so it is decoded through the
    // fallback, and each of the 256 byte values must then encode back to itself.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QCOMPARE(EncodeText(DecodeText(all)), all);
}

void TestCodec::encodingCheckInPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    // Pure ASCII is reported as Windows1252, not Utf8; only a real multi-byte sequence selects
    // UTF-8.
    QTest::newRow("ascii") << QByteArray("http://a/,text\r\n") << false;
    QTest::newRow("two-byte") << QByteArray("a,caf\xc3\xa9\r\n") << true;
    QTest::newRow("three-byte") << QByteArray("\xe2\x82\xac 10") << true;
    QTest::newRow("four-byte") << QByteArray("x\xf0\x9f\x98\x80y") << true;
    QTest::newRow("windows-1252") << QByteArray("a,caf\xe9 \x80\r\n") << false;
    QTest::newRow("valid, then invalid") << QByteArray("\xc3\xa9 ok \xe9") << false;
    // A sequence still open when the input ends counts as invalid, so encoding() must judge what
    // is pending and not only what it has already seen.
    QTest::newRow("cut off at the end") << QByteArray("ok \xc3\xa9 \xe2\x82") << false;
    QTest::newRow("continuation without lead") << QByteArray("ab\xa9") << false;
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("no such lead") << QByteArray("\xf8\x88\x80\x80\x80") << false;
    QTest::newRow("beyond the last code point") << QByteArray("\xf4\x90\x80\x80") << false;
}

void TestCodec::encodingCheckInPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const TextEncoding expected = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    // The same answer wherever the file is cut into pieces.
    for (qsizetype cut1 = 0; cut1 <= bytes.size(); ++cut1) {
        // Because cut1 <= cut2, any piece may be empty; a six-byte row such as "three-byte" is
        // tried at (6+1)(6+2)/2 = 28 cut pairs.
        for (qsizetype cut2 = cut1; cut2 <= bytes.size(); ++cut2) {
            // A fresh check for each split, so no state carries over from one attempt to the next.
            EncodingCheck check;
            check.add(QByteArrayView(bytes).first(cut1));
            check.add(QByteArrayView(bytes).sliced(cut1, cut2 - cut1));
            check.add(QByteArrayView(bytes).sliced(cut2));
            // QCOMPARE alone would not show which split failed, so the cut positions are logged
            // first.
            if (check.encoding() != expected)
                qWarning() << "cut at" << cut1 << cut2;
            QCOMPARE(check.encoding(), expected);
        }
    }
    EncodingCheck byBytes;
    // One byte per call is the finest split, so every multi-byte sequence has to be put together
    // across calls.
    for (const char c : bytes)
        byBytes.add(QByteArrayView(&c, 1));
    QCOMPARE(byBytes.encoding(), expected);
}
