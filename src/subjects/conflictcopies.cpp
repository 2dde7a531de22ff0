#include "subjects/conflictcopies.h"

#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectfile.h"
#include "subjects/textfiles.h"
#include "subjects/threewaymerge.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace {

// Each pattern gives the subject's name in its first group and the extension in its last.
const QList<QRegularExpression> &ConflictPatterns()
{
    constexpr auto options = QRegularExpression::CaseInsensitiveOption
        | QRegularExpression::DotMatchesEverythingOption;
    static const QList<QRegularExpression> patterns = {
        // Syncthing: NEWS.sync-conflict-20261214-032203-2F6QZKS.URL
        QRegularExpression(
            QStringLiteral("^(.+)\\.sync-conflict-\\d{8}-\\d{6}-[a-z0-9]+(\\.url)$"), options),
        // Nextcloud and ownCloud: NEWS (conflicted copy 2026-12-14 032203).URL
        QRegularExpression(
            QStringLiteral("^(.+) \\(conflicted copy \\d{4}-\\d{2}-\\d{2} \\d{6}\\)(\\.url)$"),
            options),
        // Dropbox: NEWS (Anna's conflicted copy 2026-12-14).URL, perhaps numbered after.
        QRegularExpression(
            QStringLiteral(
                "^(.+) \\(.+ conflicted copy \\d{4}-\\d{2}-\\d{2}\\)( \\(\\d+\\))?(\\.url)$"),
            options),
    };
    return patterns;
}

// The subject of one conflict copy; the subject may be a conflict copy itself.
QString OneStepSubject(const QString &fileName)
{
    for (const QRegularExpression &pattern : ConflictPatterns()) {
        const QRegularExpressionMatch match = pattern.match(fileName);
        if (match.hasMatch())
            return match.captured(1) + match.captured(match.lastCapturedIndex());
    }
    return QString();
}

std::optional<QByteArray> BytesIfThere(const QString &path)
{
    if (!Files::PathExists(path))
        return std::nullopt;
    return Files::ReadWholeFile(path, Files::Links::Refuse);
}

// The lines of a subject file's bytes, by the one reader's rules.
QStringList LinesOf(const QByteArray &bytes)
{
    const QString text = SubjectFileText(bytes);
    QStringList lines = text.split(CrLf);
    lines.removeLast(); // every line ends in CR LF, so the last piece is empty
    return lines;
}

// Moves the copy into REMOVED under its own name, or the next free one: nothing there is
// ever written over.
void MoveCopyToRemoved(const QString &dataDirectory, const QString &copyName)
{
    QString removed = Files::FindEntry(dataDirectory, RemovedFolder);
    if (removed.isEmpty()) {
        removed = RemovedFolder;
        Files::CreateDirectory(dataDirectory + removed);
    } else if (Files::EntryInside(dataDirectory, removed) != Files::EntryKind::Directory) {
        throw VorrelError(ErrorNumber::PathFileAccessError);
    }
    const QString directory = dataDirectory + removed + PathSeparator;
    const QString stem = copyName.chopped(4);
    const QString extension = copyName.right(4);
    for (int n = 1; n < 100000; ++n) {
        const QString name
            = n == 1 ? copyName : stem + QLatin1Char('-') + QString::number(n) + extension;
        if (!Files::FindEntry(directory, name).isEmpty())
            continue;
        try {
            Files::MoveFile(dataDirectory + copyName, directory + name);
            return;
        } catch (const VorrelError &error) {
            // Taken meanwhile: the next name.
            if (error.number() != ErrorNumber::FileAlreadyExists)
                throw;
        }
    }
    throw VorrelError(ErrorNumber::FileAlreadyExists);
}

} // namespace

QString ConflictCopySubject(const QString &fileName)
{
    QString subject = OneStepSubject(fileName);
    // A copy of a copy belongs to the first file too.
    for (QString next = OneStepSubject(subject); !next.isEmpty(); next = OneStepSubject(subject))
        subject = next;
    return subject;
}

