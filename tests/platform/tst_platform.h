/*
 * Declares the two Qt Test classes of the platform test program. TestCodec pairs data slots with
 * encode and decode tests. TestFiles works on files inside a temporary folder held in m_dir, and
 * reaches them through path() and writeRaw.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void everyByteSurvivesARoundTrip();
    void encodingCheckInPieces_data();
    void encodingCheckInPieces();
};

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void findEntryIgnoresCase_data();
    void findEntryIgnoresCase();
    void matchingEntriesFindsEveryCase();
    void checkFileName_data();
    void checkFileName();
    void createDirectoryThatExists();
    void openForAppendCreatesAndRefuses();
    void safeWriteReplacesContent();
    void safeWriteRefusesReadOnlyFile();
    void safeWriteKeepsPermissionsAndFollowsLinks();
    void safeWriteIntoMissingFolder();
    void safeWriteNewFileModeFollowsUmask();
    void safeWriteLongestName();
    void writeInPieces_data();
    void writeInPieces();
    void writeInPiecesRefusesReadOnlyFile();
    void inputFileReadsInPiecesAndRewinds();
    void copyAndRemove();
    void moveFile_data();
    void moveFile();
    void moveFileAcrossFileSystems();
    void onlyRegularFilesAreListedAndOpened();
    void listFilesBySuffix();
    void entryInsideFollowsNoLink_data();
    void entryInsideFollowsNoLink();
    void linksRefused();
    void safeWriteSyncsTheFolderAfterTheRename();
    void failedModeChangeLeavesNothingBehind();
    void leftTemporariesRemoved();

private:
    /* Builds the full path of a name inside the temporary folder; m_dir must already hold a
       folder, since it is dereferenced without a check. */
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    void writeRaw(const QString &name, const QByteArray &bytes) const;
    /* Owns the temporary folder, which QTemporaryDir deletes along with its contents when
       destroyed. */
    std::unique_ptr<QTemporaryDir> m_dir;
};
