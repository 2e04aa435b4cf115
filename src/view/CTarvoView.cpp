#include "view/CTarvoView.h"

#include "app/CTarvoApp.h"

CTarvoView::CTarvoView(QWidget* parent) : QWidget(parent) { TarvoApp().m_pView = this; }

CTarvoView::~CTarvoView()
{
    if (TarvoApp().m_pView == this)
        TarvoApp().m_pView = nullptr;
}

void CTarvoView::OnInitialUpdate() {}
