#pragma once

#include "platform/RegistryRoot.h"

#include <cstdint>
#include <memory>
#include <string>

class CTarvoView;
class CMainFrame;
class CTarvoDoc;
namespace platform {
class SingleInstanceGuard;
class NamedEvent;
class WindowBeacon;
} // namespace platform

// The one application object. It owns the application state, the main
// device handle and the single-instance guard; every other part reaches them
// through TarvoApp(), on the GUI thread only.
class CTarvoApp {
public:
    CTarvoApp();
    ~CTarvoApp();
    CTarvoApp(const CTarvoApp&) = delete;
    CTarvoApp& operator=(const CTarvoApp&) = delete;

    // Start-up: true when the program is to run its event loop.
    bool InitInstance(int argc, const char* const* argv);
    // Runs the event loop until the main window has closed, then destroys
    // the frame and view (which record the window position and view size).
    int Run();
    // Shutdown; runs once, also after an InitInstance that returned false.
    int ExitInstance();

    void LoadSettings(bool bAll);
    void SaveSettings();
    void SetAutoSaveDir(const char* text);
    void SetAutoSaveFile(const char* text);
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
    // WM_CLOSE posted to the main window; goes nowhere when there is none.
    void PostCloseToMainWindow();

    // Application state, in its documented order.
    CTarvoView* m_pView = nullptr; // not owned
    int32_t m_hDevice = 0;
    std::unique_ptr<platform::SingleInstanceGuard> m_hMutex;
    int32_t m_nBoardNo = -1;
    int32_t m_nType = 0;
    int32_t m_nXLng = 512;
    int32_t m_nYLng = 512;
    char m_szEventName[256] = {};
    int32_t m_nBitsPixel = 0;
    int32_t m_nSx = 0;
    int32_t m_nSy = 0;
    char m_szBmpDir[256] = {};
    char m_szBmpFile[256] = {};
    int32_t m_nBmpSave = 1;
    int32_t m_nBmpMNum = 99;
    int32_t m_nBmpCNum = 0;
    int32_t m_nBmpAutoSave = 0;
    int32_t m_nBmpAutoMNum = 100;
    int32_t m_bBoardDown = 0;
    int32_t m_bStartupIncomplete = 1;
    platform::RegistryRoot m_hRegRoot = platform::RegistryRoot::LocalMachine;

private:
    // The failure ends of InitInstance: the box (if any), then the event.
    bool Fail(const std::string& message);
    bool FailSilently();
    // Sets the launcher's event, once, when there is one.
    void SetLauncherEvent();
    bool ChooseBoard(const int32_t (&boards)[16], int32_t count);
    bool CreateDocument();
    void DestroyDocument();

    std::unique_ptr<platform::NamedEvent> m_event;
    bool m_bEventSet = false;
    std::string m_strTitle; // the main window's text; a second copy finds us by it
    std::unique_ptr<platform::WindowBeacon> m_beacon;
    int m_nExitCode = 0;
    std::unique_ptr<CTarvoDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

// The one application object; exists from its construction to its destruction.
CTarvoApp& TarvoApp();
