// The combo box of the second control library: label, state icon, drop-down list and unit as in the
// combo box, but a choice goes to the edit model only when the user confirms it (closing the list,
// Return, leaving the field) and it differs from the DTM's value. While editing is not allowed the
// list stays enabled, undoes choices and is painted in the face colour. The field widens to its
// longest choice, the unit to its text, and the label can grow to its wrapped text.
#pragma once

#include "uiframework/controls/FdtComboBoxBase.h"

class CFdtCustomComboBoxControl : public CFdtComboBoxBase<CFdtCustomComboBoxControl> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtCustomComboBoxControl", L"ComboBox")

    BEGIN_MSG_MAP(CFdtCustomComboBoxControl)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    MESSAGE_HANDLER(OCM_CTLCOLOREDIT, OnControlColor)
    MESSAGE_HANDLER(OCM_CTLCOLORLISTBOX, OnControlColor)
    MESSAGE_HANDLER(WM_CTLCOLORLISTBOX, OnControlColor)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CFdtCustomComboBoxControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                              bool showInstanceDatasetIcon);
    ~CFdtCustomComboBoxControl() override;

    void Destroy() override;
    _bstr_t GetTypeName() override { return L"FdtCustomComboBoxControl"; }
    // True when the field widened or the label grew.
    bool Update(IXMLDOMNode* controlData) override;
    // Closes an open list and repaints; the window is never disabled.
    void UpdateEnableState() override;
    // False in read-only mode, else the base's rule.
    bool IsEditable() override;

    SIZE GetSize() override { return SizeOf(Windows()); }
    POINT GetPosition() override { return PositionOf(Windows()); }
    void SetPosition(int x, int y) override { MoveTo(Windows(), AllWindows(), x, y); }

    // Fills the list with the choices' captions and widens the field to them.
    void SetChoices(const CChoiceCollection& choices);
    // The unit's text, its window as wide as the text + 10.
    void SetUnit(const _bstr_t& text);
    // Sends the selection when it is confirmed; false when the control was deleted meanwhile.
    bool Commit();

    long GetValueIndex() const { return m_valueIndex; }
    bool HasValueIndex() const { return m_hasValue; }
    long GetLastAppliedIndex() const { return m_lastApplied; }
    int GetFieldWidth() const { return m_controlWidth; }

private:
    // The windows that count for the size: the unit only while it has a text.
    std::vector<HWND> Windows() const;
    // True when the field grew.
    bool Widen();
    void FitUnit();
    bool GrowLabel();
    void Undo();
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnControlColor(UINT, WPARAM, LPARAM, BOOL& handled);

    // Set while the edit model handles this control's event.
    bool m_committing = false;
    long m_lastApplied = -1;
    // Set by a Return pressed on the closed field: only its own key-up commits.
    bool m_returnDown = false;
};
