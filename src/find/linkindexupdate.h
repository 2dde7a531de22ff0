#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

struct AppState;
class LinkIndex;
class QThread;

// A new link index being read on a thread of its own, so that no window waits while
// every subject file is read.
class LinkIndexBuild : public QObject {
    Q_OBJECT
public:
    explicit LinkIndexBuild(const QString &dataDirectory);
    ~LinkIndexBuild() override; // waits for the reading to end

    const QString &dataDirectory() const { return m_directory; }
    bool isDone() const { return m_done; }
    // The index read; complete once done() has come.
    std::shared_ptr<LinkIndex> index() const { return m_index; }

signals:
    void done();

private:
    QString m_directory;
    std::shared_ptr<LinkIndex> m_index;
    std::unique_ptr<QThread> m_thread;
    bool m_done = false;
};

// A new index whose files hold at most this many bytes is read at once: it takes no
// longer than a window takes to paint.
constexpr qint64 LinkIndexReadAtOnce = 2 * 1024 * 1024;

// Brings state.linkIndex up to date with the data directory, then calls ready in this
// thread, unless context is gone by then. An index kept from before reads only the files
// changed since, and a new one with few files reads them, both at once; a new one with
// more than readAtOnce bytes to read is read in the background (or the reading already
// under way is waited for), and ready comes when it is done.
void UpdateLinkIndex(AppState &state, QObject *context, const std::function<void()> &ready,
    qint64 readAtOnce = LinkIndexReadAtOnce);
