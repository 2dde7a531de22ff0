#pragma once

#include <QDialog>

struct AppState;
class FailureTrap;
class QAction;
class QMenu;
class QListWidget;
class QPushButton;
class UserInterface;

// The subject file list window (frmFileList, "URL Vorrel Data"): the user picks the
// current subject file here, and adds, copies in, renames and removes subject files.
// Insert, Delete, Home and End work whichever control has the focus. Find Links and the
// bookmark commands belong to higher layers: the window asks for them with a signal, and
// whoever opened it connects them (ConnectFileListRequests).
class FileListWindow : public QDialog {
    Q_OBJECT
public:
    explicit FileListWindow(AppState &state, UserInterface &ui, QWidget *parent = nullptr);

public slots:
    void RefreshFileList();
    void UseSelectedFile();
    void AddNewFile();
    void AddCopyOfFile();
    void RenameSelectedFile();
    void RemoveSelectedFile();
    // "FIND...": the Find Links window over this one.
    void FindLinks();
    void ExportAllBookmarks();
    void ExportSelectedBookmarks();
    void ImportBookmarkFile();

signals:
    void findLinksRequested();
    // selectedName: the subject to export; empty for every subject file.
    void exportBookmarksRequested(const QString &selectedName);
    // The list is refreshed by whoever imports, once subject files may have changed.
    void importBookmarksRequested();
    // "CHECK LINKS..." and "CHECK ALL LINKS...": the links of these subject files (their
    // stored names, so that each of two case twins is its own file) are to be checked, in
    // a window over this one.
    void checkLinksRequested(const QStringList &storedFiles);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillList(FailureTrap &trap);
    // Other programs add, rename and remove subject files: the list follows the disk,
    // keeping the entry the user selected.
    void followCollection();
    void refreshFromDisk();
    // Lists the stored files, the one at `row` chosen.
    void showFiles(const QStringList &files, int row);
    QStringList listedFiles() const;
    // Selects the entry of the current subject file, so that a command acts on the subject
    // the main window shows.
    void selectCurrentSubject();
    void addLinkCheckItems(QMenu *menu);
    // The selected entry; empty when nothing is selected.
    QString SelectedName() const;
    // The stored file name of the selected entry (NEWS.URL, news.url); empty when none.
    QString SelectedFile() const;
    // Runs a handler body with failures trapped and reported once at its end.
    template <typename Body> void Handle(Body &&body);

    AppState &m_state;
    UserInterface &m_ui;
    QListWidget *m_list;
    QPushButton *m_cmdUseSelectedFile;
    QPushButton *m_cmdCancel;
    QAction *m_mnuRemove;
};
