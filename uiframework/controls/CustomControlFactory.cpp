/*
 * Builds a control from an XML node: the element name selects a branch, which reads the
 * attributes, configures a new control and hands its raw pointer to the caller. A unique_ptr owns
 * the control until release(), so an exception on the way deletes it. Sizes and label line counts,
 * where a branch reads them, are set before Create(), and the layout follows it. The branches
 * differ in which attributes they read and in how they treat 0, so a shared helper cannot replace
 * a branch's own reading without a check.
 */
#include "uiframework/controls/CustomControlFactory.h"

#include "dtmframework/foundation/Conversions.h"
#include "uiframework/controls/FdtAnalogDisplayControl.h"
#include "uiframework/controls/FdtBitControl.h"
#include "uiframework/controls/FdtCustomComboBoxControl.h"
#include "uiframework/controls/FdtCustomDialogControl.h"
#include "uiframework/controls/FdtDatePickerControl.h"
#include "uiframework/controls/FdtEnumTextControl.h"
#include "uiframework/controls/FdtFloatBarControl.h"
#include "uiframework/controls/FdtGaugeDisplayControl.h"
#include "uiframework/controls/FdtHartTimePickerControl.h"
#include "uiframework/controls/FdtLEDControl.h"
#include "uiframework/controls/FdtLEDControl2.h"
#include "uiframework/controls/FdtLabelButtonControl.h"
#include "uiframework/controls/FdtNumericControl.h"
#include "uiframework/controls/FdtStaticControl.h"
#include "uiframework/controls/FdtStaticEditControl.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/shell/FdtControlFactory.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <memory>

namespace {

_bstr_t Value(IXMLDOMNode* node, const wchar_t* xpath, const wchar_t* fallback)
{
    return GetNodeValueByXPath(node, xpath, fallback);
}

// New row, column and, when it is not (0, 0), the location of the description.
void ApplyLayout(CFdtControlBase& control, IXMLDOMNode* node)
{
    control.SetNewRow(CFdtControlFactory::ReadNewRow(node));
    control.SetColumn(CFdtControlFactory::ReadColumn(node));
    const POINT location = CFdtControlFactory::ReadLocation(node);
    // One coordinate other than 0 is enough: (0, 12) moves the control, and only (0, 0) leaves it
    // where Create() put it. SetPosition() may shift windows that already exist, as the analog
    // display's does, so this step comes after Create().
    if (location.x != 0 || location.y != 0)
        control.SetPosition(location.x, location.y);
}

// Two or more lines set the label's lines; 1, 0 and negative counts leave it as it is.
void ApplyLabelLines(CFdtControlBase& control, IXMLDOMNode* node)
{
    // ReadLabelLines() gives 1 for an absent attribute, which falls below the threshold and so
    // changes nothing.
    if (const long lines = CCustomControlFactory::ReadLabelLines(node); lines >= 2)
        control.SetLabelLines(lines);
}

// A width or height above 0 replaces the control's own.
void ApplySizeOverrides(CFdtControlBase& control, IXMLDOMNode* node)
{
    // Width and height are judged separately: a width of 200 with a height of 0 changes only the
    // width.
    if (const long width = CFdtControlFactory::ReadControlWidth(node); width > 0)
        control.SetControlWidth(width);
    if (const long height = CFdtControlFactory::ReadControlHeight(node); height > 0)
        control.SetControlHeight(height);
}

// The status panel and the bit display share their steps.
template <class LEDControl>
IFdtControl* CreateLEDControl(IXMLDOMNode* node, IApplicationView* view, IUIController* controller,
                              bool enableIconTooltip, bool showInstanceDatasetIcon)
{
    // LEDControl needs this five-argument constructor and CFdtControlBase as a base, because the
    // Apply helpers take that base by reference.
    auto control = std::make_unique<LEDControl>(CFdtControlFactory::ReadControlId(node), view, controller,
                                                enableIconTooltip, showInstanceDatasetIcon);
    // Comes before Create() so that the sizes are in place when the windows are made.
    ApplySizeOverrides(*control, node);
    control->Create();
    control->SetLabel(CFdtControlFactory::ReadLabel(node));
    control->SetTag(CFdtControlFactory::ReadTag(node));
    ApplyLayout(*control, node);
    control->SetGroupType(CFdtControlFactory::ReadGroupType(node));
    // Update() runs last, when label, tag, position and group are already set.
    control->Update(node);
    // From here on the caller owns the control; a throw in any step above would have deleted it.
    return control.release();
}

// The date and the HART time picker share their steps. A picker described disabled is disabled;
// the control itself never disables it.
template <class PickerControl>
IFdtControl* CreatePickerControl(IXMLDOMNode* node, IApplicationView* view, IUIController* controller,
                                 bool enableIconTooltip, bool showInstanceDatasetIcon)
{
    // PickerControl has to offer the same five-argument constructor and derive from
    // CFdtControlBase, as the helpers below require.
    auto control = std::make_unique<PickerControl>(CFdtControlFactory::ReadControlId(node), view, controller,
                                                   enableIconTooltip, showInstanceDatasetIcon);
    ApplySizeOverrides(*control, node);
    ApplyLabelLines(*control, node);
    control->Create();
    control->SetLabel(CFdtControlFactory::ReadLabel(node));
    control->SetTag(CFdtControlFactory::ReadTag(node));
    const bool enabled = CCustomControlFactory::ReadEnabled(node);
    // The window and the control's read-only flag are set from the same value; changing one
    // without the other would let them disagree. The window is skipped when there is no handle.
    if (HWND window = control->m_hWnd)
        ::EnableWindow(window, enabled);
    control->SetReadOnly(!enabled);
    ApplyLayout(*control, node);
    // An id of 0 counts as no help topic, and the control keeps what it has.
    if (const unsigned long help = CFdtControlFactory::ReadHelpContextId(node); help != 0)
        control->SetHelpContextId(help);
    return control.release();
}

} // namespace

