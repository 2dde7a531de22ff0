#pragma once

#include "common/appstate.h"
#include "scripteduserinterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// A data directory of its own in a temporary folder, with helpers to lay out files and
// to look at what is there afterwards.
struct SubjectFixture {
    QTemporaryDir tmp;
    AppState state;
    ScriptedUserInterface ui;

    SubjectFixture()
    {
        state.programDirectory = tmp.path() + QLatin1Char('/');
        state.dataDirectory = tmp.path() + QStringLiteral("/DATA/");
        QDir().mkpath(state.dataDirectory);
    }

    QString data(const QString &name) const { return state.dataDirectory + name; }

    // Lays out the data directory from rows like "NEWS.URL=content" (a file) and
    // "REMOVED/" (a folder).
    void lay(const QStringList &entries) const
    {
        for (const QString &entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                QDir().mkpath(data(entry));
            else
                write(data(entry.section(QLatin1Char('='), 0, 0)),
                    entry.section(QLatin1Char('='), 1).toLatin1());
        }
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(content);
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArrayLiteral("<missing>");
        return file.readAll();
    }

    // Everything in a folder, sorted, folders marked with a trailing "/".
    static QStringList entries(const QString &directory)
    {
        QStringList names;
        const QFileInfoList infos = QDir(directory).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &info : infos)
            names.append(info.fileName() + (info.isDir() ? QStringLiteral("/") : QString()));
        return names;
    }

    // Every file below the data directory's parent with its content, so that a test
    // sees anything that landed outside the data directory too.
    QStringList everything() const
    {
        QStringList all;
        collect(tmp.path(), QString(), all);
        return all;
    }

    static void collect(const QString &root, const QString &prefix, QStringList &out)
    {
        const QFileInfoList infos = QDir(root + QLatin1Char('/') + prefix)
                                        .entryInfoList(QDir::AllEntries | QDir::Hidden
                                                | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
        for (const QFileInfo &info : infos) {
            const QString rel = prefix + info.fileName();
            if (info.isDir()) {
                out.append(rel + QLatin1Char('/'));
                collect(root, rel + QLatin1Char('/'), out);
            } else {
                out.append(rel + QLatin1Char('=') + QString::fromLatin1(read(info.filePath())));
            }
        }
    }

    static bool isRoot() { return geteuid() == 0; }
};
