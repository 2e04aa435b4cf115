#include "app/CTarvoApp.h"

#include "app/CAboutDlg.h"
#include "app/CSetBrdNoDlg.h"
#include "app/CTarvoDoc.h"
#include "app/CommandLine.h"
#include "app/ComposeDeviceError.h"
#include "app/SelectLanguage.h"
#include "device/DeviceLibrary.h"
#include "frame/CMainFrame.h"
#include "platform/MessageBox.h"
#include "platform/NamedEvent.h"
#include "platform/ScreenDepth.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/WindowBeacon.h"
#include "res/AppIcon.h"
#include "res/Strings.h"
#include "signal/SignalThread.h"
#include "view/CTarvoView.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

CTarvoApp* g_app = nullptr;

constexpr const char* kAppTitle = "Tarvo2";
constexpr const char* kMutexPrefix = "TarvoMutex";
constexpr int kIdsInitFailed = 131;
constexpr int kIdsBoardNotFitted = 139;
constexpr int kIdsTooFewColours = 151;
constexpr int kMinBitsPixel = 9; // 256 colours or fewer cannot show the images
constexpr auto kEventDelay = std::chrono::milliseconds(100);

std::string FormatTitle(int32_t boardCount, int32_t boardNo)
{
    if (boardCount == 1)
        return kAppTitle;
    char title[64];
    std::snprintf(title, sizeof title, "%s [BOARD#%d]", kAppTitle, boardNo);
    return title;
}

std::string FormatMutexName(int32_t boardNo)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", kMutexPrefix, boardNo);
    return name;
}

} // namespace

CTarvoApp::CTarvoApp()
{
    g_app = this;
}

CTarvoApp::~CTarvoApp()
{
    DestroyDocument();
    if (g_app == this)
        g_app = nullptr;
}

CTarvoApp& TarvoApp()
{
    return *g_app;
}

bool CTarvoApp::InitInstance(int argc, const char* const* argv)
{
    // 1. Defaults of the state that start-up and the settings fill.
    m_nBoardNo = -1;
    m_nType = 0;
    m_nXLng = 512;
    m_nYLng = 512;
    std::memset(m_szEventName, 0, sizeof m_szEventName);
    m_nSx = 0;
    m_nSy = 0;
    std::memset(m_szBmpDir, 0, sizeof m_szBmpDir);
    std::memset(m_szBmpFile, 0, sizeof m_szBmpFile);
    m_nBmpSave = 1;
    m_nBmpMNum = 99;
    m_nBmpCNum = 0;
    m_nBmpAutoSave = 0;
    m_nBmpAutoMNum = 100;

    // 2. Nothing to initialise for COM on this system.

    // 3. Before anything is shown, so every text comes from one language.
    SelectLanguage();

    // 4. The command line.
    const StartArguments arguments = ParseStartArguments(argc, argv);
    m_nBoardNo = arguments.boardNo.value_or(m_nBoardNo);
    m_nType = arguments.type.value_or(m_nType);
    m_nXLng = arguments.xLng.value_or(m_nXLng);
    m_nYLng = arguments.yLng.value_or(m_nYLng);
    if (arguments.eventName != nullptr) {
        std::strncpy(m_szEventName, arguments.eventName, sizeof m_szEventName - 1);
        m_szEventName[sizeof m_szEventName - 1] = '\0';
    }

    // 5. The launcher waits on its event; without it nobody would learn
    // that we gave up, so there is nothing to set on this path.
    if (m_szEventName[0] != '\0') {
        m_event = platform::NamedEvent::Open(m_szEventName);
        if (!m_event) {
            platform::ShowMessage(res::LoadString(kIdsInitFailed), platform::MessageIcon::Error);
            return false;
        }
    }

    // 6.
    Device().DisableIPErrorMessage();
    Device().DisableIPErrorSkip();

    // 7. The attached boards.
    int32_t boards[KM_MAX_BOARDS] = {};
    int32_t count = Device().EnumAttachIPDev(boards);
    if (count <= 0)
        return Fail(ComposeDeviceError(DeviceErrorTable::Enumerate));
    // The array has room for sixteen; a larger count cannot be believed
    // beyond that.
    count = std::min<int32_t>(count, KM_MAX_BOARDS);

    // 8.
    if (!ChooseBoard(boards, count))
        return false;

    // 9. The title tells the boards apart only when there are several.
    m_strTitle = FormatTitle(count, m_nBoardNo);

    // 10. One copy per board: a second one shows the first and ends.
    m_hMutex = platform::SingleInstanceGuard::Create(FormatMutexName(m_nBoardNo));
    if (m_hMutex && m_hMutex->AlreadyExists()) {
        platform::BringWindowToFront(m_strTitle);
        return FailSilently();
    }

    // 11. The main device handle.
    m_hDevice = Device().OpenIPDev(m_nBoardNo, KM_OPEN_MAIN);
    if (m_hDevice <= 0) {
        m_hDevice = 0;
        return Fail(ComposeDeviceError(DeviceErrorTable::Open));
    }

    // 12. The board's images need more than a palette of 256 colours.
    m_nBitsPixel = platform::ScreenColorDepth();
    if (m_nBitsPixel < kMinBitsPixel)
        return Fail(res::LoadString(kIdsTooFewColours));

    // 13. A launcher passes the view size; then only the position is read.
    LoadSettings(m_szEventName[0] == '\0');

    // 14. The framework's own profile (its registry key and recent-file
    // list) has no counterpart here: the program keeps nothing there.

    // 15, 16. The document with its frame and view; the view's first
    // update starts the signal receiver and places the frame.
    if (!CreateDocument())
        return FailSilently();

    // 17.
    m_pMainWnd->setWindowIcon(res::AppIcon());
    m_pMainWnd->show();
    m_pMainWnd->update();
    m_pMainWnd->setWindowTitle(QString::fromStdString(m_strTitle));
    m_beacon = std::make_unique<platform::WindowBeacon>(m_strTitle, [this] {
        if (CMainFrame* frame = MainFrame()) {
            if (frame->isMinimized())
                frame->showNormal();
            frame->show();
            frame->raise();
            frame->activateWindow();
        }
    });

    // 18. A launcher switches the tool setting on itself once it sees the
    // event; started by hand, we do it.
    if (m_szEventName[0] != '\0') {
        std::this_thread::sleep_for(kEventDelay);
        SetLauncherEvent();
    } else {
        int32_t unused = 0;
        Device().SetConfigType(m_hDevice, KM_CONFIG_TOOL, KM_TOOL_ON, 0, 0, &unused);
    }

    // 19.
    m_bStartupIncomplete = 0;
    return true;
}

