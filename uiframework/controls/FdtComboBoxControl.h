// A drop-down list of the choices of an enumeration, with label, state icon and unit; a pick goes
// to the edit model at once as one ComboBoxSet event.
#pragma once

#include "platform/controls/ComboBoxControl.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/editmodel/ChoiceCollection.h"

class CFdtComboBoxControl : public ATL::CWindowImpl<CFdtComboBoxControl, ATL::CWindow, ATL::CNullTraits>,
                            public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtComboBoxControl", L"ComboBox")

    BEGIN_MSG_MAP(CFdtComboBoxControl)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CFdtComboBoxControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                        bool showInstanceDatasetIcon);
    ~CFdtComboBoxControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override { SetWindowTextOf(m_labelWindow, text); }
    _bstr_t GetTypeName() override { return L"FdtComboBoxControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override { return SizeOf(Windows()); }
    POINT GetPosition() override { return PositionOf(Windows()); }
    void SetPosition(int x, int y) override { MoveTo(Windows(), x, y); }

    void SetChoices(const CChoiceCollection& choices);
    void FillList();
    void SetUnitText(const _bstr_t& text) { SetWindowTextOf(m_unitWindow, text); }
    void SetVisible(bool visible);
    void OnSelChange();
    void OnDropDown();
    void UpdateStateIcon();

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }
    HWND GetUnitWindow() const { return m_unitWindow; }
    const CChoiceCollection& GetChoices() const { return m_choices; }
    int GetFillCount() const { return m_fills; }

private:
    std::vector<HWND> Windows() const { return {m_labelWindow, m_unitWindow, m_hWnd, m_iconWindow}; }
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL& handled);

    HWND m_labelWindow = nullptr;
    HWND m_unitWindow = nullptr;
    HWND m_iconWindow = nullptr;
    bool m_blockEvents = false;
    bool m_hasValue = false;
    long m_valueIndex = -1;
    CChoiceCollection m_choices;
    int m_visibleItems = 7;
    int m_fills = 0;
};
