#include "uiframework/controls/FdtStaticControl.h"

#include "uiframework/shell/UIController.h"

CFdtStaticControl::CFdtStaticControl(long controlId, IApplicationView* view, IUIController* controller)
    : CFdtControlBase(controlId, view, controller, false, false)
{
}

CFdtStaticControl::~CFdtStaticControl()
{
    CFdtStaticControl::Destroy();
}

void CFdtStaticControl::Create()
{
    if (m_hWnd)
        return;
    RECT place{0, 0, 400, 20};
    ATL::CWindowImpl<CFdtStaticControl, ATL::CWindow, ATL::CNullTraits>::Create(
        ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    if (!m_hWnd)
        return;
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    m_painter.SubclassWindow(m_hWnd);
    m_painter.SetStartColor(RGB(32, 151, 64));
    m_painter.SetEndColor(RGB(140, 200, 90));
}

void CFdtStaticControl::Destroy()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtStaticControl::SetLabel(const _bstr_t& text)
{
    if (m_hWnd)
        SetWindowText(text.c_str());
}

void CFdtStaticControl::UpdateEnableState()
{
    if (m_hWnd)
        ::EnableWindow(m_hWnd, !m_controller || m_controller->IsEditingAllowed());
}
