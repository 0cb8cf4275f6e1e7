// The WTL wrapper of the "EDIT" window class: CEditT over a window class (CWindow, or a window
// implementation's base) with the edit messages as operations.
#pragma once

#include "platform/controls/EditControl.h"
#include "platform/ui/AtlWindow.h"

namespace WTL {

// Turns calls into messages to the window in m_hWnd and keeps no state of its own, so two wrappers
// over one handle see the same text, selection and limit. TBase must supply a constructor from
// HWND, the m_hWnd member and SendMessage.
template <class TBase> class CEditT : public TBase {
public:
    CEditT(HWND window = nullptr) : TBase(window) {}
    // Only the handle changes: the window held before is neither destroyed nor told.
    CEditT& operator=(HWND window)
    {
        this->m_hWnd = window;
        return *this;
    }
    static LPCWSTR GetWndClassName() { return WC_EDIT; }

    BOOL GetModify() const { return static_cast<BOOL>(this->SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { this->SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
    // Without an argument this sends 0, which lifts the limit.
    void LimitText(int characters = 0) { this->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(characters)); }
    void SetLimitText(UINT characters) { this->SendMessage(EM_SETLIMITTEXT, characters); }
    UINT GetLimitText() const { return static_cast<UINT>(this->SendMessage(EM_GETLIMITTEXT)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE)
    {
        return static_cast<BOOL>(this->SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
    }
    void SetPasswordChar(wchar_t character) { this->SendMessage(EM_SETPASSWORDCHAR, static_cast<WPARAM>(character)); }
    wchar_t GetPasswordChar() const { return static_cast<wchar_t>(this->SendMessage(EM_GETPASSWORDCHAR)); }

    // Passing pointers gives both positions in full; the overload without arguments has 16 bits
    // for each, so a position above 65535 does not fit there.
    void GetSel(int& start, int& end) const
    {
        DWORD s = 0;
        DWORD e = 0;
        this->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    DWORD GetSel() const { return static_cast<DWORD>(this->SendMessage(EM_GETSEL)); }
    // Selects from start to end (-1: the end of the text) and, unless noScroll, scrolls the caret
    // into view.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        // The start is widened as a signed number, so -1 stays -1 in a 64-bit WPARAM.
        this->SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(start)), static_cast<LPARAM>(end));
        if (!noScroll)
            ScrollCaret();
    }
    // An end of -1 puts the caret behind the last character, so unless noScroll is set the box
    // scrolls to its end.
    void SetSelAll(BOOL noScroll = FALSE) { SetSel(0, -1, noScroll); }
    void SetSelNone(BOOL noScroll = FALSE) { SetSel(-1, 0, noScroll); }
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE)
    {
        this->SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    void ScrollCaret() { this->SendMessage(EM_SCROLLCARET); }

    BOOL Undo() { return static_cast<BOOL>(this->SendMessage(EM_UNDO)); }
    void Clear() { this->SendMessage(WM_CLEAR); }
    void Copy() { this->SendMessage(WM_COPY); }
    void Cut() { this->SendMessage(WM_CUT); }
    void Paste() { this->SendMessage(WM_PASTE); }
};

using CEdit = CEditT<ATL::CWindow>;

} // namespace WTL
