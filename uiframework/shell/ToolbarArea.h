// The row of 16 x 15 image buttons below the identification area: push and check buttons whose
// clicks fire their action through the controller, and whose tooltips show their labels (a fixed
// text while disabled).
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/ToolTips.h"
#include "platform/controls/Toolbar.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/shell/InternalUpdateUI.h"
#include "uiframework/shell/WindowVisibility.h"

class ITextResource;
class IUIController;

// What other parts reach through IUIController::GetToolbarArea; a button is addressed by the
// command id it was added with.
class IToolbarArea {
public:
    virtual ~IToolbarArea() = default;
    virtual void AddButton(long id, HICON icon, int kind, const _bstr_t& label) = 0;
    virtual void AddButtonFromResource(long id, WORD bitmapResourceId, int kind, const _bstr_t& label) = 0;
    virtual void AddButtonFromFile(long id, const _bstr_t& bitmapPath, int kind, const _bstr_t& label) = 0;
    virtual void DeleteButton(long id) = 0;
    virtual void EnableButton(long id, bool enable) = 0;
    virtual void AddSeparator() = 0;
    // The answer to the toolbar tooltip's TTN_GETDISPINFOW.
    virtual int GetToolTipText(UINT_PTR id, NMTTDISPINFOW* info) = 0;
};

class CToolbarArea : public ATL::CWindowImpl<CToolbarArea>,
                     public IInternalUpdateUI,
                     public IToolbarArea,
                     public IWindowVisibility {
public:
    // The window class is built on the common toolbar, so messages that the map leaves alone get
    // the control's own behaviour.
    DECLARE_WND_SUPERCLASS(L"ZelkToolbarArea", TOOLBARCLASSNAMEW)

    CToolbarArea() = default;
    ~CToolbarArea() override;

    // A toolbar sends WM_COMMAND to its parent; the parent has to reflect it back for
    // OnReflectedCommand to see a click.
    BEGIN_MSG_MAP(CToolbarArea)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    // The toolbar window on the control window, with its image list.
    HWND CreateArea(HWND parent);

    // Notifications from the DTM change nothing here; the empty body only completes the interface.
    void UpdateUI(long, const _bstr_t&) override {}

    void AddButton(long id, HICON icon, int kind, const _bstr_t& label) override;
    void AddButtonFromResource(long id, WORD bitmapResourceId, int kind, const _bstr_t& label) override;
    void AddButtonFromFile(long id, const _bstr_t& bitmapPath, int kind, const _bstr_t& label) override;
    void DeleteButton(long id) override;
    void EnableButton(long id, bool enable) override;
    void AddSeparator() override;
    int GetToolTipText(UINT_PTR id, NMTTDISPINFOW* info) override;

    // Sets a flag and leaves the window alone; CUIController::HideToolbarArea posts a relayout to
    // the parent afterwards.
    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsVisible() override { return m_visible; }

    void SetController(IUIController* controller) { m_controller = controller; }
    void SetTextResource(ITextResource* texts) { m_texts = texts; }
    int GetHeight() const { return m_height; }

private:
    // Leaves WM_SIZE marked as handled, which keeps the toolbar's own sizing from running; the
    // code that places the window decides its size.
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    void AddWithImage(long id, int image, int kind, const _bstr_t& label);

    bool m_visible = true;
    // Height of the window, measured once in CreateArea right after creation; 0 before that.
    int m_height = 0;
    // May be null: a click is then taken without any effect.
    IUIController* m_controller = nullptr;
    ITextResource* m_texts = nullptr;
    HIMAGELIST m_images = nullptr;
    _bstr_t m_toolTipText;
};
