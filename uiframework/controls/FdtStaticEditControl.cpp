#include "uiframework/controls/FdtStaticEditControl.h"

#include "platform/controls/EditControl.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/UIHelpers.h"

CFdtStaticEditControl::CFdtStaticEditControl(long controlId, IApplicationView* view, IUIController* controller,
                                             bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    m_controlWidth = 350;
    m_controlHeight = 160;
}

CFdtStaticEditControl::~CFdtStaticEditControl()
{
    CFdtStaticEditControl::Destroy();
    if (m_font)
        ::DeleteObject(m_font);
}

void CFdtStaticEditControl::Create()
{
    if (m_hWnd)
        return;
    RECT place{0, 0, m_controlWidth, m_controlHeight};
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                        ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_READONLY;
    ATL::CWindowImpl<CFdtStaticEditControl, ATL::CWindow, ATL::CNullTraits>::Create(ViewWindow(), place, L"", style,
                                                                                    WS_EX_CLIENTEDGE);
    if (!m_hWnd)
        return;
    LOGFONTW description{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    m_font = ::CreateFontIndirectW(&description);
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
}

void CFdtStaticEditControl::Destroy()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

std::wstring CFdtStaticEditControl::WithCarriageReturns(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i];
    }
    return out;
}

void CFdtStaticEditControl::SetLabel(const _bstr_t& text)
{
    if (m_hWnd)
        SetWindowText(WithCarriageReturns(text.wstr()).c_str());
}

bool CFdtStaticEditControl::Update(IXMLDOMNode* controlData)
{
    _bstr_t label;
    if (GetOptionalNodeValue(controlData, L"./@label", label))
        SetLabel(label);
    return false;
}

void CFdtStaticEditControl::SetLabelWidth(int width)
{
    m_columnLabelWidth = width;
    if (!m_hWnd)
        return;
    if (m_controlWidth < width) {
        const POINT topLeft = GetPosition();
        const SIZE size = GetSize();
        ::MoveWindow(m_hWnd, topLeft.x, topLeft.y, width, size.cy, TRUE);
        m_controlWidth = width;
    }
    // The text is shown again as it stands: its line breaks are already CR LF.
    SetWindowText(GetWindowTextOf(m_hWnd).c_str());
}
