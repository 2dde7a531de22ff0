#include "subjects/threewaymerge.h"

#include "common/common.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

// Beyond this many cells the table of common lines would cost more than it is worth: the
// differing middle is then taken as one change.
constexpr size_t MaxTableCells = 8u * 1000u * 1000u;

// For each line of `a`, the line of `b` it stays as (a longest common subsequence of
// lines), or -1 where it was removed or changed.
std::vector<int> MatchLines(const std::vector<int> &a, const std::vector<int> &b)
{
    const int n = int(a.size());
    const int m = int(b.size());
    std::vector<int> match(size_t(n), -1);
    int head = 0;
    while (head < n && head < m && a[size_t(head)] == b[size_t(head)]) {
        match[size_t(head)] = head;
        ++head;
    }
    int tailA = n, tailB = m;
    while (tailA > head && tailB > head && a[size_t(tailA - 1)] == b[size_t(tailB - 1)]) {
        --tailA;
        --tailB;
        match[size_t(tailA)] = tailB;
    }
    const int rows = tailA - head;
    const int columns = tailB - head;
    if (rows == 0 || columns == 0 || size_t(rows + 1) * size_t(columns + 1) > MaxTableCells)
        return match;
    // length[i][j]: the longest common subsequence of a[head+i..] and b[head+j..].
    const size_t width = size_t(columns + 1);
    std::vector<quint16> length(size_t(rows + 1) * width, 0);
    for (int i = rows - 1; i >= 0; --i) {
        for (int j = columns - 1; j >= 0; --j) {
            quint16 &cell = length[size_t(i) * width + size_t(j)];
            if (a[size_t(head + i)] == b[size_t(head + j)])
                cell = quint16(length[size_t(i + 1) * width + size_t(j + 1)] + 1);
            else
                cell = std::max(length[size_t(i + 1) * width + size_t(j)],
                    length[size_t(i) * width + size_t(j + 1)]);
        }
    }
    int i = 0, j = 0;
    while (i < rows && j < columns) {
        if (a[size_t(head + i)] == b[size_t(head + j)]) {
            match[size_t(head + i)] = head + j;
            ++i;
            ++j;
        } else if (length[size_t(i + 1) * width + size_t(j)]
            >= length[size_t(i) * width + size_t(j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return match;
}

// One change of one side: base lines [start, end) became `lines` (start == end: lines
// inserted before base line start).
struct Hunk {
    int start;
    int end;
    QStringList lines;
};

// The changes that turn `base` into `other`, in base order, from the line matching.
std::vector<Hunk> Hunks(
    const QStringList &base, const QStringList &other, const std::vector<int> &match)
{
    std::vector<Hunk> hunks;
    const int n = int(base.size());
    const int m = int(other.size());
    int i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && match[size_t(i)] == j) {
            ++i;
            ++j;
            continue;
        }
        const int start = i;
        while (i < n && match[size_t(i)] < 0)
            ++i;
        const int to = i < n ? match[size_t(i)] : m;
        hunks.push_back({ start, i, other.mid(j, to - j) });
        j = to;
    }
    return hunks;
}

// Whether two changes touch the same base lines. Insertions at the edge of another
// change do not; two insertions at one place do (they are settled by keeping both).
bool Overlap(const Hunk &a, const Hunk &b)
{
    if (a.start == a.end && b.start == b.end)
        return a.start == b.start;
    if (a.start == a.end)
        return b.start < a.start && a.start < b.end;
    if (b.start == b.end)
        return a.start < b.start && b.start < a.end;
    return a.start < b.end && b.start < a.end;
}

// Base lines [start, end) with one side's changes inside them applied.
QStringList Apply(const QStringList &base, int start, int end, const std::vector<Hunk> &hunks,
    size_t from, size_t to)
{
    QStringList lines;
    int at = start;
    for (size_t h = from; h < to; ++h) {
        lines += base.mid(at, hunks[h].start - at);
        lines += hunks[h].lines;
        at = hunks[h].end;
    }
    lines += base.mid(at, end - at);
    return lines;
}

// How many times each line stands in a list.
QHash<QString, int> LineCounts(const QStringList &lines)
{
    QHash<QString, int> counts;
    for (const QString &line : lines)
        ++counts[line];
    return counts;
}

// The lines `wanted` holds more often than `lines` does, each as often as it is short.
QHash<QString, int> Shortfall(const QHash<QString, int> &wanted, const QStringList &lines)
{
    QHash<QString, int> missing = wanted;
    for (const QString &line : lines) {
        const auto found = missing.find(line);
        if (found != missing.end() && --*found == 0)
            missing.erase(found);
    }
    return missing;
}

// Puts a line back among the settled lines, after the line that comes before it on disk
// (at the start when none of those is settled).
void SettleWhereTheDiskHasIt(ThreeWayMerge &merge, const QString &line, const QStringList &theirs)
{
    for (qsizetype i = theirs.indexOf(line) - 1; i >= 0; --i) {
        for (ThreeWayMerge::Piece &piece : merge.pieces) {
            const qsizetype at = piece.clash < 0 ? piece.lines.indexOf(theirs.at(i)) : -1;
            if (at >= 0) {
                piece.lines.insert(at + 1, line);
                return;
            }
        }
    }
    if (merge.pieces.isEmpty() || merge.pieces.constFirst().clash >= 0)
        merge.pieces.prepend(ThreeWayMerge::Piece());
    merge.pieces.first().lines.prepend(line);
}

// A line that both the disk and the viewer hold is never lost, whichever side is kept
// where they clash: one side may have moved it into a clash the other side wins, or both
// may have removed a different copy of a repeated line. Each such line is put back into
// the side of the clash that would drop it, so the question shows what each answer keeps,
// or among the settled lines when no clash holds it.
void KeepSharedLines(ThreeWayMerge &merge, const QStringList &theirs, const QStringList &mine)
{
    QHash<QString, int> shared;
    const QHash<QString, int> theirCounts = LineCounts(theirs);
    const QHash<QString, int> mineCounts = LineCounts(mine);
    for (auto it = theirCounts.cbegin(); it != theirCounts.cend(); ++it) {
        const int both = std::min(it.value(), mineCounts.value(it.key()));
        if (both > 0)
            shared.insert(it.key(), both);
    }
    if (shared.isEmpty())
        return;
    for (const bool keepMine : { true, false }) {
        QHash<QString, int> missing = Shortfall(shared, merge.resolved(keepMine));
        for (ThreeWayMerge::Clash &clash : merge.clashes) {
            if (missing.isEmpty())
                break;
            QStringList &kept = keepMine ? clash.mine : clash.theirs;
            const QStringList &dropped = keepMine ? clash.theirs : clash.mine;
            for (const QString &line : dropped) {
                const auto found = missing.find(line);
                if (found == missing.end())
                    continue;
                kept.append(line);
                if (--*found == 0)
                    missing.erase(found);
            }
        }
    }
    // What is still missing was lost outside every clash: among the settled lines when
    // both answers lose it, else in the last clash on the side that loses it.
    QHash<QString, int> mineMissing = Shortfall(shared, merge.resolved(true));
    QHash<QString, int> theirsMissing = Shortfall(shared, merge.resolved(false));
    for (const QString &line : theirs) {
        const int both = std::min(mineMissing.value(line), theirsMissing.value(line));
        if (both == 0)
            continue;
        SettleWhereTheDiskHasIt(merge, line, theirs);
        mineMissing[line] -= 1;
        theirsMissing[line] -= 1;
    }
    for (const bool keepMine : { true, false }) {
        const QHash<QString, int> &missing = keepMine ? mineMissing : theirsMissing;
        for (auto it = missing.cbegin(); it != missing.cend(); ++it) {
            for (int n = 0; n < it.value(); ++n) {
                // Lost by one answer only, so the answers differ and there is a clash.
                if (merge.clashes.isEmpty())
                    SettleWhereTheDiskHasIt(merge, it.key(), theirs);
                else
                    (keepMine ? merge.clashes.last().mine : merge.clashes.last().theirs)
                        .append(it.key());
            }
        }
    }
}

} // namespace

QStringList ThreeWayMerge::resolved(bool keepMine) const
{
    QStringList lines;
    for (const Piece &piece : pieces) {
        if (piece.clash < 0)
            lines += piece.lines;
        else
            lines += keepMine ? clashes[piece.clash].mine : clashes[piece.clash].theirs;
    }
    return lines;
}

ThreeWayMerge MergeThreeWay(
    const QStringList &base, const QStringList &theirs, const QStringList &mine)
{
    // Lines as numbers: equal lines, equal numbers.
    QHash<QString, int> numbers;
    const auto number = [&](const QStringList &lines) {
        std::vector<int> out;
        out.reserve(size_t(lines.size()));
        for (const QString &line : lines) {
            auto found = numbers.constFind(line);
            if (found == numbers.cend())
                found = numbers.insert(line, int(numbers.size()));
            out.push_back(*found);
        }
        return out;
    };
    const std::vector<int> o = number(base);
    const std::vector<int> a = number(theirs);
    const std::vector<int> b = number(mine);
    const std::vector<int> toA = MatchLines(o, a);
    const std::vector<int> toB = MatchLines(o, b);

    const std::vector<Hunk> ours = Hunks(base, mine, toB);
    const std::vector<Hunk> others = Hunks(base, theirs, toA);

    ThreeWayMerge merge;
    const auto settle = [&](const QStringList &lines) {
        if (lines.isEmpty())
            return;
        if (merge.pieces.isEmpty() || merge.pieces.constLast().clash >= 0)
            merge.pieces.append(ThreeWayMerge::Piece());
        merge.pieces.last().lines += lines;
    };
    const auto before = [](const Hunk &x, const Hunk &y) {
        return x.start < y.start || (x.start == y.start && x.end < y.end);
    };
    int at = 0; // base lines before this are settled
    size_t t = 0, m = 0;
    while (t < others.size() || m < ours.size()) {
        const bool both = t < others.size() && m < ours.size();
        if (!both || !Overlap(others[t], ours[m])) {
            // One side's change alone: the earlier of the two next ones.
            const bool theirsFirst
                = m >= ours.size() || (t < others.size() && before(others[t], ours[m]));
            const Hunk &hunk = theirsFirst ? others[t++] : ours[m++];
            settle(base.mid(at, hunk.start - at));
            settle(hunk.lines);
            at = hunk.end;
            continue;
        }
        // Changes of both sides over the same lines: gather every change that overlaps.
        int start = std::min(others[t].start, ours[m].start);
        int end = std::max(others[t].end, ours[m].end);
        const size_t t0 = t, m0 = m;
        ++t;
        ++m;
        for (bool grew = true; grew;) {
            grew = false;
            const Hunk region{ start, end, {} };
            if (t < others.size() && (Overlap(others[t], region) || others[t].start < end)) {
                end = std::max(end, others[t++].end);
                grew = true;
            }
            if (m < ours.size() && (Overlap(ours[m], region) || ours[m].start < end)) {
                end = std::max(end, ours[m++].end);
                grew = true;
            }
        }
        settle(base.mid(at, start - at));
        const QStringList theirPart = Apply(base, start, end, others, t0, t);
        const QStringList myPart = Apply(base, start, end, ours, m0, m);
        if (theirPart == myPart) {
            settle(myPart);
        } else if (start == end) {
            // Both added lines at the same place: a list of links keeps both, theirs first.
            QStringList both = theirPart;
            for (const QString &line : myPart) {
                if (!theirPart.contains(line))
                    both.append(line);
            }
            settle(both);
        } else {
            merge.clashes.append({ theirPart, myPart });
            merge.pieces.append({ QStringList(), int(merge.clashes.size() - 1) });
        }
        at = end;
    }
    settle(base.mid(at));
    KeepSharedLines(merge, theirs, mine);
    return merge;
}

namespace {

// The lines of a text; empty lines at its end are left out, as loading drops them.
QStringList TextLines(const QString &text)
{
    QStringList lines = text.split(CrLf);
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

ThreeWayMerge MergeThreeWayText(const QString &base, const QString &theirs, const QString &mine)
{
    return MergeThreeWay(TextLines(base), TextLines(theirs), TextLines(mine));
}

QString JoinLines(const QStringList &lines)
{
    return lines.join(CrLf);
}
