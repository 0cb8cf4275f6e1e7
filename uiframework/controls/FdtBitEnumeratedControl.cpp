/*
 * Holds a bit set in m_value and mirrors it into a column of check boxes. Create builds the boxes
 * from the enumerators, so these must be set first. Values come in through Update, and clicks
 * through OnBitChanged, which computes the new value and fires it unless m_blockEvents, the flag
 * Update guards itself with, is set. ApplyValue is the path from the value back to the boxes.
 */
#include "uiframework/controls/FdtBitEnumeratedControl.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/editmodel/Validator.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

CFdtBitEnumeratedControl::CFdtBitEnumeratedControl(long controlId, IApplicationView* view, IUIController* controller,
                                                   bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(DefaultLabelWidth(), 0, kRowHeight);
}

CFdtBitEnumeratedControl::~CFdtBitEnumeratedControl()
{
    // Destroy is empty, so the windows last until here. The check is needed because Windows
    // destroys child windows along with their parent, which may have gone first.
    m_boxes.clear();
    for (HWND window : {m_labelWindow, m_iconWindow})
        if (window && ::IsWindow(window))
            ::DestroyWindow(window);
}

void CFdtBitEnumeratedControl::Create()
{
    if (m_labelWindow)
        return;
    HWND parent = ViewWindow();
    m_labelWindow = CreateLabelWindow();
    m_iconWindow = CreateStateIconWindow();
    const int x0 = ControlLeft();
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // Measured in a pass of its own, since every box gets the same width: labels of 40 and 75 make
    // both boxes 100 wide.
    m_widestLabel = 0;
    for (int i = 0; i < m_items.GetCount(); ++i)
        m_widestLabel = std::max(m_widestLabel, MeasureTextWidth(m_items.GetAt(i).GetLabel(), font));
    m_boxes.clear();
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const CBitEnumerator& item = m_items.GetAt(i);
        auto box = std::make_unique<CBitEnumeratedCheckBox>(item.GetMask(), this, item.GetLabel());
        // Rows start 26 apart (16 high, gap 10), so the third one begins at 52.
        box->CreateWindows(parent, x0, i * (kRowHeight + kRowGap), m_widestLabel + 25);
        for (HWND window : {box->m_hWnd, box->GetCompanionLabel()}) {
            if (item.GetTooltip().length())
                AddTooltip(window, item.GetTooltip());
            else
                RemoveTooltip(window);
        }
        m_boxes.push_back(std::move(box));
    }
    // New boxes take over the current value, including one that an Update stored before the
    // windows existed.
    ApplyValue();
}

void CFdtBitEnumeratedControl::SetLabel(const _bstr_t& text)
{
    if (!m_labelWindow)
        return;
    m_label = text;
    SetWindowTextOf(m_labelWindow, text);
}