bool CTarvoApp::ChooseBoard(const int32_t (&boards)[KM_MAX_BOARDS], int32_t count)
{
    if (m_nBoardNo >= 0) {
        for (int32_t i = 0; i < count; ++i) {
            if (boards[i] == m_nBoardNo)
                return true;
        }
        return Fail(res::FormatString(kIdsBoardNotFitted, m_nBoardNo));
    }
    if (count == 1) {
        m_nBoardNo = boards[0];
        return true;
    }
    CSetBrdNoDlg dialog;
    dialog.m_nSelBoard = boards[0];
    dialog.m_nCount = count;
    dialog.m_pBoards = boards;
    if (dialog.DoModal() != CSetBrdNoDlg::kIdOk)
        return FailSilently();
    m_nBoardNo = dialog.m_nSelBoard;
    return true;
}

bool CTarvoApp::CreateDocument()
{
    m_pDocument = std::make_unique<CTarvoDoc>();
    if (!m_pDocument->OnNewDocument())
        return false;
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->Create())
        return false;
    // The view sets m_pView itself; the frame owns it from here on.
    auto* view = new CTarvoView();
    frame->SetView(view);
    m_pMainWnd = std::move(frame);
    view->OnInitialUpdate();
    return true;
}

void CTarvoApp::DestroyDocument()
{
    m_beacon.reset();
    if (m_pMainWnd) {
        // A window still open closes as the user would close it: its handler
        // records the position and stops the receiver before it goes.
        if (m_pMainWnd->isVisible())
            m_pMainWnd->close();
        m_pMainWnd.reset();
    }
    m_pDocument.reset();
}

bool CTarvoApp::Fail(const std::string& message)
{
    platform::ShowMessage(message, platform::MessageIcon::Error);
    SetLauncherEvent();
    return false;
}

bool CTarvoApp::FailSilently()
{
    SetLauncherEvent();
    return false;
}

void CTarvoApp::SetLauncherEvent()
{
    if (m_szEventName[0] == '\0' || !m_event || m_bEventSet)
        return;
    m_event->Set();
    m_bEventSet = true;
}

int CTarvoApp::Run()
{
    m_nExitCode = QApplication::exec();
    // The frame has closed; its view goes with it and records its size.
    DestroyDocument();
    return m_nExitCode;
}

int CTarvoApp::ExitInstance()
{
    DestroyDocument();

    // 1. Nothing to uninitialise for COM.

    // 2. The board's tool setting off, unless the board is down.
    if (m_bBoardDown == 0 && m_hDevice > 0) {
        int32_t unused = 0;
        Device().SetConfigType(m_hDevice, KM_CONFIG_TOOL, KM_TOOL_OFF, 0, 0, &unused);
    }

    // 3. A start that ended early saves nothing.
    if (m_bStartupIncomplete == 0)
        SaveSettings();

    // 4. Normally the frame's close has stopped the receiver already.
    if (g_SignalThread.hThread)
        StopSignalThread();

    // 5.
    if (m_hMutex)
        m_hMutex->Release();

    // 6.
    if (m_hDevice > 0) {
        Device().CloseIPDev(m_hDevice);
        m_hDevice = 0;
    }

    // 7.
    return m_nExitCode;
}

void CTarvoApp::PostCloseToMainWindow()
{
    // Queued, as a posted close: it runs after the handler that asked for
    // it, and is dropped if the window is gone by then.
    if (CMainFrame* frame = m_pMainWnd.get())
        QMetaObject::invokeMethod(
            frame, [frame] { frame->close(); }, Qt::QueuedConnection);
}

void CTarvoApp::OnAppAbout()
{
    CAboutDlg dialog(MainFrame());
    dialog.DoModal();
}
