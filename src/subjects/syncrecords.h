#pragma once

#include "platform/files.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What the program remembers, outside the data folder, to merge the versions that sync
// tools leave: which versions of a subject file it wrote itself, and for each subject the
// last version it received from elsewhere (the base of a three-way merge).

// The per-user folder for the program's own records, ending in "/":
// $XDG_STATE_HOME/Calder Fenn/URL Vorrel 95/ (~/.local/state when unset). Not created here.
QString DefaultStateDirectory();

// The program wrote this file just now (a capture, the viewer, a merge...): the version
// it left is ours, not one received from another computer.
void NoteProgramWrite(const QString &path);
// Whether the file as stamped is the version the program wrote last.
bool IsProgramWrite(const QString &path, const Files::FileStamp &stamp);

// The kept bases of one data folder, in stateDirectory's "bases" folder. Each base is at
// most MaxTextFileLength bytes. An empty stateDirectory keeps nothing.
class SubjectBases {
public:
    SubjectBases(const QString &stateDirectory, const QString &dataDirectory);
    bool enabled() const { return !m_folder.isEmpty(); }
    // The base of the subject stored as `fileName` (letter case ignored).
    std::optional<QByteArray> read(const QString &fileName) const;
    // Keeps `bytes` as that subject's base; failures are ignored (no base: merges add).
    void keep(const QString &fileName, const QByteArray &bytes) const;

private:
    QString pathOf(const QString &fileName) const;
    QString m_folder;
    QString m_dataDirectory;
};
