// The text box of a HART packed-ASCII value: only space to underscore and the lower-case letters
// (shown in capitals) can be typed or pasted.
#pragma once

#include "uiframework/controls/FdtTextControl.h"

#include <array>

class CFdtPackedAsciiControl : public CFdtTextControl {
public:
    BEGIN_MSG_MAP(CFdtPackedAsciiControl)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    MESSAGE_HANDLER(WM_PASTE, OnPaste)
    CHAIN_MSG_MAP(CFdtTextControl)
    END_MSG_MAP()

    CFdtPackedAsciiControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                           bool showInstanceDatasetIcon);

    void Create() override;
    _bstr_t GetTypeName() override { return L"FdtPackedAsciiControl"; }
    void AttachToDialogItems(HWND label, HWND icon, HWND box, HWND unit) override;

    bool IsAllowed(wchar_t character) const;

private:
    LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPaste(UINT, WPARAM, LPARAM, BOOL& handled);

    std::array<bool, 128> m_allowed{};
};
