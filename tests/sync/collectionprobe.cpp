// The program's side of the two-computer test: files a capture the way Paste does, or keeps
// the subject file list and Find Links open on a data directory while a sync tool changes
// it, and says when they show what the other computer filed.
//
//   collectionprobe capture DATA SUBJECT URL TEXT
//   collectionprobe watch DATA SUBJECT SECONDS URL...
//
// watch prints "ready" once its windows are open, then ends with 0 as soon as the list
// window lists SUBJECT, Find Links finds every URL, SUBJECT holds every URL and no conflict
// copy is left; with 1 when that has not come after SECONDS.

#include "capture/capturesteps.h"
#include "common/appstate.h"
#include "find/findwindow.h"
#include "find/linkindex.h"
#include "platform/files.h"
#include "scripteduserinterface.h"
#include "subjects/collection.h"
#include "subjects/conflictcopies.h"
#include "subjects/datadirectory.h"
#include "subjects/filelistwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

int Capture(AppState &state, ScriptedUserInterface &ui, const QStringList &args)
{
    state.currentFileName = SubjectFilePath(state, args.at(0));
    LoadCurrentFile(state, ui);
    state.captureUrl = args.at(1);
    state.captureText = args.at(2);
    FileCapture(state, ui);
    for (const QString &text : ui.messageTexts())
        std::printf("told: %s\n", qPrintable(text));
    return state.currentFileName.isEmpty() || !ui.messages.isEmpty() ? 1 : 0;
}

int Watch(AppState &state, ScriptedUserInterface &ui, const QStringList &args)
{
    const QString subject = args.at(0);
    const int seconds = args.at(1).toInt();
    const QStringList urls = args.mid(2);
    state.linkIndex = std::make_shared<LinkIndex>();
    SubjectCollection collection(state, ui);
    state.collection = &collection;
    collection.watchDataDirectory();

    FileListWindow list(state, ui);
    list.show();
    // One Find window per URL, each with the URL typed in, as a user would look for it.
    std::vector<std::unique_ptr<FindWindow>> finds;
    for (const QString &url : urls) {
        finds.push_back(std::make_unique<FindWindow>(state, ui));
        finds.back()->show();
        finds.back()->findChild<QLineEdit *>(QStringLiteral("txtFind"))->setText(url);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    const auto done = [&] {
        auto *names = list.findChild<QListWidget *>(QStringLiteral("List1"));
        if (names->findItems(subject, Qt::MatchExactly).isEmpty())
            return false;
        for (const auto &find : finds) {
            const QString count = find->findChild<QLabel *>(QStringLiteral("lblCount"))->text();
            if (count != QStringLiteral("1 link found"))
                return false;
        }
        const QByteArray bytes = [&] {
            try {
                return Files::ReadWholeFile(state.dataDirectory + subject + ".URL");
            } catch (...) {
                return QByteArray();
            }
        }();
        for (const QString &url : urls)
            if (!bytes.contains(url.toUtf8()))
                return false;
        for (const QString &name : Files::ListFiles(state.dataDirectory, ".url"))
            if (IsConflictCopyName(name))
                return false;
        return true;
    };
    int result = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            std::printf("shown after %lld ms\n", static_cast<long long>(clock.elapsed()));
            result = 0;
            QApplication::quit();
        } else if (clock.elapsed() > seconds * 1000) {
            QApplication::quit();
        }
    });
    poll.start(20);
    QApplication::exec();
    for (const QString &text : ui.messageTexts())
        std::printf("told: %s\n", qPrintable(text));
    state.collection = nullptr;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: collectionprobe capture|watch DATA ...\n");
        return 2;
    }
    AppState state;
    state.dataDirectory = args.at(1).endsWith('/') ? args.at(1) : args.at(1) + '/';
    ScriptedUserInterface ui;
    if (args.at(0) == QStringLiteral("capture") && args.size() == 5)
        return Capture(state, ui, args.mid(2));
    if (args.at(0) == QStringLiteral("watch") && args.size() >= 5)
        return Watch(state, ui, args.mid(2));
    std::fprintf(stderr, "usage: collectionprobe capture|watch DATA ...\n");
    return 2;
}
