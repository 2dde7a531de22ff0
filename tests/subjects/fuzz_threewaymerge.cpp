// Fuzz target of the three-way merge: whatever the three texts, a line that both the disk
// and the viewer hold is in the merged text whichever side is kept where they clash, and
// every merged line comes from one of the three texts. Built for libFuzzer on request
// (VORREL_FUZZ); the normal build runs the same property through tst_mergeproperty.

#include "subjects/threewaymerge.h"

#include <QHash>
#include <cstdint>
#include <cstdlib>

namespace {

// Bytes as three lists of lines drawn from a few short lines, so that the lists share
// lines, repeat them and move them: byte 0xFF starts the next list.
void SplitInput(const uint8_t *data, size_t size, QStringList (&lists)[3])
{
    int list = 0;
    for (size_t i = 0; i < size && list < 3; ++i) {
        if (data[i] == 0xFF)
            ++list;
        else
            lists[list].append(QStringLiteral("L%1").arg(data[i] % 7));
    }
}

QHash<QString, int> Counts(const QStringList &lines)
{
    QHash<QString, int> counts;
    for (const QString &line : lines)
        ++counts[line];
    return counts;
}

} // namespace

// Also called by tst_mergeproperty, which runs it over inputs of its own.
bool MergePropertyHolds(const uint8_t *data, size_t size)
{
    QStringList lists[3];
    SplitInput(data, size, lists);
    const QStringList &base = lists[0];
    const QStringList &theirs = lists[1];
    const QStringList &mine = lists[2];
    const ThreeWayMerge merge = MergeThreeWay(base, theirs, mine);
    const QHash<QString, int> theirCounts = Counts(theirs);
    const QHash<QString, int> mineCounts = Counts(mine);
    const QHash<QString, int> baseCounts = Counts(base);
    for (const bool keepMine : { true, false }) {
        const QHash<QString, int> merged = Counts(merge.resolved(keepMine));
        for (auto it = theirCounts.cbegin(); it != theirCounts.cend(); ++it) {
            if (merged.value(it.key()) < std::min(it.value(), mineCounts.value(it.key())))
                return false;
        }
        for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
            if (!theirCounts.contains(it.key()) && !mineCounts.contains(it.key())
                && !baseCounts.contains(it.key()))
                return false;
        }
    }
    // Without a clash the answer does not matter.
    return merge.hasClash() || merge.resolved(true) == merge.resolved(false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!MergePropertyHolds(data, size))
        std::abort();
    return 0;
}
