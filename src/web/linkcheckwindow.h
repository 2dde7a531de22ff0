#pragma once

#include "web/deadlinks.h"
#include "web/linkcheck.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

struct AppState;
class UserInterface;
class BrowserConversation;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// "Check Links" (frmCheckLinks): checks every link of the given subject files (their stored
// names) as soon as it opens, with a progress bar and Cancel, and lists those gone, moved
// for good or failing. From the list the user opens a link in the browser, puts a moved link's new
// address in its place, or retires links; each change is confirmed first.
class LinkCheckWindow : public QDialog {
    Q_OBJECT
public:
    LinkCheckWindow(AppState &state, UserInterface &ui, const QStringList &storedFiles,
        QWidget *parent = nullptr);
    ~LinkCheckWindow() override;

    LinkChecker &checker() { return *m_checker; }
    void setConversation(std::unique_ptr<BrowserConversation> conversation);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // The window's size and its columns' widths are kept for the next time it opens.
    void hideEvent(QHideEvent *event) override;

private:
    void startCheck();
    void linkChecked(const QString &address, const LinkVerdict &verdict);
    void checkFinished(bool cancelled);
    void updateButtons();
    // Widths for the columns after a check, the last one always in view.
    void fitColumns();
    void restoreLayout();
    void keepLayout();
    QList<int> selectedRows() const;
    void cmdOpenClick();
    void cmdReplaceClick();
    void cmdRetireClick();
    void changeAfterAsking(
        const QString &question, const std::function<LinkChangeResult()> &change);
    void dropRows(const QList<FiledLink> &changed);
    void tellMissing(const QList<FiledLink> &missing);

    AppState &m_state;
    UserInterface &m_ui;
    QStringList m_files;
    std::unique_ptr<BrowserConversation> m_conversation;
    LinkChecker *m_checker;
    QList<FiledLink> m_links;
    QHash<QString, QList<int>> m_byAddress; // address -> indexes into m_links
    // The links listed, by the row they are shown in: index into m_links and verdict.
    struct Listed {
        int link;
        LinkVerdict verdict;
    };
    QList<Listed> m_listed;
    int m_checkedCount = 0;
    bool m_started = false;
    bool m_unreachable = false;
    bool m_columnsKept = false; // the widths the user left last time are in place

    QLabel *m_lblProgress;
    QProgressBar *m_progress;
    QPushButton *m_cmdCancelCheck;
    QTreeWidget *m_results;
    QPushButton *m_cmdOpen;
    QPushButton *m_cmdReplace;
    QPushButton *m_cmdRetire;
    QPushButton *m_cmdClose;
};
