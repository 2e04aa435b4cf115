#include "signal/SignalDispatch.h"

#include "app/CTarvoApp.h"
#include "bmp/AutoSaveImage.h"
#include "device/DeviceLibrary.h"
#include "signal/SystemDownRecovery.h"
#include "signal/TaskSignalMessage.h"
#include "view/CTarvoView.h"

namespace {

enum Command : int32_t { kShowImage = 0, kClose = 1, kCheck = 2 };

// Bit 31 of the flag word, whether it arrives sign-extended or not.
bool IsSystemDown(intptr_t lParam)
{
    return (static_cast<uintptr_t>(lParam) & 0x80000000u) != 0;
}

} // namespace

long DispatchTaskSignal(CTarvoView& view, uintptr_t wParam, intptr_t lParam)
{
    if (IsSystemDown(lParam))
        RecoverFromSystemDown(view);

    if ((lParam & TASKSIGNAL_RECEIVED) == 0)
        return 0;
    // wParam is the message's own copy of the record, so it still holds this
    // signal after the receiver has taken the next one.
    const auto* record = reinterpret_cast<const TaskSignalRecord*>(wParam);
    if (!record)
        return 0;

    int32_t result = 0;
    int32_t code = 0;
    switch (record->nCommand) {
    case kShowImage: {
        const int32_t imageNo = record->nParam;
        if (view.ShowBoardImage(imageNo) != 0) {
            result = -1;
            code = static_cast<int32_t>(Device().GetIPLastError());
        }
        // The board is told whether the image was shown, not whether it was saved.
        if (TarvoApp().m_nBmpSave == 0)
            AutoSaveImage(imageNo);
        break;
    }
    case kClose:
        // Posted: the window closes after this handler, so the board has its answer first.
        TarvoApp().PostCloseToMainWindow();
        break;
    case kCheck:
        result = record->nParam == 1 ? 0 : -1;
        break;
    default:
        break;
    }

    Device().SignalRespons(TarvoApp().m_hDevice, record->nSignalNo, result, &code, 1);
    return 0;
}
