#include "view/CTarvoView.h"

#include "app/CTarvoApp.h"
#include "view/CDibBitmap.h"

CTarvoView::CTarvoView(QWidget* parent) : QWidget(parent) { TarvoApp().m_pView = this; }

CTarvoView::~CTarvoView()
{
    if (TarvoApp().m_pView == this)
        TarvoApp().m_pView = nullptr;
}

void CTarvoView::OnInitialUpdate() {}
int32_t CTarvoView::ShowBoardImage(int32_t) { return -1; }
int32_t CTarvoView::FetchImage(int32_t, bool) { return -1; }
void CTarvoView::SaveShownImage() {}
int CTarvoView::OpenBmpIntoBoard() { return 0; }
long CTarvoView::OnTaskSignal(uintptr_t, intptr_t) { return 0; }
