// The in-place editor of a cell of the linearisation table's grid: an edit window that takes only
// non-negative decimal numbers of at most three integer digits and three decimals, and on its end
// pads the text to three decimals and hands it to the grid's owner.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/EditCommands.h"
#include "platform/controls/EditT.h"
#include "platform/ui/AtlWindow.h"

#include <string>

// What the editor asks of the view that owns the grid.
class IGridEditOwner {
public:
    virtual ~IGridEditOwner() = default;
    // Writes the text into the current cell.
    virtual void CommitCellText(const _bstr_t& text) = 0;
    // Whether the current cell differs from its text when the editor opened.
    virtual bool IsCellModified() = 0;
    virtual void OnCellEditEnded(bool changed) = 0;
    // Moves the current cell after an edit ended by a key.
    virtual void MoveCellCursor(int key) = 0;
    // Gives the current cell and the editor the text the cell had when the editor opened.
    virtual void RestoreCellText() = 0;
};

class CGridEdit : public ATL::CWindowImpl<CGridEdit, WTL::CEditT<ATL::CWindow>, ATL::CControlWinTraits>,
                  public WTL::CEditCommands<CGridEdit> {
public:
    BEGIN_MSG_MAP(CGridEdit)
    CHAIN_MSG_MAP_ALT(WTL::CEditCommands<CGridEdit>, 1)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_PASTE, OnPaste)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    explicit CGridEdit(IGridEditOwner* owner) : m_owner(owner) {}

    // Pads, commits, empties and hides; the next focus loss does not end the edit again.
    void EndEdit();

    // Whether typing the character into the text with the selection [start, end) is accepted.
    static bool AcceptsCharacter(const std::wstring& text, int start, int end, wchar_t character);
    // Whether a whole text keeps the typing rules (the check of a paste).
    static bool IsCellText(const std::wstring& text);
    // "" gives "0.000"; without "." ".000" is appended; "7." gives "7.000"; one or two decimals
    // are filled up to three (".5" also gets a leading "0": "0.500").
    static std::wstring PadToThreeDecimals(const std::wstring& text);

private:
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPaste(UINT, WPARAM, LPARAM, BOOL& handled);
    std::wstring Text() const;

    IGridEditOwner* m_owner;
    // An edit just ended by a key: the focus loss that follows must not end it a second time.
    bool m_ending = false;
};
