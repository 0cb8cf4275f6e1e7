// A group of radio buttons, one per choice, with label and state icon; a pick goes to the edit
// model at once as one OptionSet event.
#pragma once

#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/controls/OptionButton.h"
#include "uiframework/editmodel/ChoiceCollection.h"

#include <memory>
#include <vector>

class CFdtOptionControl : public CFdtControlBase {
public:
    CFdtOptionControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                      bool showInstanceDatasetIcon);
    ~CFdtOptionControl() override;

    void Create() override;
    // Destroys every window of the group: the label, the icon, the options and their captions.
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override { SetWindowTextOf(m_labelWindow, text); }
    _bstr_t GetTypeName() override { return L"FdtOptionControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override { return SizeOf(BoundingWindows()); }
    POINT GetPosition() override { return PositionOf(BoundingWindows()); }
    void SetPosition(int x, int y) override;

    // A collection without a selection selects its first choice.
    void SetChoices(const CChoiceCollection& choices);
    // itemsEachLine 0: no wrapping.
    void SetArrangement(bool horizontal, unsigned long itemsEachLine);
    RECT GetBoundingRect() { return BoundingRectOf(BoundingWindows()); }
    void CheckSelected();
    void EnableOptions(bool enable);
    void OnOptionSelected(const _bstr_t& tag);
    void UpdateStateIcon();

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }
    const std::vector<std::unique_ptr<COptionButton>>& Options() const { return m_options; }

private:
    std::vector<HWND> BoundingWindows() const;
    std::vector<HWND> AllWindows() const;

    HWND m_labelWindow = nullptr;
    HWND m_iconWindow = nullptr;
    bool m_blockEvents = false;
    CChoiceCollection m_choices;
    std::vector<std::unique_ptr<COptionButton>> m_options;
    int m_spacing = 10;
    bool m_horizontal = false;
    unsigned long m_itemsEachLine = 4294967295ul;
};
