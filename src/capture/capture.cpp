#include "capture/capture.h"

#include "capture/capturedialog.h"
#include "capture/capturesteps.h"
#include "capture/takeback.h"
#include "common/appstate.h"
#include "common/failuretrap.h"

void Capture(AppState &state, UserInterface &ui, QWidget *parent)
{
    FailureTrap trap(ui);
    bool goOn = false;
    trap.run([&] { goOn = BeginCapture(state, ui); });
    if (!goOn)
        return;
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        dialog.exec();
    });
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
    trap.run([&] {
        CaptureDialog dialog(state, ui, parent);
        dialog.setDescription(description);
        dialog.exec();
    });
    trap.run([&] { FileCapture(state, ui); });
}
