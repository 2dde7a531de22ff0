#pragma once

#include <QByteArray>
#include <QTest>

// Subject files as other programs write them, each holding the entries a,Alpha and
// b,Beta: LF line ends (a Linux editor, printf), a UTF-8 byte-order mark, both. Adds the
// column "file" and a row each.
inline void AddForeignSubjectFileRows()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("LF only") << QByteArray("a,Alpha\nb,Beta\n");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf"
                                                   "a,Alpha\r\nb,Beta\r\n");
    QTest::newRow("byte-order mark, LF only") << QByteArray("\xef\xbb\xbf"
                                                            "a,Alpha\nb,Beta");
}
