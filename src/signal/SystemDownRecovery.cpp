#include "signal/SystemDownRecovery.h"

#include "app/CTarvoApp.h"
#include "app/ComposeDeviceError.h"
#include "device/DeviceLibrary.h"
#include "frame/CMainFrame.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "signal/ReConnectDialog.h"
#include "signal/SignalThread.h"
#include "view/CTarvoView.h"

#include <QPointer>

namespace {

constexpr int kAskReconnectId = 156;
constexpr int kInitFailedId = 131;

int CloseApplication()
{
    TarvoApp().PostCloseToMainWindow();
    return -1;
}

} // namespace

int RecoverFromSystemDown(CTarvoView& view)
{
    CTarvoApp& app = TarvoApp();
    // Shutdown reads this: a board left down keeps its tool setting.
    app.m_bBoardDown = 1;

    // The boxes and the dialog below run modal loops that dispatch posted
    // events; the view may be closed meanwhile, so it is not held by reference.
    const QPointer<CTarvoView> target(&view);

    if (platform::ShowMessage(res::LoadString(kAskReconnectId), platform::MessageIcon::Question,
            platform::MessageButtons::YesNo)
        != platform::MessageAnswer::Yes)
        return CloseApplication();

    const int32_t board = app.m_nBoardNo;
    const int32_t oldHandle = app.m_hDevice;

    // The receiver ended after posting the notice; this joins it and closes
    // its own handle.
    StopSignalThread();
    if (oldHandle != 0) {
        Device().CloseIPDev(oldHandle);
        app.m_hDevice = 0;
    }

    int32_t handle = Device().OpenIPDev(board, KM_OPEN_MAIN);
    if (handle <= 0) {
        ReConnectDialog dialog;
        if (dialog.DoModal() == ReConnectDialog::IDOK)
            handle = Device().OpenIPDev(board, KM_OPEN_MAIN);
        else
            app.PostCloseToMainWindow();
        if (handle <= 0) {
            platform::ShowMessage(
                ComposeDeviceError(DeviceErrorTable::Open), platform::MessageIcon::Error);
            return CloseApplication();
        }
    }

    app.m_hDevice = handle;
    int32_t unused = 0;
    Device().SetConfigType(handle, KM_CONFIG_TOOL, KM_TOOL_ON, 0, 0, &unused);

    // A close that one of the modal loops above carried out (a close signal
    // still queued, say) has taken the window down: a receiver started now
    // would post to a view that is about to go.
    const CMainFrame* frame = app.MainFrame();
    if (!target || (frame && !frame->isVisible())) {
        app.m_bBoardDown = 0; // the board is connected again; shutdown may switch it off
        return CloseApplication();
    }

    g_SignalThread = SignalThreadBlock {};
    if (StartSignalThread(board, target.data()) != 0) {
        platform::ShowMessage(res::LoadString(kInitFailedId), platform::MessageIcon::Error);
        return CloseApplication();
    }

    app.m_bBoardDown = 0;
    return 0;
}
