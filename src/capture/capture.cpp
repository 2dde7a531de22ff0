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
    bool confirmed = false;
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        if (!atOnce)
            dialog.takeClipboardWhenActive();
        // A dialog ended any other way (the program quitting under it) files nothing.
        confirmed = dialog.exec() == QDialog::Accepted;
    });
    if (confirmed)
        trap.run([&] { FileCapture(state, ui); });
}

void TakeBackCapture(AppState &state, UserInterface &ui, QWidget *parent)
{
    FailureTrap trap(ui);
    bool taken = false;
    trap.run([&] { taken = TakeBackLastCapture(state, ui); });
    if (!taken)
        return;
    const QString description = state.captureText;
    bool confirmed = false;
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        dialog.setDescription(description);
        confirmed = dialog.exec() == QDialog::Accepted;
    });
    if (confirmed)
        trap.run([&] { FileCapture(state, ui); });
}
