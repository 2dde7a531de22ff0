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
    // Queued: the thread ends on its own, done() comes here.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_done = true;
        emit done();
    });
    m_thread->start();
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
    if (!state.linkIndexBuild || state.linkIndexBuild->dataDirectory() != directory) {
        if (LinkIndex::subjectFileBytes(directory) <= readAtOnce) {
            auto index = std::make_shared<LinkIndex>();
            index->refresh(directory);
            state.linkIndex = index;
            ready();
            return;
        }
        // A reading for another folder is left to end by itself; its index is not used.
        auto build = std::make_shared<LinkIndexBuild>(directory);
        LinkIndexBuild *const raw = build.get();
        QObject::connect(raw, &LinkIndexBuild::done, raw, [&state, raw] {
            if (state.dataDirectory == raw->dataDirectory())
                state.linkIndex = raw->index();
        });
        state.linkIndexBuild = build;
    }
    // After the index is taken over (connected first, so called first).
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
