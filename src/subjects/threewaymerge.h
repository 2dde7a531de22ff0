#pragma once

#include <QList>
#include <QStringList>

// A line-based three-way merge: the text as it was (`base`), as another program left it
// on disk (`theirs`) and as the user edited it (`mine`). Lines changed on one side only
// take that side's change; where both sides changed the same lines differently, that is a
// clash, and each clash is kept with both versions so the user can choose. A line that
// both `theirs` and `mine` hold (as often as the two have it in common) is in the merged
// lines whichever side each clash is settled for: a clash's side holds such a line when
// choosing that side would otherwise lose it, so each side shows what choosing it keeps.
struct ThreeWayMerge {
    struct Clash {
        QStringList theirs;
        QStringList mine;
    };
    // The merged text in pieces: each piece either settled lines, or one clash.
    struct Piece {
        QStringList lines; // settled lines; empty for a clash
        int clash = -1; // index into clashes, or -1
    };
    QList<Piece> pieces;
    QList<Clash> clashes;

    bool hasClash() const { return !clashes.isEmpty(); }
    // The merged lines, each clash settled for one side.
    QStringList resolved(bool keepMine) const;
};

ThreeWayMerge MergeThreeWay(
    const QStringList &base, const QStringList &theirs, const QStringList &mine);

// The same for texts with CR LF line breaks. Empty lines at the ends of the texts do
// not take part: the merged lines are joined with CR LF and end without one.
ThreeWayMerge MergeThreeWayText(const QString &base, const QString &theirs, const QString &mine);
QString JoinLines(const QStringList &lines);
