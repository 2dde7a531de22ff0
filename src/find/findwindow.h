#pragma once

#include "find/linkindex.h"

#include <QDialog>
#include <memory>
#include <vector>

struct AppState;
class BrowserConversation;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class UserInterface;

// "Find Links" (frmFindLinks): every link of every subject file whose URL or text holds
// all the words typed, found as the user types. Enter or a double click shows the link
// in the browser; "Use this file" makes its subject file the current one; Esc closes.
class FindWindow : public QDialog {
    Q_OBJECT
public:
    FindWindow(AppState &state, UserInterface &ui, QWidget *parent = nullptr);
    ~FindWindow() override;

    // The conversation used to reach the browser (a fake in tests).
    void setConversation(std::unique_ptr<BrowserConversation> conversation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ResultModel;

    void followCollection();
    void indexReady();
    void search();
    void browseSelected();
    void useSelectedFile();
    void updateButtons();
    int currentRow() const;

    AppState &m_state;
    UserInterface &m_ui;
    std::shared_ptr<LinkIndex> m_index;
    QString m_query; // the query the list shows the hits of
    std::unique_ptr<BrowserConversation> m_conversation;
    ResultModel *m_model;
    QLineEdit *m_txtFind;
    QTableView *m_lstLinks;
    QLabel *m_lblCount;
    QPushButton *m_cmdBrowse;
    QPushButton *m_cmdUseFile;
    QPushButton *m_cmdClose;
};
