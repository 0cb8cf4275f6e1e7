// The text box of a parameter value: label, state icon, box and unit. A changed text goes to the
// edit model as one TextDataSet event on Return or when the box loses the focus. The standard edit
// commands (clear, clear all, copy, cut, paste, select all, undo) that reach the box as WM_COMMAND
// are carried out on it, with the platform's clipboard.
#pragma once

#include "platform/controls/EditCommands.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/EditT.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"

#include <memory>

class IValidator;

class CFdtTextControl : public ATL::CWindowImpl<CFdtTextControl, WTL::CEditT<ATL::CWindow>, ATL::CNullTraits>,
                        public WTL::CEditCommands<CFdtTextControl>,
                        public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtTextControl", L"Edit")

    BEGIN_MSG_MAP(CFdtTextControl)
    CHAIN_MSG_MAP_ALT(WTL::CEditCommands<CFdtTextControl>, 1)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CFdtTextControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                    bool showInstanceDatasetIcon);
    ~CFdtTextControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtTextControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;
    // The control's read-only mode, not the box's (EM_SETREADONLY).
    using CFdtControlBase::SetReadOnly;

    SIZE GetSize() override { return SizeOf(Windows()); }
    POINT GetPosition() override { return PositionOf(Windows()); }
    // The unit window moves with the others also while it has no text.
    void SetPosition(int x, int y) override
    {
        MoveTo(Windows(), {m_labelWindow, m_iconWindow, m_hWnd, m_unitWindow}, x, y);
    }

    // Adopts the windows of a dialog instead of creating its own (any may be null).
    virtual void AttachToDialogItems(HWND label, HWND icon, HWND box, HWND unit);
    void SetUnit(const _bstr_t& text);
    // Takes the validator over (null: none); the previous one is deleted.
    void SetValidator(IValidator* validator);
    RECT GetBoundingRect() { return BoundingRectOf(Windows()); }
    void SetStringLength(int length);
    void SetVisible(bool visible);
    // The validator's verdict on the box's text; a derived control adds checks of its own.
    virtual bool Validate();
    void UpdateStateIcon();
    bool IsModified();
    _bstr_t GetValidationErrorText() const { return m_validationErrorText; }
    // The tooltip of the invalid state: the validator's message.
    virtual _bstr_t GetValidationMessage() { return m_validationErrorText; }
    // Sends a changed text to the edit model; false when the control was deleted meanwhile.
    virtual bool SendValue();

    // Widens the box to the string length in "W"s; it never narrows.
    void SetAutoWidth(bool autoWidth) { m_autoWidth = autoWidth; }
    bool GetAutoWidth() const { return m_autoWidth; }
    void SetPasswordStyle();
    bool AdjustUnitWidth();
    bool TruncateToStringLength();

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }
    HWND GetBoxWindow() const { return m_hWnd; }
    HWND GetUnitWindow() const { return m_unitWindow; }
    int GetStringLength() const { return m_stringLength; }
    IValidator* GetValidator() const { return m_validator.get(); }

protected:
    // Creates the windows; the packed-ASCII control adds its style afterwards.
    void CreateWindows(DWORD extraBoxStyle);
    bool EventsBlocked() const { return m_blockEvents; }
    // Shows a text in place of the value as the DTM's own (unmodified), with events blocked, and
    // updates the state icon; hasValue also marks the value as present.
    void ShowValueText(const _bstr_t& text, bool hasValue);

private:
    std::vector<HWND> Windows() const;
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);
    void OnChange();

    HWND m_labelWindow = nullptr;
    HWND m_iconWindow = nullptr;
    bool m_blockEvents = false;
    bool m_hasValue = false;
    _bstr_t m_value = L"";
    std::unique_ptr<IValidator> m_validator;
    _bstr_t m_validationErrorText = L"";
    HWND m_unitWindow = nullptr;
    bool m_autoWidth = false;
    int m_stringLength = -1;
    // The box had the key-down of Return: only then does its key-up commit.
    bool m_returnDown = false;
    // The label text last wrapped, at which width, and its height (width -1: none yet).
    _bstr_t m_wrappedLabel = L"";
    int m_wrappedLabelWidth = -1;
    int m_wrappedLabelHeight = 0;
};