bool IsConflictCopyName(const QString &fileName)
{
    return !OneStepSubject(fileName).isEmpty();
}

MergedLines MergeCopyLines(const QStringList &subjectLines, const QStringList &copyLines)
{
    MergedLines merged;
    merged.lines = subjectLines;
    while (!merged.lines.isEmpty() && TrimBlanks(merged.lines.constLast()).isEmpty())
        merged.lines.removeLast();
    QSet<QString> held;
    for (const QString &line : std::as_const(merged.lines))
        held.insert(TrimBlanks(line).toString());
    for (const QString &line : copyLines) {
        const QString key = TrimBlanks(line).toString();
        if (key.isEmpty() || held.contains(key))
            continue;
        held.insert(key);
        merged.lines.append(line);
        ++merged.added;
    }
    return merged;
}

namespace {

QStringList WithoutTrailingBlankLines(QStringList lines)
{
    while (!lines.isEmpty() && TrimBlanks(lines.constLast()).isEmpty())
        lines.removeLast();
    return lines;
}

QHash<QString, int> KeyCounts(const QStringList &lines)
{
    QHash<QString, int> counts;
    for (const QString &line : lines)
        ++counts[TrimBlanks(line).toString()];
    return counts;
}

} // namespace

ContextMerge MergeWithContext(
    const QStringList &subjectLines, const QStringList &copyLines, const MergeContext &context)
{
    ContextMerge merged;
    if (!context.base) {
        merged.lines = MergeCopyLines(subjectLines, copyLines).lines;
    } else {
        // The empty line a file may end in is no line of the merge: matched against another
        // file's, it would land between the lines added.
        const ThreeWayMerge merge = MergeThreeWay(WithoutTrailingBlankLines(*context.base),
            WithoutTrailingBlankLines(subjectLines), WithoutTrailingBlankLines(copyLines));
        for (const ThreeWayMerge::Piece &piece : merge.pieces) {
            if (piece.clash < 0) {
                merged.lines += piece.lines;
                continue;
            }
            // A real clash: nothing is lost, both versions stay, the subject's first.
            const ThreeWayMerge::Clash &clash = merge.clashes.at(piece.clash);
            merged.lines += clash.theirs;
            for (const QString &line : clash.mine)
                if (!clash.theirs.contains(line))
                    merged.lines.append(line);
            ++merged.clashes;
        }
        // A line both sides added at different places is kept once: no line is there more
        // often than on either side.
        const QHash<QString, int> inSubject = KeyCounts(subjectLines);
        const QHash<QString, int> inCopy = KeyCounts(copyLines);
        QHash<QString, int> kept;
        QStringList lines;
        for (const QString &line : std::as_const(merged.lines)) {
            const QString key = TrimBlanks(line).toString();
            if (!key.isEmpty() && ++kept[key] > std::max(inSubject.value(key), inCopy.value(key)))
                continue;
            lines.append(line);
        }
        merged.lines = WithoutTrailingBlankLines(lines);
    }
    if (!context.takenBack.isEmpty()) {
        merged.lines.removeIf([&](const QString &line) {
            return context.takenBack.contains(TrimBlanks(line).toString());
        });
    }
    return merged;
}

