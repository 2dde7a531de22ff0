#include "platform/codec.h"
#include "tst_platform.h"

#include <QTest>

void TestCodec::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii with line break") << QStringLiteral("abc\r\n") << QByteArray("abc\r\n");
    QTest::newRow("latin-1 range") << QStringLiteral("caf\u00e9 \u00fc") << QByteArray("caf\xe9 \xfc");
    QTest::newRow("euro and quotes") << QStringLiteral("\u20ac \u201cq\u201d") << QByteArray("\x80 \x93q\x94");
    QTest::newRow("outside the code page") << QStringLiteral("\u4e2d") << QByteArray("&#20013;");
    QTest::newRow("astral character") << QString::fromUcs4(U"\U0001F600") << QByteArray("&#128512;");
    QTest::newRow("lone surrogate kept as number") << QString(QChar(0xD800)) << QByteArray("&#55296;");
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray(1, '\0');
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
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x80") << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("utf-8 from a Linux editor") << QByteArray("caf\xc3\xa9 \xe2\x82\xac")
                                               << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("invalid utf-8 falls back") << QByteArray("\xc3(") << QStringLiteral("\u00c3(");
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("character reference stays text") << QByteArray("&#20013;") << QStringLiteral("&#20013;");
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
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QCOMPARE(EncodeText(DecodeText(all)), all);
}
