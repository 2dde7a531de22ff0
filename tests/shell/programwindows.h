#pragma once

// Every window of the program, built the way the program opens it, for the tests that go
// over all of them (colours, keyboard). The data directory holds one subject file, NEWS,
// which is current, and the capture under way is a link to example.com.

#include "capture/capturedialog.h"
#include "common/appstate.h"
#include "find/findwindow.h"
#include "pages/pagecreatorwindow.h"
#include "platform/helpwindow.h"
#include "platform/settingsbackend.h"
#include "scripteduserinterface.h"
#include "shell/aboutbox.h"
#include "shell/mainwindow.h"
#include "subjects/filedisplaywindow.h"
#include "subjects/filelistwindow.h"
#include "subjects/filenamedialog.h"
#include "subjects/renamedialog.h"
#include "web/linkcheckwindow.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

class ProgramWindows {
public:
    // The objectNames of the windows, one of each.
    static QStringList names()
    {
        return { QStringLiteral("frmVorrel"), QStringLiteral("VorrelAboutBox"),
            QStringLiteral("frmInquire"), QStringLiteral("frmFileList"),
            QStringLiteral("frmFileName"), QStringLiteral("frmRename"),
            QStringLiteral("frmFileDisplay"), QStringLiteral("frmAutoPageCreate"),
            QStringLiteral("HelpWindow"), QStringLiteral("frmCheckLinks"),
            QStringLiteral("frmFindLinks") };
    }

    // A fresh state over `folder`; false when the files cannot be laid out.
    bool prepare(const QString &folder)
    {
        state = AppState();
        ui = ScriptedUserInterface();
        state.startupDone = true;
        state.dataDirectory = folder + QStringLiteral("/DATA/");
        if (!QDir().mkpath(state.dataDirectory + QStringLiteral("REMOVED")))
            return false;
        state.currentFileName = state.dataDirectory + QStringLiteral("NEWS.URL");
        state.currentFileText = QStringLiteral("http://example.com/,Example page\r\n");
        state.captureUrl = QStringLiteral("http://example.com/new");
        return write(state.currentFileName, state.currentFileText.toUtf8());
    }

    std::unique_ptr<QWidget> make(const QString &name)
    {
        if (name == QLatin1String("frmVorrel"))
            return std::make_unique<MainWindow>(state, ui, store);
        if (name == QLatin1String("VorrelAboutBox"))
            return std::make_unique<AboutBox>(state, ui, nullptr); // as the "?" menu opens it
        if (name == QLatin1String("frmInquire"))
            return std::make_unique<CaptureDialog>(state, ui);
        if (name == QLatin1String("frmFileList"))
            return std::make_unique<FileListWindow>(state, ui);
        if (name == QLatin1String("frmFileName"))
            return std::make_unique<FileNameDialog>();
        if (name == QLatin1String("frmRename"))
            return std::make_unique<RenameDialog>();
        if (name == QLatin1String("frmFileDisplay"))
            return std::make_unique<FileDisplayWindow>(state, ui);
        if (name == QLatin1String("frmAutoPageCreate"))
            return std::make_unique<PageCreatorWindow>(state, ui);
        if (name == QLatin1String("HelpWindow"))
            return std::make_unique<HelpWindow>();
        if (name == QLatin1String("frmFindLinks"))
            return std::make_unique<FindWindow>(state, ui);
        if (name == QLatin1String("frmCheckLinks")) {
            // Its check starts when it is shown: a link to a closed port on this machine,
            // so that no request leaves it and a result row is listed at once.
            if (!write(state.dataDirectory + QStringLiteral("CLOSED.URL"),
                    "http://127.0.0.1:9/,A link to a closed port\r\n"))
                return nullptr;
            return std::make_unique<LinkCheckWindow>(
                state, ui, QStringList{ QStringLiteral("CLOSED") }, nullptr);
        }
        return nullptr;
    }

    AppState state;
    ScriptedUserInterface ui;
    SettingsBackend store;

private:
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }
};
