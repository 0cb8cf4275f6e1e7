// One radio button of an option group, with the caption window that shows its caption in the
// normal text colour while the group is disabled.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/ButtonControl.h"
#include "platform/ui/AtlWindow.h"

class CFdtOptionControl;

class COptionButton : public ATL::CWindowImpl<COptionButton, ATL::CWindow, ATL::CNullTraits> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkOptionButton", L"Button")

    BEGIN_MSG_MAP(COptionButton)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    COptionButton(CFdtOptionControl* owner, const _bstr_t& tag, const _bstr_t& caption)
        : m_tag(tag), m_owner(owner), m_caption(caption)
    {
    }
    ~COptionButton() override;

    _bstr_t GetTag() const { return m_tag; }
    _bstr_t GetCaption() const { return m_caption; }
    HWND m_captionWindow = nullptr;
    // The owner's view of a click: the button's tag when it now carries the check mark.
    void OnClicked();

private:
    LRESULT OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);

    _bstr_t m_tag;
    CFdtOptionControl* m_owner;
    _bstr_t m_caption;
};
