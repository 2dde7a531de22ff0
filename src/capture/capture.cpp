#include "capture/capture.h"

#include "capture/capturedialog.h"
#include "capture/capturesteps.h"
#include "common/appstate.h"
#include "common/failuretrap.h"

void Capture(AppState &state, UserInterface &ui, QWidget *parent)
{
    FailureTrap trap(ui);
    bool goOn = false;
    trap.run([&] { goOn = BeginCapture(state, ui); });
    if (!goOn)
        return;
    // The dialog files the entry on OK itself, so that an entry the disk refuses leaves
    // it open with everything typed.
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        dialog.fileOnOk();
        dialog.exec();
    });
}