void CFdtBitEnumeratedControl::ApplyValue()
{
    for (const auto& box : m_boxes) {
        const ULONG mask = box->GetMask();
        // A box is checked only when all bits of its mask are set: mask 6 is checked for a value
        // of 7 but not for 4. A mask of 0 is checked for every value.
        if (box->m_hWnd)
            ::SendMessageW(box->m_hWnd, BM_SETCHECK, (m_value & mask) == mask ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

std::vector<HWND> CFdtBitEnumeratedControl::BoundingWindows() const
{
    std::vector<HWND> windows{m_labelWindow, m_iconWindow};
    // The last row at its full width in both looks: its companion label reaches as far.
    if (!m_boxes.empty()) {
        windows.push_back(m_boxes.back()->m_hWnd);
        windows.push_back(m_boxes.back()->GetCompanionLabel());
    }
    return windows;
}

std::vector<HWND> CFdtBitEnumeratedControl::AllWindows() const
{
    std::vector<HWND> windows{m_labelWindow, m_iconWindow};
    for (const auto& box : m_boxes) {
        windows.push_back(box->m_hWnd);
        windows.push_back(box->GetCompanionLabel());
    }
    return windows;
}

SIZE CFdtBitEnumeratedControl::GetSize()
{
    return SizeOf(BoundingWindows());
}

POINT CFdtBitEnumeratedControl::GetPosition()
{
    return PositionOf(BoundingWindows());
}

void CFdtBitEnumeratedControl::SetPosition(int x, int y)
{
    // The rows between the first and the last are missing from the bounding list, so the full list
    // is passed as well; otherwise they would stay behind.
    MoveTo(BoundingWindows(), AllWindows(), x, y);
}

void CFdtBitEnumeratedControl::SetItemsEditable(bool editable)
{
    for (const auto& box : m_boxes)
        box->SetEditable(editable);
}

void CFdtBitEnumeratedControl::UpdateEnableState()
{
    if (IsReadOnly()) {
        SetItemsEditable(false);
        return;
    }
    SetItemsEditable(IsEditable() && IsAvailable());
}

void CFdtBitEnumeratedControl::SetValidator(IValidator* validator)
{
    // Takes ownership and deletes the previous validator. Null is allowed and makes Validate
    // accept every value.
    m_validator.reset(validator);
}

bool CFdtBitEnumeratedControl::Validate()
{
    if (!m_validator)
        return true;
    // Unsigned: with bit 31 set the value is no negative number.
    VARIANT value;
    value.vt = VT_UI4;
    value.ulVal = m_value;
    if (m_validator->Validate(value)) {
        // Cleared on success so that the message of an earlier failure does not remain for the
        // state icon.
        m_validationMessage = L"";
        return true;
    }
    m_validationMessage = m_validator->GetMessage();
    return false;
}

void CFdtBitEnumeratedControl::UpdateStateIcon()
{
    _bstr_t tooltip;
    const int state = EntryState([this] { return Validate(); }, m_validationMessage, tooltip);
    ApplyState(state, tooltip, m_iconWindow, false);
}

void CFdtBitEnumeratedControl::OnBitChanged(ULONG mask, bool checked)
{
    // An unknown value takes no click (one bit over it would clear the device's others), and a box
    // of no bit changes nothing: either way the boxes show the value again.
    if (!IsAvailable() || mask == 0) {
        ApplyValue();
        return;
    }
    // A mask of several bits is set or cleared as a whole. From 5, checking mask 2 gives 7;
    // unchecking mask 4 then gives 3.
    const ULONG value = checked ? (m_value | mask) : (m_value & ~mask);
    if (value != m_value) {
        // Stored before the event is fired, so code that runs during the event and asks for the
        // value gets the new one. If firing answers false, the method returns without touching a
        // member again.
        m_value = value;
        if (m_controller && !m_blockEvents) {
            const bool valid = Validate();
            CBitEnumSetEventImpl event(m_viewId, m_controlId, m_tag, value, valid, m_showInstanceDatasetIcon);
            if (!FireValueEvent(event, m_blockEvents))
                return;
        }
    }
    UpdateStateIcon();
}

bool CFdtBitEnumeratedControl::Update(IXMLDOMNode* controlData)
{
    CBlockEvents block(&m_blockEvents);
    // Replaced on every update, before the state icon is worked out at the end, so the new value
    // is checked by the validator made from the same node.
    SetValidator(CValidatorFactory::Instance().CreateValidator(
        controlData, m_controller ? m_controller->GetTextResource() : nullptr, nullptr));
    ReadTooltip(controlData, m_labelWindow);
    ReadLabel(controlData, m_labelWindow);
    ReadRefreshing(controlData);
    // Only "0" means not available; a node without the attribute counts as available.
    const bool available = GetNodeValueByXPath(controlData, L"./@available", L"") != L"0";
    SetAvailable(available);
    if (!available) {
        // The old bits are dropped, so they do not come back if a later node is available but
        // carries no value.
        m_value = 0;
        ApplyValue();
    } else {
        _bstr_t value;
        // A missing value keeps the present one; it is not read as 0.
        if (GetOptionalNodeValue(controlData, L"./@value", value)) {
            m_value = CConversions::to_uint(value.c_str(), 10);
            ApplyValue();
        }
    }
    _bstr_t inconsistent;
    if (GetOptionalNodeValue(controlData, L"./@inconsistentFlag", inconsistent))
        SetSemanticError(inconsistent);
    else
        ClearSemanticError();
    m_enabled = ReadFlag(controlData, L"./@enabled");
    UpdateEnableState();
    SetModified(GetNodeValueByXPath(controlData, L"./@modified", L"") == L"1");
    // Comes last because the icon depends on the value, validator, availability, error and
    // modified flag set above.
    UpdateStateIcon();
    return false;
}