// Guards come first, then a chain of name tests. Each branch returns, so one call builds at most
// one control and the order of the branches does not affect the result.
IFdtControl* CCustomControlFactory::CreateControl(IXMLDOMNode* description, IApplicationView* view,
                                                  IUIController* controller)
{
    if (!description)
        return nullptr;
    // Read for every call, before the name: a malformed flag fails whatever the element is.
    const bool enableIconTooltip = CFdtControlFactory::ReadEnableIconTooltip(description);
    const bool showInstanceDatasetIcon = CFdtControlFactory::ReadShowInstanceDatasetIcon(description);
    // Starting from NODE_INVALID makes the type test fail unless the node really reports an
    // element.
    DOMNodeType type = NODE_INVALID;
    if (FAILED(description->get_nodeType(&type)) || type != NODE_ELEMENT)
        return nullptr;
    _bstr_t name;
    if (FAILED(description->get_nodeName(name.GetAddress())))
        return nullptr;
    IXMLDOMNode* node = description;

    // Until it is handed back, the control is owned here: any error deletes it with its windows.
    if (name == L"FdtStaticControl") {
        // A heading that cannot be built is left out of the view; its error goes no further.
        try {
            // This control's constructor takes no icon flags, so the two values read above have no
            // effect on a heading.
            auto control =
                std::make_unique<CFdtStaticControl>(CFdtControlFactory::ReadControlId(node), view, controller);
            control->Create();
            // Read once because the same text serves as label and as tag.
            const _bstr_t label = CFdtControlFactory::ReadLabel(node);
            control->SetLabel(label);
            // The heading's tag is its label.
            control->SetTag(label);
            ApplyLayout(*control, node);
            if (const unsigned long help = CFdtControlFactory::ReadHelpContextId(node); help != 0)
                control->SetHelpContextId(help);
            return control.release();
        } catch (...) {
            // Unwinding has already destroyed the unique_ptr when this is reached, so a partly
            // built heading and its windows are gone before null is returned.
            return nullptr;
        }
    }
    if (name == L"FdtStaticEditControl") {
        // The icon flags from the description are not passed on here; this control gets false for
        // both.
        auto control = std::make_unique<CFdtStaticEditControl>(CFdtControlFactory::ReadControlId(node), view,
                                                               controller, false, false);
        ApplySizeOverrides(*control, node);
        ApplyLabelLines(*control, node);
        control->Create();
        control->SetLabel(CFdtControlFactory::ReadLabel(node));
        // The static text, when there is one, is the text shown.
        if (const _bstr_t text = CFdtControlFactory::ReadStaticText(node); text.length())
            control->SetLabel(text);
        control->SetTag(CFdtControlFactory::ReadTag(node));
        ApplyLayout(*control, node);
        control->SetGroupType(CFdtControlFactory::ReadGroupType(node));
        return control.release();
    }
    if (name == L"FdtBitControl") {
        auto control = std::make_unique<CFdtBitControl>(CFdtControlFactory::ReadControlId(node), view, controller,
                                                        enableIconTooltip, showInstanceDatasetIcon);
        // The mask goes in first, so that both Create() and Update() find it set.
        control->SetBitMask(CCustomControlFactory::ReadBitMask(node));
        ApplySizeOverrides(*control, node);
        control->Create();
        control->SetTag(CFdtControlFactory::ReadTag(node));
        ApplyLayout(*control, node);
        control->SetGroupType(CFdtControlFactory::ReadGroupType(node));
        control->Update(node);
        return control.release();
    }
    if (name == L"FdtAnalogDisplayControl") {
        auto control = std::make_unique<CFdtAnalogDisplayControl>(
            CFdtControlFactory::ReadControlId(node), view, controller, enableIconTooltip, showInstanceDatasetIcon);
        // No size is read from the description, so the display keeps the geometry its constructor
        // gives it.
        control->Create();
        control->SetTag(CFdtControlFactory::ReadTag(node));
        ApplyLayout(*control, node);
        control->Update(node);
        control->SetAutoIncreaseLabelHeight(CFdtControlFactory::ReadAutoIncreaseLabelHeight(node));
        return control.release();
    }
    if (name == L"FdtDatePickerControl")
        return CreatePickerControl<CFdtDatePickerControl>(node, view, controller, enableIconTooltip,
                                                          showInstanceDatasetIcon);
    if (name == L"FdtHartTimePickerControl")
        return CreatePickerControl<CFdtHartTimePickerControl>(node, view, controller, enableIconTooltip,
                                                              showInstanceDatasetIcon);
    if (name == L"FdtLEDControl")
        return CreateLEDControl<CFdtLEDControl>(node, view, controller, enableIconTooltip, showInstanceDatasetIcon);
    if (name == L"FdtLEDControl2")
        return CreateLEDControl<CFdtLEDControl2>(node, view, controller, enableIconTooltip, showInstanceDatasetIcon);
    if (name == L"FdtNumericControl") {
        // ApplySizeOverrides() is not used in this branch. The width is read with a fallback of
        // -1, which fails the test for 0 or more: an absent attribute keeps the control's width,
        // while "0" sets it to 0.
        auto control = std::make_unique<CFdtNumericControl>(CFdtControlFactory::ReadControlId(node), view, controller,
                                                            enableIconTooltip, showInstanceDatasetIcon);
        ApplyLabelLines(*control, node);
        // A width of 0 is taken here; the height is the control's own.
        if (const int width = CConversions::to_int(Value(node, L"./OverwriteSize/@controlWidth", L"-1").c_str(), 10);
            width >= 0)
            control->SetControlWidth(width);
        control->Create();
        control->SetLabel(CFdtControlFactory::ReadLabel(node));
        control->SetTag(CFdtControlFactory::ReadTag(node));
        // An empty or absent format leaves the control's current one in force.
        if (const _bstr_t format = Value(node, L"./@editFormat", L""); format.length())
            control->SetEditFormat(format);
        const bool enabled = CCustomControlFactory::ReadEnabled(node);
        // EM_SETREADONLY blocks typing but leaves the edit box enabled, so its text can still be
        // selected and copied. SetReadOnly() below tells the control itself the same thing.
        if (HWND box = control->GetBoxWindow())
            ::SendMessageW(box, EM_SETREADONLY, !enabled, 0);
        control->SetReadOnly(!enabled);
        // The controller may be null here; the validator factory then gets a null text resource.
        control->SetValidator(CValidatorFactory::Instance().CreateValidator(
            node, controller ? controller->GetTextResource() : nullptr, nullptr));
        ApplyLayout(*control, node);
        if (const unsigned long help = CFdtControlFactory::ReadHelpContextId(node); help != 0)
            control->SetHelpContextId(help);
        control->SetAutoIncreaseLabelHeight(CFdtControlFactory::ReadAutoIncreaseLabelHeight(node));
        return control.release();
    }
    if (name == L"FdtCustomComboBoxControl") {
        auto control = std::make_unique<CFdtCustomComboBoxControl>(
            CFdtControlFactory::ReadControlId(node), view, controller, enableIconTooltip, showInstanceDatasetIcon);
        ApplySizeOverrides(*control, node);
        // The count comes from the general factory's reader, not from this class's, but the
        // threshold of two lines is the same as in ApplyLabelLines().
        if (const long lines = CFdtControlFactory::ReadLabelLines(node); lines >= 2)
            control->SetLabelLines(lines);
        // A label width of 0 means none was given and keeps the control's own.
        if (const long labelWidth = CFdtControlFactory::ReadLabelWidth(node); labelWidth != 0)
            control->SetLabelWindowWidth(labelWidth);
        control->Create();
        CChoiceCollection choices;
        // Fills the local collection in place. If it throws, the control is still owned here and
        // is deleted together with the windows Create() has made.
        CFdtControlFactory::ReadChoices(node, choices);
        control->SetChoices(choices);
        // Not enabled: read-only, the list itself stays enabled and undoes choices.
        control->SetReadOnly(!CCustomControlFactory::ReadEnabled(node));
        control->SetLabel(CFdtControlFactory::ReadLabel(node));
        control->SetTag(CFdtControlFactory::ReadTag(node));
        control->SetAutoIncreaseLabelHeight(CFdtControlFactory::ReadAutoIncreaseLabelHeight(node));
        control->SetUnit(CFdtControlFactory::ReadUnit(node));
        ApplyLayout(*control, node);
        control->SetGroupType(CFdtControlFactory::ReadGroupType(node));
        if (const unsigned long help = CFdtControlFactory::ReadHelpContextId(node); help != 0)
            control->SetHelpContextId(help);
        return control.release();
    }
    if (name == L"FdtLabelButtonControl") {
        auto control =
            std::make_unique<CFdtLabelButtonControl>(CFdtControlFactory::ReadControlId(node), view, controller);
        control->Create();
        control->SetActionId(CFdtControlFactory::ReadActionId(node));
        // Only the window is disabled; unlike the pickers, this branch does not set a read-only
        // flag.
        if (HWND button = control->m_hWnd)
            ::EnableWindow(button, CCustomControlFactory::ReadEnabled(node));
        control->SetLabel(CFdtControlFactory::ReadLabel(node));
        control->SetTag(CFdtControlFactory::ReadTag(node));
        // The icon is set only when one is named, whereas the button text below is set in every
        // case, even when it is empty.
        if (const _bstr_t icon = Value(node, L"./@icon", L""); icon.length())
            control->SetIcon(icon);
        control->SetButtonText(Value(node, L"./@buttonText", L""));
        ApplyLayout(*control, node);
        // Follows the icon, the button text and the layout, so the update works on a control that
        // already has them.
        control->Update(node);
        control->SetGroupType(CFdtControlFactory::ReadGroupType(node));
        return control.release();
    }
    if (name == L"FdtCustomDialogControl") {
        // The tag names the controller's dialog (700 the guided setup, 800 the device's clock).
        const unsigned long dialogId = CConversions::to_uint(CFdtControlFactory::ReadTag(node).c_str(), 10);
        auto control = std::make_unique<CFdtCustomDialogControl>(dialogId, view, controller, dialogId);
        control->Create();
        // Only row and column are taken over. ApplyLayout() is not used, so a location in the
        // description has no effect on a dialog.
        control->SetNewRow(CFdtControlFactory::ReadNewRow(node));
        control->SetColumn(CFdtControlFactory::ReadColumn(node));
        return control.release();
    }
    if (name == L"FdtEnumTextControl") {
        auto control = std::make_unique<CFdtEnumTextControl>(CFdtControlFactory::ReadControlId(node), view, controller,
                                                             enableIconTooltip, showInstanceDatasetIcon);
        // Alignment, size, label lines, string length and automatic width are all set ahead of
        // Create(), so they are known when the windows are made. Row and column are set directly,
        // without reading a location.
        control->SetAlignment(CFdtControlFactory::ReadParameterAlignment(node));
        control->SetNewRow(CFdtControlFactory::ReadNewRow(node));
        control->SetColumn(CFdtControlFactory::ReadColumn(node));
        // Here 0 replaces the control's own width, and likewise its height below;
        // ApplySizeOverrides() would ignore a 0.
        if (const long width = CFdtControlFactory::ReadControlWidth(node); width >= 0)
            control->SetControlWidth(width);
        if (const long height = CFdtControlFactory::ReadControlHeight(node); height >= 0)
            control->SetControlHeight(height);
        ApplyLabelLines(*control, node);
        if (const unsigned long help = CFdtControlFactory::ReadHelpContextId(node); help != 0)
            control->SetHelpContextId(help);
        // Automatic width is looked at only when a string length above 0 is given; without one,
        // the auto-size attribute is not even read.
        if (const long length = CFdtControlFactory::ReadStringLength(node); length > 0) {
            control->SetStringLength(length);
            if (CFdtControlFactory::ReadAutoSize(node))
                control->SetAutoWidth(true);
        }
        control->Create();
        const bool enabled = CCustomControlFactory::ReadEnabled(node);
        // As with the numeric control, the box turns read-only instead of disabled, and the
        // control's flag is set to match.
        if (HWND box = control->GetBoxWindow())
            ::SendMessageW(box, EM_SETREADONLY, !enabled, 0);
        control->SetReadOnly(!enabled);
        control->SetLabel(CFdtControlFactory::ReadLabel(node));
        control->SetTag(CFdtControlFactory::ReadTag(node));
        control->SetUnit(CFdtControlFactory::ReadUnit(node));
        control->SetAutoIncreaseLabelHeight(CFdtControlFactory::ReadAutoIncreaseLabelHeight(node));
        return control.release();
    }
    if (name == L"FdtFloatBarControl") {
        auto control = std::make_unique<CFdtFloatBarControl>(CFdtControlFactory::ReadControlId(node), view, controller,
                                                             enableIconTooltip, showInstanceDatasetIcon);
        // In this branch label, tag, read-only state and direction are all set before Create();
        // only the layout waits until afterwards.
        control->SetLabel(Value(node, L"./@label", L""));
        control->SetTag(Value(node, L"./@tag", L""));
        control->SetReadOnly(!CCustomControlFactory::ReadEnabled(node));
        // The attribute states the opposite of the setter, hence the negation. With "1", also the
        // fallback, SetVertical() gets false and the bar lies horizontally.
        control->SetVertical(!CConversions::to_bool(Value(node, L"./@horizontalBar", L"1")));
        control->Create();
        ApplyLayout(*control, node);
        return control.release();
    }
    if (name == L"FdtGaugeDisplayControl") {
        auto control = std::make_unique<CFdtGaugeDisplayControl>(
            CFdtControlFactory::ReadControlId(node), view, controller, enableIconTooltip, showInstanceDatasetIcon);
        // As with the analog display, no size is read from the description.
        control->Create();
        control->SetTag(CFdtControlFactory::ReadTag(node));
        ApplyLayout(*control, node);
        control->Update(node);
        return control.release();
    }
    return nullptr;
}

bool CCustomControlFactory::ReadEnabled(IXMLDOMNode* node)
{
    // The text is compared, not converted: "0", "true" and an empty attribute all give false,
    // while a missing attribute falls back to "1" and gives true.
    return Value(node, L"./@enabled", L"1") == L"1";
}

long CCustomControlFactory::ReadLabelLines(IXMLDOMNode* node)
{
    // A text of "3" gives 3. The fallback of 1 is below the two lines at which callers act, so an
    // absent element changes nothing.
    return CConversions::to_long(Value(node, L"./OverwriteLabelLines/@labelLines", L"1").c_str(), 10);
}

unsigned long CCustomControlFactory::ReadBitMask(IXMLDOMNode* node)
{
    // The mask is written in decimal: "16" gives 0x10, a single bit, and "3" covers the two lowest
    // bits.
    return CConversions::to_uint(Value(node, L"./@bitMask", L"0").c_str(), 10);
}
