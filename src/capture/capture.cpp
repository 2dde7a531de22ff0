#include "capture/capture.h"

#include "capture/capturedialog.h"
#include "capture/capturesteps.h"
#include "capture/takeback.h"
#include "common/appstate.h"
#include "common/failuretrap.h"

#include <QDialog>

void Capture(AppState &state, UserInterface &ui, QWidget *parent, ClipboardTiming clipboard)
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
        dialog.fileOnOk();
        dialog.exec();
    });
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
