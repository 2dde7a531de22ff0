#include "find/linkindexupdate.h"

#include "common/appstate.h"
#include "find/linkindex.h"

#include <QThread>
#include <QTimer>

LinkIndexBuild::LinkIndexBuild(const QString &dataDirectory)
    : m_directory(dataDirectory)
    , m_index(std::make_shared<LinkIndex>())
{
    m_thread.reset(QThread::create([index = m_index, dataDirectory] {
        try {
            index->refresh(dataDirectory);
        } catch (...) {
            // Nothing is lost: what could not be read is simply not found.
        }
    }));
    const auto finish = [this] {
        m_done = true;
        emit done();
    };
    // Queued: the thread ends on its own, done() comes here.
    connect(m_thread.get(), &QThread::finished, this, finish);
    // Low: the windows come first while the program starts.
    m_thread->start(QThread::LowPriority);
    if (!m_thread->isRunning() && !m_thread->isFinished()) {
        // No thread to be had: read here, and say so once the caller has connected.
        try {
            m_index->refresh(dataDirectory);
        } catch (...) {
        }
        QTimer::singleShot(0, this, finish);
    }
}

LinkIndexBuild::~LinkIndexBuild()
{
    m_thread->wait();
}

void UpdateLinkIndex(
    AppState &state, QObject *context, const std::function<void()> &ready, qint64 readAtOnce)
{
    const QString directory = state.dataDirectory;
    if (state.linkIndexBuild && state.linkIndexBuild->isDone())
        state.linkIndexBuild.reset();
    if (state.linkIndex && !state.linkIndex->directory().isEmpty()
        && state.linkIndex->directory() == directory) {
        state.linkIndex->refresh(directory);
        ready();
        return;
    }
    if (!state.linkIndexBuild) {
        if (LinkIndex::subjectFileBytes(directory) <= readAtOnce) {
            auto index = std::make_shared<LinkIndex>();
            index->refresh(directory);
            state.linkIndex = index;
            ready();
            return;
        }
        auto build = std::make_shared<LinkIndexBuild>(directory);
        LinkIndexBuild *const raw = build.get();
        QObject::connect(raw, &LinkIndexBuild::done, raw, [&state, raw] {
            if (state.dataDirectory == raw->dataDirectory())
                state.linkIndex = raw->index();
        });
        state.linkIndexBuild = build;
    }
    // Waits for the reading under way: this folder's, or, when the data directory changed,
    // the old one's first (a reading cannot be stopped half-way, and letting it go would
    // mean waiting for it here), then once more for the new one. After the index is taken
    // over (connected first, so called first).
    QObject::connect(
        state.linkIndexBuild.get(), &LinkIndexBuild::done, context,
        [&state, context, ready, readAtOnce] {
            if (state.linkIndex && state.linkIndex->directory() == state.dataDirectory) {
                ready();
                return;
            }
            // The data directory changed meanwhile: once more, for the new one, after this
            // signal (the finished reading may then be let go).
            QTimer::singleShot(0, context, [&state, context, ready, readAtOnce] {
                UpdateLinkIndex(state, context, ready, readAtOnce);
            });
        },
        Qt::SingleShotConnection);
}