ConflictMergeResult MergeConflictCopy(
    const QString &dataDirectory, const QString &copyName, const MergeContext &context)
{
    ConflictMergeResult result;
    const QString subjectFile = ConflictCopySubject(copyName);
    if (subjectFile.isEmpty())
        return result;
    result.subjectName = subjectFile.chopped(4);
    const QString copyPath = dataDirectory + copyName;
    // A link here could be read wherever it points, or written through: such a name is
    // left as it is, whichever of the three it is.
    const auto notOrdinary = [&](const QString &name) {
        result.outcome = ConflictMergeResult::Outcome::NotOrdinary;
        result.offender = name;
        return result;
    };
    try {
        switch (Files::EntryInside(dataDirectory, copyName)) {
        case Files::EntryKind::RegularFile:
            break;
        case Files::EntryKind::Missing:
            return result;
        default:
            return notOrdinary(copyName);
        }
        const QString found = Files::FindEntry(dataDirectory, subjectFile);
        const QString subjectPath = dataDirectory + (found.isEmpty() ? subjectFile : found);
        if (!found.isEmpty()) {
            result.subjectName = found.chopped(4);
            const Files::EntryKind kind = Files::EntryInside(dataDirectory, found);
            if (kind != Files::EntryKind::RegularFile && kind != Files::EntryKind::Missing)
                return notOrdinary(found);
        }
        const QString removed = Files::FindEntry(dataDirectory, RemovedFolder);
        if (!removed.isEmpty()
            && Files::EntryInside(dataDirectory, removed) != Files::EntryKind::Directory)
            return notOrdinary(removed);
        if (found.isEmpty()) {
            // A file named like a copy whose subject does not exist may well be a subject
            // someone named so: it is kept whole, as that subject, never moved away.
            Files::MoveFile(copyPath, subjectPath);
            result.outcome = ConflictMergeResult::Outcome::BecameSubject;
            return result;
        }
        // Another program may be writing either file: read again until both hold still.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qint64 subjectSize
                = Files::PathExists(subjectPath) ? Files::FileSize(subjectPath) : 0;
            const qint64 copySize = Files::FileSize(copyPath);
            if (subjectSize > MaxTextFileLength || copySize > MaxTextFileLength) {
                result.outcome = ConflictMergeResult::Outcome::TooLong;
                result.length = subjectSize + copySize;
                return result;
            }
            const std::optional<QByteArray> subjectBefore = BytesIfThere(subjectPath);
            const QByteArray copyBefore = Files::ReadWholeFile(copyPath, Files::Links::Refuse);
            // The lines come from the bytes that are compared with the disk before writing.
            const QStringList subjectLines
                = subjectBefore ? LinesOf(*subjectBefore) : QStringList();
            const QStringList copyLines = LinesOf(copyBefore);
            const ContextMerge merged = MergeWithContext(subjectLines, copyLines, context);
            const QSet<QString> before = [&] {
                QSet<QString> keys;
                for (const QString &line : context.base ? *context.base : subjectLines)
                    keys.insert(TrimBlanks(line).toString());
                return keys;
            }();
            const QHash<QString, int> subjectCounts = KeyCounts(subjectLines);
            int added = 0;
            QStringList newLines;
            QSet<QString> seenNew;
            for (const QString &line : merged.lines) {
                const QString key = TrimBlanks(line).toString();
                if (key.isEmpty())
                    continue;
                if (!subjectCounts.contains(key))
                    ++added;
                if (!before.contains(key) && !seenNew.contains(key)) {
                    seenNew.insert(key);
                    newLines.append(line);
                }
            }
            if (merged.lines != WithoutTrailingBlankLines(subjectLines)) {
                const QString text = merged.lines.join(CrLf);
                const qint64 length = TextFileLength(text);
                if (length > MaxTextFileLength) {
                    result.outcome = ConflictMergeResult::Outcome::TooLong;
                    result.length = length;
                    return result;
                }
                // Never over a change we have not seen.
                if (BytesIfThere(subjectPath) != subjectBefore)
                    continue;
                WriteTextFileOrThrow(subjectPath, text, SubjectFileEncoding, Files::Links::Refuse);
            }
            // A copy that changed meanwhile is merged again: what was added stays added.
            if (Files::ReadWholeFile(copyPath, Files::Links::Refuse) != copyBefore)
                continue;
            MoveCopyToRemoved(dataDirectory, copyName);
            result.outcome = ConflictMergeResult::Outcome::Merged;
            result.added = added;
            result.newLines = newLines;
            result.received = int(newLines.size());
            result.clashes = merged.clashes;
            return result;
        }
    } catch (const VorrelError &error) {
        // Left as it is, for the next look at the folder.
        result.error = error.number();
    }
    return result;
}

