/*
 * Wires three request signals of a list window to their handlers. Each connection has the list as
 * its context, so it ends with the list, while the lambdas keep references to state and ui, which
 * must outlive it.
 */
#include "shell/filelistrequests.h"

#include "bookmarks/bookmarks.h"
#include "common/failuretrap.h"
#include "find/findwindow.h"
#include "subjects/filelistwindow.h"

void ConnectFileListRequests(FileListWindow &list, AppState &state, UserInterface &ui)
{
    QObject::connect(&list, &FileListWindow::findLinksRequested, &list, [&list, &state, &ui] {
        FindWindow window(state, ui, &list);
        window.exec();
    });
    QObject::connect(&list, &FileListWindow::exportBookmarksRequested, &list,
        [&state, &ui](const QString &selectedName) { ExportBookmarks(state, ui, selectedName); });
    QObject::connect(&list, &FileListWindow::importBookmarksRequested, &list, [&list, &state, &ui] {
        bool changed = false;
        {
            // changed stays false unless ImportBookmarks returns true, and the trap's scope closes
            // before the list is refreshed.
            FailureTrap trap(ui);
            trap.run([&] { changed = ImportBookmarks(state, ui); });
        }
        if (changed)
            list.RefreshFileList();
    });
}
