#include "frame/CMainFrame.h"

#include "view/CTarvoView.h"

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create() { return true; }

void CMainFrame::SetView(CTarvoView* view) { setCentralWidget(view); }
