// A parameter whose value is a set of bits, as a column of check boxes, one per named bit. Each
// switched box sends the new value to the edit model as one BitEnumSet event.
#pragma once

#include "uiframework/controls/BitEnumeratedCheckBox.h"
#include "uiframework/controls/CallbackToParentControl.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/editmodel/BitEnumeratorList.h"

#include <memory>
#include <vector>

class IValidator;

class CFdtBitEnumeratedControl : public CFdtControlBase, public ICallbackToParentControl {
public:
    static constexpr int kRowGap = 10;
    static constexpr int kRowHeight = 16;

    CFdtBitEnumeratedControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                             bool showInstanceDatasetIcon);
    ~CFdtBitEnumeratedControl() override;

    void Create() override;
    void Destroy() override {}
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtBitEnumeratedControl"; }
    // Value, availability, texts, flags and state; false (the extent never changes). A value that is
    // no unsigned number or a malformed enabled flag raises the reader's error.
    bool Update(IXMLDOMNode* controlData) override;
    // Editable boxes only while input is allowed, the value is available and the control is not
    // read-only.
    void UpdateEnableState() override;

    SIZE GetSize() override;
    POINT GetPosition() override;
    void SetPosition(int x, int y) override;

    void OnBitChanged(ULONG mask, bool checked) override;

    void SetBitEnumerators(const CBitEnumeratorList& list) { list.CopyTo(m_items); }
    void SetItemsEditable(bool editable);
    void SetValidator(IValidator* validator);
    bool Validate();
    void UpdateStateIcon();

    ULONG GetValue() const { return m_value; }
    int GetItemCount() const { return static_cast<int>(m_boxes.size()); }
    CBitEnumeratedCheckBox* GetBox(int index) const { return m_boxes.at(static_cast<std::size_t>(index)).get(); }
    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }
    int GetWidestItemLabel() const { return m_widestLabel; }

private:
    std::vector<HWND> BoundingWindows() const;
    std::vector<HWND> AllWindows() const;
    void ApplyValue();

    HWND m_labelWindow = nullptr;
    HWND m_iconWindow = nullptr;
    ULONG m_value = 0;
    bool m_blockEvents = false;
    CBitEnumeratorList m_items;
    std::vector<std::unique_ptr<CBitEnumeratedCheckBox>> m_boxes;
    std::unique_ptr<IValidator> m_validator;
    _bstr_t m_validationMessage = L"";
    int m_widestLabel = 0;
};
