#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

// A file's bytes, or "<missing>" when it cannot be read, so a failed comparison says why.
inline QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

// Puts exactly these bytes in the file; the test fails when that cannot be done.
inline void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Everything in a folder by name, hidden files too: what a writer may have left behind.
inline QStringList FolderEntries(const QString &directory)
{
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Lines of a subject file, about `size` bytes in all.
inline QByteArray SubjectBytes(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size - 60; ++i)
        bytes += "http://example.org/page" + QByteArray::number(i) + ",Entry number "
            + QByteArray::number(i) + "\r\n";
    return bytes;
}
