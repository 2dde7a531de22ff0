#pragma once

#include "testwaits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Drives the test browser (tests/tools/testbrowser) for one test: installs it under the
// file names a test needs, writes its script, reads what it recorded, and ends every
// instance that recorded a start when the test is done.
class TestBrowser {
public:
    struct Record {
        QString event; // start, ready, nameTaken, nobus, request, exit
        qint64 pid = 0;
        QStringList arguments; // start: the command line, program first
        QString busName; // ready, nameTaken
        QString topic; // request
        QString item; // request
        QString action; // request
    };

    TestBrowser();
    ~TestBrowser();
    TestBrowser(const TestBrowser &) = delete;
    TestBrowser &operator=(const TestBrowser &) = delete;

    bool isValid() const { return m_dir.isValid(); }

    // A link to the test browser at <temporary folder>/<folder>/<fileName>; returns its path.
    QString install(const QString &fileName, const QString &folder = QStringLiteral("bin"));

    // A file that is there but cannot be started.
    QString installNotExecutable(const QString &fileName);

    // The actions for the requests to come, in order (see testbrowser.cpp). Counting
    // starts at each browser process's first request.
    void setScript(const QStringList &actions);

    QList<Record> records() const;
    QList<Record> records(const QString &event) const;
    QList<Record> requests() const { return records(QStringLiteral("request")); }
    QList<Record> starts() const { return records(QStringLiteral("start")); }

    // Waits until `count` instances have recorded their start: a started program takes a
    // moment to come up.
    bool waitForStarts(int count, int timeoutMs = WaitLimitMs) const;

    // Waits until `count` instances own their name (or gave up on it).
    bool waitForInstances(int count, int timeoutMs = WaitLimitMs) const;

    // Starts the browser at `path` as if the user had opened it, and waits until it owns
    // its name. False if it did not come up.
    bool startRunning(const QString &path);

    // Ends the instances started so far and waits until their names are free.
    bool stopAll();

    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_logPath;
    QString m_scriptPath;
};
