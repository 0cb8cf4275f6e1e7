// The check box of one bit of a bit-enumerated control, with a hidden companion label that shows
// its text while the box is read-only (a disabled box would grey the text).
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/ButtonControl.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/CallbackToParentControl.h"

class CBitEnumeratedCheckBox : public ATL::CWindowImpl<CBitEnumeratedCheckBox, ATL::CWindow, ATL::CNullTraits> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkBitEnumeratedCheckBox", L"Button")

    BEGIN_MSG_MAP(CBitEnumeratedCheckBox)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CBitEnumeratedCheckBox(ULONG mask, ICallbackToParentControl* callback, const _bstr_t& label);
    ~CBitEnumeratedCheckBox() override;

    // The box (full width) and its hidden companion label, both with the label's text.
    bool CreateWindows(HWND parent, int x, int y, int fullWidth);
    // Editable: full width, enabled, companion hidden; read-only: 16 x 16, disabled, companion shown.
    void SetEditable(bool editable);
    bool LooksEditable() const;
    ULONG GetMask() const { return m_mask; }
    HWND GetCompanionLabel() const { return m_companion; }
    int GetFullWidth() const { return m_fullWidth; }

private:
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);

    ULONG m_mask;
    ICallbackToParentControl* m_callback;
    _bstr_t m_label;
    HWND m_companion = nullptr;
    int m_fullWidth = 0;
};