int AppendLinesToSubject(const QString &path, const QStringList &lines)
{
    try {
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Only a subject file itself: never written through a link.
            if (!Files::FileExists(path) || QFileInfo(path).isSymLink()
                || Files::FileSize(path) > MaxTextFileLength)
                return 0;
            const QByteArray before = Files::ReadWholeFile(path, Files::Links::Refuse);
            QStringList subjectLines = WithoutTrailingBlankLines(LinesOf(before));
            QSet<QString> held;
            for (const QString &line : std::as_const(subjectLines))
                held.insert(TrimBlanks(line).toString());
            int added = 0;
            for (const QString &line : lines) {
                const QString key = TrimBlanks(line).toString();
                if (key.isEmpty() || held.contains(key))
                    continue;
                held.insert(key);
                subjectLines.append(line);
                ++added;
            }
            if (added == 0)
                return 0;
            const QString text = subjectLines.join(CrLf);
            if (TextFileLength(text) > MaxTextFileLength)
                return 0;
            // Never over a change we have not seen.
            if (Files::ReadWholeFile(path, Files::Links::Refuse) != before)
                continue;
            WriteTextFileOrThrow(path, text, SubjectFileEncoding, Files::Links::Refuse);
            return added;
        }
    } catch (const VorrelError &) {
        // Left for the next look at the folder.
    }
    return 0;
}

QString ConflictMergeMessage(const QString &copyName, const ConflictMergeResult &result)
{
    switch (result.outcome) {
    case ConflictMergeResult::Outcome::Merged: {
        QStringList parts;
        if (result.received == 1)
            parts.append(QStringLiteral("1 link from another computer was added to %1.")
                             .arg(result.subjectName));
        else if (result.received > 1)
            parts.append(QStringLiteral("%1 links from another computer were added to %2.")
                             .arg(result.received)
                             .arg(result.subjectName));
        if (result.clashes == 1)
            parts.append(QStringLiteral("A line of %1 was changed differently on two computers: "
                                        "both versions are kept.")
                             .arg(result.subjectName));
        else if (result.clashes > 1)
            parts.append(QStringLiteral("%1 places in %2 were changed differently on two "
                                        "computers: both versions are kept.")
                             .arg(result.clashes)
                             .arg(result.subjectName));
        return parts.join(QLatin1Char(' '));
    }
    case ConflictMergeResult::Outcome::TooLong:
        return QStringLiteral(
            "Another computer saved a second version of %1 as \"%2\". Its links were not added to "
            "%1: together they would be %3 bytes long, more than the 32000 bytes a subject file "
            "may hold.\r\n\r\nThe second version stays in the data folder. Move some links from "
            "%1 into another subject file; they are then added at once.")
            .arg(result.subjectName, copyName)
            .arg(result.length);
    case ConflictMergeResult::Outcome::BecameSubject:
        return QStringLiteral(
            "\"%1\" is named like the second version of %2 that a sync tool keeps when two "
            "computers change a file at once, but there was no subject %2. It is now the "
            "subject %2, with everything it held.")
            .arg(copyName, result.subjectName);
    case ConflictMergeResult::Outcome::NotOrdinary:
        return QStringLiteral(
            "Another computer saved a second version of %1 as \"%2\". Its links were not "
            "added to %1: \"%3\" in the data folder is a link or no ordinary file, and "
            "the program reads and writes only ordinary files there on its own.\r\n\r\n"
            "The second version stays in the data folder as it is.")
            .arg(result.subjectName, copyName, result.offender);
    case ConflictMergeResult::Outcome::Failed:
        if (result.error == 0)
            return QString();
        return QStringLiteral(
            "Another computer saved a second version of %1 as \"%2\". Its links could "
            "not be added to %1 yet: %3\r\n\r\nThe second version stays in the data "
            "folder; the program tries again now and then, less often the longer it "
            "fails.")
            .arg(result.subjectName, copyName, ErrorReportText(result.error));
    }
    return QString();
}
