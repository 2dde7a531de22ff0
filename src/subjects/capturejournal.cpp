/*
 * Keeps a small JSON journal of captures in one file of the state directory, read and rewritten
 * whole on every change. filed and takenBack each load the journal, change the loaded list and
 * save it back; load prunes it to the last MaxAgeDays and the newest MaxRecords records. keysOf
 * turns loaded records into sets of trimmed lines for one subject file. Records match a subject by
 * exact folder and by file name after Files::UpperCaseName. Without a journal path, every call
 * does nothing.
 */
#include "subjects/capturejournal.h"

#include "common/common.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

// Larger than MaxRecords records can need: anything beyond is no journal of ours.
constexpr qint64 MaxJournalBytes = 1024 * 1024;

// The folder must match as written; only the file names go through Files::UpperCaseName on both
// sides.
bool SameSubject(
    const CaptureJournal::Record &record, const QString &dataDirectory, const QString &fileName)
{
    return record.dataDirectory == dataDirectory
        && Files::UpperCaseName(record.fileName) == Files::UpperCaseName(fileName);
}

} // namespace

CaptureJournal::CaptureJournal(const QString &stateDirectory)
{
    // The file name is appended without a separator, so stateDirectory is expected to end in one.
    if (!stateDirectory.isEmpty())
        m_path = stateDirectory + QStringLiteral("captures.json");
}

QString CaptureJournal::key(const QString &line)
{
    return TrimBlanks(line).toString();
}

QList<CaptureJournal::Record> CaptureJournal::load(const QDateTime &now) const
{
    QList<Record> records;
    if (!enabled())
        return records;
    QByteArray bytes;
    try {
        // A journal larger than MaxJournalBytes is treated as empty rather than read.
        if (!Files::FileExists(m_path) || Files::FileSize(m_path) > MaxJournalBytes)
            return records;
        bytes = Files::ReadWholeFile(m_path);
    } catch (const VorrelError &) {
        return records;
    }
    // Invalid JSON, or a document that is not an array, gives an empty array, so a damaged journal
    // loads as no records.
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    const QDateTime oldest = now.addDays(-MaxAgeDays);
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Record record;
        // A record without a time reads as 0, the epoch, and is then dropped as older than
        // MaxAgeDays.
        record.time = QDateTime::fromMSecsSinceEpoch(
            qint64(object.value(QStringLiteral("time")).toDouble()), Qt::UTC);
        record.dataDirectory = object.value(QStringLiteral("folder")).toString();
        record.fileName = object.value(QStringLiteral("file")).toString();
        record.line = object.value(QStringLiteral("line")).toString();
        record.status = object.value(QStringLiteral("takenBack")).toBool() ? Status::TakenBack
                                                                           : Status::Filed;
        record.unsettled = object.value(QStringLiteral("unsettled")).toBool();
        // A record that names no file, or a name that reaches outside its folder, is not
        // ours to act on.
        if (record.time < oldest || record.time > now.addDays(1) || record.line.isEmpty()
            || record.fileName.isEmpty() || record.fileName.contains(QLatin1Char('/'))
            || record.dataDirectory.isEmpty())
            continue;
        // Times up to a day ahead of now are kept, to allow for clocks that run ahead.
        records.append(record);
    }
    // The sort is stable, so records with equal times keep their file order. Trimming then keeps
    // the newest: 250 records lose their first 50.
    std::stable_sort(records.begin(), records.end(),
        [](const Record &a, const Record &b) { return a.time < b.time; });
    if (records.size() > MaxRecords)
        records.erase(records.begin(), records.end() - MaxRecords);
    return records;
}

void CaptureJournal::save(const QList<Record> &records) const
{
    if (!enabled())
        return;
    QJsonArray array;
    // Saving caps the list as well: of 230 records, only those from index 30 on are written.
    const qsizetype first = std::max<qsizetype>(0, records.size() - MaxRecords);
    for (qsizetype i = first; i < records.size(); ++i) {
        const Record &record = records.at(i);
        QJsonObject object;
        object.insert(QStringLiteral("time"), double(record.time.toMSecsSinceEpoch()));
        object.insert(QStringLiteral("folder"), record.dataDirectory);
        object.insert(QStringLiteral("file"), record.fileName);
        object.insert(QStringLiteral("line"), record.line);
        // Both flags are written only when set; load reads a missing flag as false.
        if (record.status == Status::TakenBack)
            object.insert(QStringLiteral("takenBack"), true);
        if (record.unsettled)
            object.insert(QStringLiteral("unsettled"), true);
        array.append(object);
    }
    try {
        // This is the path without its last part, the journal's folder, which is made first.
        QDir().mkpath(m_path.section(QLatin1Char('/'), 0, -2));
        Files::WriteFileSafely(m_path, QJsonDocument(array).toJson(QJsonDocument::Compact));
    } catch (const VorrelError &) {
        // Without the journal nothing is restored; the captures themselves are on disk.
    }
}

void CaptureJournal::filed(const QString &dataDirectory, const QString &fileName,
    const QString &line, const QDateTime &now) const
{
    if (!enabled() || dataDirectory.isEmpty() || fileName.isEmpty())
        return;
    QList<Record> records = load(now);
    // The caller's time is used both for pruning and for the new record.
    records.append({ now, dataDirectory, fileName, line, Status::Filed, false });
    save(records);
}

void CaptureJournal::takenBack(
    const QString &dataDirectory, const QString &fileName, const QString &line) const
{
    if (!enabled())
        return;
    QList<Record> records = load();
    // The latest capture of that line is the one taken back.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->status == Status::Filed && SameSubject(*it, dataDirectory, fileName)
            && key(it->line) == key(line)) {
            it->status = Status::TakenBack;
            it->unsettled = false;
            // The journal is written only when a matching filed record is found.
            save(records);
            return;
        }
    }
}

QSet<QString> CaptureJournal::keysOf(const QList<Record> &records, const QString &dataDirectory,
    const QString &fileName, Status status)
{
    QSet<QString> keys;
    QSet<QString> filedAgain;
    for (const Record &record : records) {
        if (!SameSubject(record, dataDirectory, fileName))
            continue;
        // For TakenBack, a line that also has a record of any other status counts as filed again.
        // Example: Filed "a ", TakenBack "a", TakenBack "b" gives {"b"} for TakenBack and {"a"}
        // for Filed.
        if (record.status == status)
            keys.insert(key(record.line));
        else if (status == Status::TakenBack)
            filedAgain.insert(key(record.line));
    }
    // A line taken back and then filed again is filed.
    for (const QString &again : std::as_const(filedAgain))
        keys.remove(again);
    return keys;
}
