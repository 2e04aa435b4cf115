#include "app/CTarvoApp.h"

#include "frame/CMainFrame.h"
#include "app/CTarvoDoc.h"
#include "platform/SingleInstanceGuard.h"
#include "view/CTarvoView.h"

// Placeholder until start-up lands.
namespace {
CTarvoApp* g_app = nullptr;
}

CTarvoApp::CTarvoApp() { g_app = this; }
CTarvoApp::~CTarvoApp()
{
    if (g_app == this)
        g_app = nullptr;
}

CTarvoApp& TarvoApp() { return *g_app; }
