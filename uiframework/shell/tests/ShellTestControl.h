// A control of the tests over the shell: a COM object with the control's two FDT interfaces and a
// plain window whose messages go to the shell's message map.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/shell/FdtActiveXImpl.h"

namespace shelltest {

class ShellTestControl : public platform::ComObject<IDtmActiveXControl, IUpdateUI>,
                         public CFdtActiveXImpl,
                         public ATL::CWindowImpl<ShellTestControl> {
public:
    DECLARE_WND_CLASS_EX(L"ShellTest.Control", 0, COLOR_BTNFACE)
    BEGIN_MSG_MAP(ShellTestControl)
    CHAIN_MSG_MAP(CFdtActiveXImpl)
    END_MSG_MAP()

    HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) override
    {
        return CFdtActiveXImpl::Init(invokeId, functionCall, dtm, result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override { return CFdtActiveXImpl::PrepareToRelease(result); }
    HRESULT UpdateUI(LONG code, VARIANT data) override { return CFdtActiveXImpl::UpdateUI(code, data); }

    // Creates the window (a top-level one of the size) and initialises it as a dialog would.
    HWND CreateAndInitialise(int width, int height)
    {
        RECT place{0, 0, width, height};
        if (!Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN))
            return nullptr;
        SendMessage(WM_INITDIALOG, 0, 0);
        return m_hWnd;
    }

protected:
    IUnknown* GetControlUnknown() override
    {
        AddRef();
        return static_cast<IDtmActiveXControl*>(this);
    }
    HWND GetControlWindow() override { return m_hWnd; }
};

} // namespace shelltest
