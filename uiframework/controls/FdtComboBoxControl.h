// A drop-down list of the choices of an enumeration, with label, state icon and unit; a pick goes
// to the edit model at once as one ComboBoxSet event.
#pragma once

#include "uiframework/controls/FdtComboBoxBase.h"

class CFdtComboBoxControl : public CFdtComboBoxBase<CFdtComboBoxControl> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtComboBoxControl", L"ComboBox")

    BEGIN_MSG_MAP(CFdtComboBoxControl)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CFdtComboBoxControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                        bool showInstanceDatasetIcon);
    ~CFdtComboBoxControl() override;

    _bstr_t GetTypeName() override { return L"FdtComboBoxControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override { return SizeOf(AllWindows()); }
    POINT GetPosition() override { return PositionOf(AllWindows()); }
    void SetPosition(int x, int y) override { MoveTo(AllWindows(), x, y); }

    void SetChoices(const CChoiceCollection& choices);
    void FillList();
    void SetUnitText(const _bstr_t& text) { SetWindowTextOf(m_unitWindow, text); }
    void SetVisible(bool visible);
    void OnSelChange();
    void OnDropDown() { SizeDroppedList(); }

    int GetFillCount() const { return m_fills; }

private:
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);

    int m_fills = 0;
};
