#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// The captures of the last days, kept outside the data folder, so that an entry a sync
// tool loses on its way between computers is filed again. Each record holds the entry line,
// the subject file it went into and when; nothing else. The journal is small: records
// older than MaxAgeDays go, and at most MaxRecords stay.
class CaptureJournal {
public:
    static constexpr int MaxAgeDays = 3;
    static constexpr int MaxRecords = 200;

    enum class Status {
        Filed, // in its subject, as far as we know
        TakenBack, // taken back, or removed by the user of this computer: never filed again
    };
    struct Record {
        QDateTime time;
        QString dataDirectory; // the data folder it was filed in
        QString fileName; // the subject file as stored
        QString line; // the entry line as written
        Status status = Status::Filed;
        // A conflict copy of its subject came up since it was last seen in the subject: it
        // may have been lost in the merge, and is looked for once the copies are gone.
        bool unsettled = false;
    };

    // The journal in stateDirectory; an empty stateDirectory keeps nothing.
    explicit CaptureJournal(const QString &stateDirectory);
    bool enabled() const { return !m_path.isEmpty(); }

    // Read from disk (a missing or unreadable journal is empty) and pruned.
    QList<Record> load(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // Written back; failures are ignored (the journal is a safety net, not the data).
    void save(const QList<Record> &records) const;

    // A capture was filed / taken back.
    void filed(const QString &dataDirectory, const QString &fileName, const QString &line,
        const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    void takenBack(
        const QString &dataDirectory, const QString &fileName, const QString &line) const;

    // The comparison key of a line: the line without blanks around it.
    static QString key(const QString &line);
    // Keys of the lines this computer filed into the subject and has not taken back; and
    // of those it took back.
    static QSet<QString> keysOf(const QList<Record> &records, const QString &dataDirectory,
        const QString &fileName, Status status);

private:
    QString m_path;
};
