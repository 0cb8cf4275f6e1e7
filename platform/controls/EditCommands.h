// The WTL edit commands: alternate message map 1 of a window class over CEditT carries out the
// standard edit command ids that reach it as WM_COMMAND (clear, clear all, copy, cut, paste, select
// all, undo) on its edit window. T derives from CEditCommands<T> and from CEditT.
#pragma once

#include "platform/controls/EditT.h"

// The standard edit command ids.
constexpr WORD ID_EDIT_CLEAR = 0xE120;
constexpr WORD ID_EDIT_CLEAR_ALL = 0xE121;
constexpr WORD ID_EDIT_COPY = 0xE122;
constexpr WORD ID_EDIT_CUT = 0xE123;
constexpr WORD ID_EDIT_PASTE = 0xE125;
constexpr WORD ID_EDIT_SELECT_ALL = 0xE12A;
constexpr WORD ID_EDIT_UNDO = 0xE12B;

namespace WTL {

template <class T> class CEditCommands {
public:
    virtual ~CEditCommands() = default;

    BEGIN_MSG_MAP(CEditCommands<T>)
    ALT_MSG_MAP(1)
    COMMAND_ID_HANDLER(ID_EDIT_CLEAR, OnEditClear)
    COMMAND_ID_HANDLER(ID_EDIT_CLEAR_ALL, OnEditClearAll)
    COMMAND_ID_HANDLER(ID_EDIT_COPY, OnEditCopy)
    COMMAND_ID_HANDLER(ID_EDIT_CUT, OnEditCut)
    COMMAND_ID_HANDLER(ID_EDIT_PASTE, OnEditPaste)
    COMMAND_ID_HANDLER(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    COMMAND_ID_HANDLER(ID_EDIT_UNDO, OnEditUndo)
    END_MSG_MAP()

    LRESULT OnEditClear(WORD, WORD, HWND, BOOL&)
    {
        static_cast<T*>(this)->Clear();
        return 0;
    }
    LRESULT OnEditClearAll(WORD, WORD, HWND, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        pT->SetSel(0, -1);
        pT->Clear();
        return 0;
    }
    LRESULT OnEditCopy(WORD, WORD, HWND, BOOL&)
    {
        static_cast<T*>(this)->Copy();
        return 0;
    }
    LRESULT OnEditCut(WORD, WORD, HWND, BOOL&)
    {
        static_cast<T*>(this)->Cut();
        return 0;
    }
    LRESULT OnEditPaste(WORD, WORD, HWND, BOOL&)
    {
        static_cast<T*>(this)->Paste();
        return 0;
    }
    LRESULT OnEditSelectAll(WORD, WORD, HWND, BOOL&)
    {
        static_cast<T*>(this)->SetSel(0, -1);
        return 0;
    }
    LRESULT OnEditUndo(WORD, WORD, HWND, BOOL&)
    {
        static_cast<T*>(this)->Undo();
        return 0;
    }
};

} // namespace WTL
