#include "capture/capture.h"

#include "capture/capturedialog.h"
#include "capture/capturesteps.h"
#include "capture/takeback.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"

#include <QDialog>

void Capture(AppState &state, UserInterface &ui, QWidget *parent, ClipboardTiming clipboard,
    const QString &requestedBy)
{
    FailureTrap trap(ui);
    bool goOn = false;
    const bool atOnce = clipboard == ClipboardTiming::AtOnce;
    trap.run([&] { goOn = BeginCapture(state, ui, atOnce); });
    if (!goOn)
        return;
    // The dialog files the entry on OK itself, so that an entry the disk refuses leaves
    // it open with everything typed; a dialog ended any other way (the program quitting
    // under it) files nothing.
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        if (!atOnce)
            dialog.takeClipboardWhenActive();
        if (!requestedBy.isEmpty())
            dialog.setRequestedBy(requestedBy);
        dialog.fileOnOk();
        dialog.exec();
    });
}

QString CaptureFromBrowser(AppState &state, UserInterface &ui, QWidget *parent, const QString &url,
    const QString &description, const QString &requestedBy)
{
    FailureTrap trap(ui);
    bool goOn = false;
    trap.run([&] { goOn = BeginCapture(state, ui, false); });
    if (!goOn)
        return QStringLiteral("Not filed: no subject file is chosen in URL Vorrel 95.");
    state.captureUrl = url;
    state.captureText = description;
    bool filed = false;
    QString file;
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        if (!description.isEmpty())
            dialog.setDescription(description);
        dialog.setRequestedBy(requestedBy);
        dialog.fileOnOk();
        // OK with the URL box emptied files nothing, as for a paste.
        filed = dialog.exec() == QDialog::Accepted && !TrimBlanks(state.captureUrl).isEmpty();
        file = state.currentFileName;
    });
    if (!filed)
        return QStringLiteral("Cancelled: nothing was filed.");
    return QStringLiteral("Filed into %1.").arg(BaseName(file));
}

void TakeBackCapture(AppState &state, UserInterface &ui, QWidget *parent)
{
    FailureTrap trap(ui);
    bool taken = false;
    trap.run([&] { taken = TakeBackLastCapture(state, ui); });
    if (!taken)
        return;
    const QString description = state.captureText;
    const AppState::FiledCapture from = state.lastCapture;
    // Moved on OK, as a capture is filed: a write the disk refuses keeps the dialog open,
    // and Cancel leaves the entry where it was.
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        dialog.setDescription(description);
        dialog.moveOnOk(from);
        dialog.exec();
    });
}
