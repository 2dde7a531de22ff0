#pragma once

#include <QLabel>
#include <memory>

struct AppState;
class LinkIndex;
class QLineEdit;

// The capture dialog's "Already filed in NEWS, SPORT" line under the URL box: it tells,
// and nothing more, which subject files hold the URL already. The index is brought up to
// date only once the dialog has been painted, so the dialog opens as soon as it did
// without this line (a new index with many files is read in the background meanwhile);
// after that the line follows every change of the URL box.
class DuplicateHintLine : public QLabel {
    Q_OBJECT
public:
    // Shows nothing when the state holds no link index.
    DuplicateHintLine(AppState &state, QLineEdit *urlBox, QWidget *dialog, QWidget *parent);

    // The line's whole text, also when it is shortened to fit.
    QString hint() const { return m_hint; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followCollection();
    void refreshIndex();
    void updateHint();

    AppState &m_state;
    QLineEdit *m_urlBox;
    std::shared_ptr<LinkIndex> m_index;
    bool m_ready = false;
    bool m_scheduled = false;
    QString m_hint;
};

// Makes room for the hint line: the URL frame grows by `height` (in pixels), everything
// of the dialog below it moves down by as much, and so does the dialog's bottom.
void GrowBelow(QWidget *dialog, QWidget *frame, int height);
