// An IPv4 address in four fields, with label and state icon. The address goes to the edit model as
// one TextDataSet event on Return in a field, or when the focus leaves the control with a changed
// address.
#pragma once

#include "platform/controls/IPAddress.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"

class CFdtIPAddressControl
    : public ATL::CWindowImpl<CFdtIPAddressControl, ATL::CWindow,
                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>>,
      public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtIPAddressControl", L"SysIPAddress32")

    BEGIN_MSG_MAP(CFdtIPAddressControl)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_PASTE, OnFieldPaste)
    MESSAGE_HANDLER(WM_KEYDOWN, OnFieldKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnFieldKeyUp)
    ALT_MSG_MAP(2)
    MESSAGE_HANDLER(WM_PASTE, OnFieldPaste)
    MESSAGE_HANDLER(WM_KEYDOWN, OnFieldKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnFieldKeyUp)
    ALT_MSG_MAP(3)
    MESSAGE_HANDLER(WM_PASTE, OnFieldPaste)
    MESSAGE_HANDLER(WM_KEYDOWN, OnFieldKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnFieldKeyUp)
    ALT_MSG_MAP(4)
    MESSAGE_HANDLER(WM_PASTE, OnFieldPaste)
    MESSAGE_HANDLER(WM_KEYDOWN, OnFieldKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnFieldKeyUp)
    END_MSG_MAP()

    CFdtIPAddressControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                         bool showInstanceDatasetIcon);
    ~CFdtIPAddressControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override { SetWindowTextOf(m_labelWindow, text); }
    _bstr_t GetTypeName() override { return L"FdtIPAddressControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override { return SizeOf({m_labelWindow, m_iconWindow, m_hWnd}); }
    POINT GetPosition() override { return PositionOf({m_labelWindow, m_iconWindow, m_hWnd}); }
    void SetPosition(int x, int y) override { MoveTo({m_labelWindow, m_iconWindow, m_hWnd}, x, y); }

    // Adopts the windows of a dialog instead of creating its own (any may be null): a disabled
    // address window makes the control read-only, and its fields are taken over as Create does.
    virtual void AttachToWindows(HWND label, HWND icon, HWND address);
    RECT GetBoundingRect() { return BoundingRectOf({m_labelWindow, m_iconWindow, m_hWnd}); }
    void SetVisible(bool visible);
    void UpdateStateIcon();
    // Four decimal numbers without leading zeros, joined by ".".
    _bstr_t GetAddressText();
    // Four dot-separated numbers from 0 to 255; anything else shows 0.0.0.0.
    void SetAddressText(const _bstr_t& text);
    // Sends the address; false when the control was deleted meanwhile.
    bool CommitValue();
    bool IsValueChanged() { return GetAddressText() != m_lastValue; }
    _bstr_t GetLastValue() const { return m_lastValue; }

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }
    HWND GetField(int index) const { return m_fields[index].m_hWnd; }

private:
    void AttachFields();
    void AttachNextField(HWND field);
    void ReleaseFields();
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnFieldPaste(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnFieldKeyDown(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnFieldKeyUp(UINT, WPARAM, LPARAM, BOOL&);

    ATL::CContainedWindow m_fields[4] = {{this, 1}, {this, 2}, {this, 3}, {this, 4}};
    HWND m_labelWindow = nullptr;
    HWND m_iconWindow = nullptr;
    bool m_blockEvents = false;
    _bstr_t m_lastValue = L"0.0.0.0";
    // The field that had the key-down of Return: only its key-up commits.
    HWND m_returnDown = nullptr;
};
