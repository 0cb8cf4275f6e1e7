// The row of action buttons above the status bar of a control: a left group after an optional
// title or picture, a right group at the right end before an optional help icon. A click, or
// Return on a focused button, fires the button's action event through the controller.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/GdiText.h"
#include "uiframework/shell/AtlButtonBase.h"
#include "uiframework/shell/InternalUpdateUI.h"
#include "uiframework/shell/WindowVisibility.h"

#include <list>
#include <memory>
#include <vector>

class IUIController;

class IActionArea {
public:
    virtual ~IActionArea() = default;
    virtual void EnableAction(long id, bool enable) = 0;
    virtual void EnableAllActions(bool enable) = 0;
    virtual bool AddAction(long id, const _bstr_t& text, int group, const RECT* rect) = 0;
    virtual bool AddActionAutoWidth(long id, const _bstr_t& text, int group, bool measure) = 0;
    virtual bool RemoveAction(long id) = 0;
    virtual bool SetBackgroundImage(const _bstr_t& path) = 0;
    virtual bool SetTitle(const _bstr_t& text, const LOGFONTW* font, COLORREF colour) = 0;
    virtual void RemoveAllActions() = 0;
    virtual bool SetActionText(const _bstr_t& text, long id) = 0;
    virtual void ShowIcon(bool show) = 0;
};

class CActionArea : public ATL::CDialogImpl<CActionArea>,
                    public IInternalUpdateUI,
                    public IActionArea,
                    public IWindowVisibility {
public:
    enum { IDD = 105 };
    // Posted to itself to destroy the buttons removed while one of them was clicked.
    static constexpr UINT kFreeRemovedButtons = WM_APP + 1;

    struct _ActionEntry {
        virtual ~_ActionEntry();
        HWND window = nullptr;
        long id = 0;
        int group = 1; // 1 the left group, 0 the right group
        std::unique_ptr<CAtlButtonBase> button;
    };

    CActionArea();
    ~CActionArea() override;

    BEGIN_MSG_MAP(CActionArea)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_HELP, OnHelp)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(kFreeRemovedButtons, OnFreeRemovedButtons)
    ALT_MSG_MAP(2)
    END_MSG_MAP()

    void UpdateUI(long, const _bstr_t&) override {}

    void EnableAction(long id, bool enable) override;
    void EnableAllActions(bool enable) override;
    bool AddAction(long id, const _bstr_t& text, int group, const RECT* rect) override;
    bool AddActionAutoWidth(long id, const _bstr_t& text, int group, bool measure) override;
    bool RemoveAction(long id) override;
    bool SetBackgroundImage(const _bstr_t& path) override;
    bool SetTitle(const _bstr_t& text, const LOGFONTW* font, COLORREF colour) override;
    void RemoveAllActions() override;
    bool SetActionText(const _bstr_t& text, long id) override;
    void ShowIcon(bool show) override;

    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsVisible() override { return m_visible; }

    void SetController(IUIController* controller) { m_controller = controller; }
    int GetHeight() const { return m_height; }
    // The buttons in the order of adding, and the help icon (for tests and the shell).
    std::vector<HWND> Buttons() const;
    HWND HelpIcon() const { return m_helpIcon.m_hWnd; }
    RECT DecorationRect() const { return m_decoration; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHelp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFreeRemovedButtons(UINT, WPARAM, LPARAM, BOOL&);
    void Relayout();
    // Help for the page shown when the current view is a tabbed one, else for view 0 and the
    // context id.
    void AskForHelp(DWORD contextId);
    // Takes the entry out of the list; its button goes at once, or after the command that is being
    // handled when it is that command's button.
    void Discard(std::list<std::unique_ptr<_ActionEntry>>::iterator entry);
    void FreeTitleFont();

    int m_height = 0;
    bool m_visible = true;
    IUIController* m_controller = nullptr;
    std::list<std::unique_ptr<_ActionEntry>> m_entries;
    int m_contentHeight = 0;
    _bstr_t m_title;
    LOGFONTW m_titleFont{};
    HFONT m_titleHandle = nullptr;
    COLORREF m_titleColour = 0xFFFFFF;
    HBITMAP m_picture = nullptr;
    COLORREF m_transparent = 0xFFFFFF;
    RECT m_decoration{};
    int m_mode = 0; // 0 none, 1 title, 2 picture
    ATL::CContainedWindow m_helpIcon;
    bool m_showIcon = false;
    int m_commandDepth = 0;
    std::vector<std::unique_ptr<_ActionEntry>> m_removedInCommand;
};
