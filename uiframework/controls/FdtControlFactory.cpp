/*
 * Turns one XML element into a finished control: the element name picks the class, and the readers
 * in the lower half fetch each setting by XPath with a default for what is left out. Each branch
 * follows the same path: take an id, construct, make the settings needed before Create, call
 * Create, then apply label, tag, placement and state. A name without a branch goes to the custom
 * factory, if the caller gave one. The automatic id counter is the state that lasts between calls.
 * Numbers are read in two ways, one that tolerates bad text and one that throws on it, so a
 * malformed description can end CreateControl with an exception.
 */
#include "uiframework/shell/FdtControlFactory.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/FdtBitEnumeratedControl.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/controls/FdtCaptionControl.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/controls/FdtOptionControl.h"
#include "uiframework/controls/FdtPackedAsciiControl.h"
#include "uiframework/controls/FdtStaticTextControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/editmodel/BitEnumeratorList.h"
#include "uiframework/editmodel/ChoiceCollection.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/shell/CustomFdtControlFactory.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <memory>

namespace {

// The automatic control id of the library: from 20000, never reset while it is loaded.
long g_nextControlId = 20000;

// The fallback is text as well and takes the same conversion as a real attribute, so a numeric
// default such as -1 is passed as a string.
_bstr_t Value(IXMLDOMNode* node, const wchar_t* xpath, const wchar_t* fallback)
{
    return GetNodeValueByXPath(node, xpath, fallback);
}

// The lenient decimal reading: never fails, 32 bits as a signed number.
LONG Lenient(const _bstr_t& text)
{
    // The result is a LONG so that it can fill the braces of a POINT or SIZE without a narrowing
    // conversion, which would not compile.
    return static_cast<LONG>(BstrToLong(text));
}

// Text the conversion rejects ends in an exception. ReadColumn catches it; the other readers built
// on this let it pass through CreateControl to its caller.
long StrictLong(IXMLDOMNode* node, const wchar_t* xpath, const wchar_t* fallback)
{
    return CConversions::to_long(Value(node, xpath, fallback).c_str(), 10);
}

// Each node the query selects, in document order.
template <class Visit> void ForEach(IXMLDOMNode* node, const wchar_t* xpath, Visit visit)
{
    CComPtr<IXMLDOMNodeList> nodes;
    // A query that fails counts as one that finds nothing: the visitor is not called and the
    // caller sees no error.
    if (FAILED(node->selectNodes(_bstr_t(xpath).GetBSTR(), &nodes)) || !nodes)
        return;
    LONG count = 0;
    nodes->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        // Declared inside the loop so that each pass starts with an empty pointer: taking the
        // address of a CComPtr that still holds a node asserts and would leak that node.
        CComPtr<IXMLDOMNode> item;
        if (SUCCEEDED(nodes->get_item(i, &item)) && item)
            visit(item.p);
    }
}

// The settings the text and packed-ASCII rows make before Create.
void ApplyTextGeometry(CFdtTextControl& control, IXMLDOMNode* node)
{
    // The readers return a marker for a setting that is left out (-1, 0 or 1 depending on the
    // setting), and the tests below then skip the setter, which leaves the control's own default
    // in place.
    control.SetAlignment(CFdtControlFactory::ReadParameterAlignment(node));
    // Zero is accepted as a width and as a height here, since "not given" is -1. The combo box,
    // caption and static text branches ask for more than zero instead.
    if (const long width = CFdtControlFactory::ReadControlWidth(node); width >= 0)
        control.SetControlWidth(width);
    if (const long height = CFdtControlFactory::ReadControlHeight(node); height >= 0)
        control.SetControlHeight(height);
    // One line is the reader's default, so the setter is called from two lines upwards.
    if (const long lines = CFdtControlFactory::ReadLabelLines(node); lines >= 2)
        control.SetLabelLines(lines);
    if (const long labelWidth = CFdtControlFactory::ReadLabelWidth(node); labelWidth != 0)
        control.SetLabelWindowWidth(labelWidth);
    if (const unsigned long help = CFdtControlFactory::ReadHelpContextId(node); help != 0)
        control.SetHelpContextId(help);
    // Comes after the explicit label width and so has the last word: with labelWidth 200 and
    // resizeLabelWidth 1 the control is first given 200 and then 120.
    if (CFdtControlFactory::ReadResizeLabelWidth(node) != 0)
        control.SetLabelWindowWidth(120);
    // Automatic width is looked at only together with a positive string length; autoSize without
    // stringLength has no effect.
    if (const long length = CFdtControlFactory::ReadStringLength(node); length > 0) {
        control.SetStringLength(length);
        if (CFdtControlFactory::ReadAutoSize(node))
            control.SetAutoWidth(true);
    }
}

// Shared by every branch and called after Create, when there is a window to move.
void ApplyPlacement(CFdtControlBase& control, IXMLDOMNode* node)
{
    control.SetNewRow(CFdtControlFactory::ReadNewRow(node));
    control.SetColumn(CFdtControlFactory::ReadColumn(node));
    const POINT location = CFdtControlFactory::ReadLocation(node);
    // The point 0,0 stands for "no location", because both coordinates default to 0. One
    // coordinate other than 0 is enough: x 0 with y 40 does move the control.
    if (location.x != 0 || location.y != 0)
        control.SetPosition(location.x, location.y);
}

// Takes ownership of the control, so an exception from a strict reader deletes it on the way out.
// The packed-ASCII control comes through here too, as the text control it derives from.
std::unique_ptr<CFdtControlBase> MakeText(std::unique_ptr<CFdtTextControl> control, IXMLDOMNode* node,
                                          IUIController* controller)
{
    // Sizes, label lines and string length have to be set before Create; the label, unit and
    // placement follow once the windows exist.
    ApplyTextGeometry(*control, node);
    control->Create();
    // The state goes to two places: the edit box refuses typing through its own message, and the
    // control keeps the flag for its own decisions. Changing one without the other would let them
    // disagree.
    const bool enabled = CFdtControlFactory::ReadEnabled(node);
    if (HWND box = control->GetBoxWindow())
        ::SendMessageW(box, EM_SETREADONLY, !enabled, 0);
    control->SetReadOnly(!enabled);
    control->SetLabel(CFdtControlFactory::ReadLabel(node));
    control->SetTag(CFdtControlFactory::ReadTag(node));
    control->SetUnit(CFdtControlFactory::ReadUnit(node));
    if (CFdtControlFactory::ReadIsPassword(node))
        control->SetPasswordStyle();
    ApplyPlacement(*control, node);
    control->SetGroupType(CFdtControlFactory::ReadGroupType(node));
    // The controller may be null, in which case the validator factory gets a null text resource
    // instead of the call going through a null pointer.
    control->SetValidator(CValidatorFactory::Instance().CreateValidator(
        node, controller ? controller->GetTextResource() : nullptr, nullptr));
    return control;
}

} // namespace

namespace uiframework::testing {
// Looks at the counter without advancing it, so a test can tell in advance which id the next
// element without a controlId will get.
long NextAutomaticControlId()
{
    return g_nextControlId;
}
} // namespace uiframework::testing

CFdtControlFactory& CFdtControlFactory::GetInstance()
{
    // Built on the first call and kept until the module is unloaded; the language makes this first
    // construction happen once even with several threads.
    static CFdtControlFactory factory;
    return factory;
}

// The caller owns the control it gets back. Null comes back for a null description, a node that is
// not an element, an image without a picture, and a name without a branch when there is no custom
// factory.
IFdtControl* CFdtControlFactory::CreateControl(IXMLDOMNode* description, IApplicationView* view,
                                               IUIController* controller, ICustomFdtControlFactory* customFactory)
{
    if (!description)
        return nullptr;
    const bool enableIconTooltip = ReadEnableIconTooltip(description);
    DOMNodeType type = NODE_INVALID;
    // Text, comment and attribute nodes are turned away here, so a caller may walk over all child
    // nodes and pass each one in.
    if (FAILED(description->get_nodeType(&type)) || type != NODE_ELEMENT)
        return nullptr;
    const bool showInstanceDatasetIcon = ReadShowInstanceDatasetIcon(description);
    _bstr_t name;
    if (FAILED(description->get_nodeName(name.GetAddress())))
        return nullptr;
    IXMLDOMNode* node = description;

    // Until it is handed back, the control is owned here: a reader's error deletes it and its windows.
    std::unique_ptr<CFdtControlBase> built;
    // The comparison is exact, including upper and lower case. A namespace prefix is part of
    // nodeName, so a prefixed element matches none of the branches.
    if (name == L"FdtTextControl") {
        // The id is read exactly once for an element: without a controlId each read takes a new
        // number from the counter, and a second read would give a different id.
        const long id = ReadControlId(node);
        built = MakeText(
            std::make_unique<CFdtTextControl>(id, view, controller, enableIconTooltip, showInstanceDatasetIcon), node,
            controller);
    } else if (name == L"FdtPackedAsciiControl") {
        const long id = ReadControlId(node);
        built = MakeText(
            std::make_unique<CFdtPackedAsciiControl>(id, view, controller, enableIconTooltip, showInstanceDatasetIcon),
            node, controller);
    } else if (name == L"FdtButtonControl") {
        auto control = std::make_unique<CFdtButtonControl>(ReadControlId(node), view, controller);
        // A button has no settings to make before Create. The window must exist for EnableWindow,
        // which is why the enabled state is read afterwards.
        control->Create();
        control->SetActionId(ReadActionId(node));
        if (HWND window = control->m_hWnd)
            ::EnableWindow(window, ReadEnabled(node));
        control->SetLabel(ReadLabel(node));
        control->SetTag(ReadTag(node));
        control->SetResizingAllowed(ReadResizingAllowed(node));
        ApplyPlacement(*control, node);
        // The description that created the button is also passed to Update, so whatever Update
        // reads from a node is applied at once, without waiting for the first refresh.
        control->Update(node);
        control->SetGroupType(ReadGroupType(node));
        built = std::move(control);
    } else if (name == L"FdtComboBoxControl") {
        auto control = std::make_unique<CFdtComboBoxControl>(ReadControlId(node), view, controller, enableIconTooltip,
                                                             showInstanceDatasetIcon);
        // With the default of -1, and also with 0, the combo box keeps its own width.
        if (const long width = ReadControlWidth(node); width > 0)
            control->SetControlWidth(width);
        if (const long lines = ReadLabelLines(node); lines >= 2)
            control->SetLabelLines(lines);
        control->Create();
        const bool enabled = ReadEnabled(node);
        // Two steps again: the window stops taking input, and the read-only flag tells the
        // control's own code the same.
        if (HWND window = control->m_hWnd)
            ::EnableWindow(window, enabled);
        control->SetReadOnly(!enabled);
        control->SetLabel(ReadLabel(node));
        control->SetTag(ReadTag(node));
        control->SetUnitText(ReadUnit(node));
        ApplyPlacement(*control, node);
        CChoiceCollection choices;
        ReadChoices(node, choices);
        // The combo box gets its choices after Create, whereas the option and bit-enumerated
        // controls get their items before it.
        control->SetChoices(choices);
        control->SetGroupType(ReadGroupType(node));
        built = std::move(control);
    } else if (name == L"FdtImageControl") {
        auto control = std::make_unique<CFdtImageControl>(ReadControlId(node), view, controller);
        const _bstr_t path = ReadImagePath(node);
        // A path wins over a resource id; with a path present the resourceId attribute is not read
        // at all.
        if (path.length())
            control->SetImagePath(path);
        else
            control->SetResourceId(ReadResourceId(node));
        // A missing width or height arrives as 0 and is still passed on, so SetSize is called in
        // every case.
        const SIZE size = ReadImageSize(node);
        control->SetSize(size.cx, size.cy);
        control->SetActionId(ReadActionId(node));
        control->Create();
        // No picture, no control: its window goes with it.
        if (!control->HasBitmap())
            return nullptr;
        ApplyPlacement(*control, node);
        control->SetGroupType(ReadGroupType(node));
        control->SetLabel(ReadLabel(node));
        control->SetTag(ReadTag(node));
        // Both caption names build the same class; the difference lies in the column span that the
        // element carries.
        built = std::move(control);
    } else if (name == L"FdtCaptionControl" || name == L"FdtCaptionControlTwoColumns") {
        auto control = std::make_unique<CFdtCaptionControl>(ReadControlId(node), view, controller);
        if (const long width = ReadControlWidth(node); width > 0)
            control->SetControlWidth(width);
        if (const long height = ReadControlHeight(node); height > 0)
            control->SetControlHeight(height);
        control->SetCaptionSize(ReadCaptionSize(node));
        // The span stays text up to this point and is converted in base 10. Text the conversion
        // rejects throws, and the half-built caption is deleted.
        control->SetColumnSpan(CConversions::to_char(ReadColumnSpan(node).c_str(), 10));
        control->Create();
        control->SetLabel(ReadLabel(node));
        control->SetTag(ReadTag(node));
        ApplyPlacement(*control, node);
        control->SetGroupType(ReadGroupType(node));
        built = std::move(control);
    } else if (name == L"FdtStaticTextControl") {
        auto control = std::make_unique<CFdtStaticTextControl>(ReadControlId(node), view, controller);
        if (const long width = ReadControlWidth(node); width > 0)
            control->SetControlWidth(width);
        if (const long height = ReadControlHeight(node); height > 0)
            control->SetControlHeight(height);
        if (const long lines = ReadLabelLines(node); lines >= 2)
            control->SetLabelLines(lines);
        control->Create();
        control->SetLabel(ReadLabel(node));
        const _bstr_t text = ReadStaticText(node);
        // An element without static text skips the call, so the control keeps the text it has
        // after Create.
        if (text.length())
            control->SetTextAndWrap(text);
        control->SetTag(ReadTag(node));
        ApplyPlacement(*control, node);
        control->SetGroupType(ReadGroupType(node));
        built = std::move(control);
    } else if (name == L"FdtOptionControl") {
        auto control = std::make_unique<CFdtOptionControl>(ReadControlId(node), view, controller, enableIconTooltip,
                                                           showInstanceDatasetIcon);
        if (const long lines = ReadLabelLines(node); lines >= 2)
            control->SetLabelLines(lines);
        // The arrangement and the choices are both in place before Create runs; keep this order
        // when adding settings that affect the layout of the options.
        control->SetArrangement(ReadHorizontal(node), ReadItemsEachLine(node));
        CChoiceCollection choices;
        ReadChoices(node, choices);
        control->SetChoices(choices);
        control->Create();
        control->SetLabel(ReadLabel(node));
        control->SetTag(ReadTag(node));
        ApplyPlacement(*control, node);
        const bool enabled = ReadEnabled(node);
        // The options are switched by the control itself here, not by EnableWindow on its main
        // window, and the read-only flag follows the same value.
        control->EnableOptions(enabled);
        control->SetReadOnly(!enabled);
        control->SetGroupType(ReadGroupType(node));
        built = std::move(control);
    } else if (name == L"FdtIPAddressControl") {
        auto control = std::make_unique<CFdtIPAddressControl>(ReadControlId(node), view, controller, enableIconTooltip,
                                                              showInstanceDatasetIcon);
        control->Create();
        control->SetLabel(ReadLabel(node));
        control->SetTag(ReadTag(node));
        ApplyPlacement(*control, node);
        const bool enabled = ReadEnabled(node);
        if (HWND window = control->m_hWnd)
            ::EnableWindow(window, enabled);
        control->SetReadOnly(!enabled);
        control->SetGroupType(ReadGroupType(node));
        // Runs last, after the enabled state and the read-only flag are set, so what Update reads
        // from the node can still override them.
        control->Update(node);
        built = std::move(control);
    } else if (name == L"FdtBitEnumeratedControl") {
        auto control = std::make_unique<CFdtBitEnumeratedControl>(ReadControlId(node), view, controller,
                                                                  enableIconTooltip, showInstanceDatasetIcon);
        if (const long lines = ReadLabelLines(node); lines >= 2)
            control->SetLabelLines(lines);
        CBitEnumeratorList bits;
        ReadBitEnumerators(node, bits);
        control->SetBitEnumerators(bits);
        control->Create();
        control->SetLabel(ReadLabel(node));
        control->SetTag(ReadTag(node));
        ApplyPlacement(*control, node);
        const bool enabled = ReadEnabled(node);
        // Editing is switched per item, so the control's window is not disabled as a whole.
        control->SetItemsEditable(enabled);
        control->SetReadOnly(!enabled);
        control->SetValidator(CValidatorFactory::Instance().CreateValidator(
            node, controller ? controller->GetTextResource() : nullptr, nullptr));
        control->SetGroupType(ReadGroupType(node));
        built = std::move(control);
    }
    // Ownership passes to the caller only here, after every reader has succeeded.
    if (built)
        return built.release();
    // Every other name: the custom factory's, when there is one.
    if (!customFactory)
        return nullptr;
    // The custom factory gets the untouched description and reads everything itself. No automatic
    // id has been used up for it, as the ids are read inside the branches.
    return customFactory->CreateControl(description, view, controller);
}

// A missing attribute means enabled, but a present one must be exactly "1": the text "true" gives
// a disabled control.
bool CFdtControlFactory::ReadEnabled(IXMLDOMNode* node)
{
    return Value(node, L"./@enabled", L"1") == L"1";
}

long CFdtControlFactory::ReadControlId(IXMLDOMNode* node)
{
    // An explicit 0 is treated like a missing attribute. The first such element gets 20000, the
    // next 20001; reading therefore changes state, unlike the other readers.
    const long id = Lenient(Value(node, L"./@controlId", L"0"));
    return id != 0 ? id : g_nextControlId++;
}

_bstr_t CFdtControlFactory::ReadLabel(IXMLDOMNode* node)
{
    return Value(node, L"./@label", L"");
}

_bstr_t CFdtControlFactory::ReadStaticText(IXMLDOMNode* node)
{
    return Value(node, L"./@staticText", L"");
}

_bstr_t CFdtControlFactory::ReadUnit(IXMLDOMNode* node)
{
    return Value(node, L"./@unit", L"");
}

_bstr_t CFdtControlFactory::ReadTag(IXMLDOMNode* node)
{
    return Value(node, L"./@tag", L"");
}

// Takes Choice elements at any depth, in document order. The collection is not emptied first, so
// callers pass a fresh one.
void CFdtControlFactory::ReadChoices(IXMLDOMNode* node, CChoiceCollection& choices)
{
    ForEach(node, L".//Choice", [&](IXMLDOMNode* item) {
        choices.AddChoice(CChoice(Value(item, L"./@caption", L""), Value(item, L"./@tag", L""), 0));
    });
}

POINT CFdtControlFactory::ReadLocation(IXMLDOMNode* node)
{
    return POINT{Lenient(Value(node, L".//Location/@x", L"0")), Lenient(Value(node, L".//Location/@y", L"0"))};
}

bool CFdtControlFactory::ReadNewRow(IXMLDOMNode* node)
{
    // The opposite rule to ReadEnabled: anything except "0" starts a new row, including a missing
    // Location.
    return Value(node, L".//Location/@newRow", L"1") != L"0";
}

bool CFdtControlFactory::ReadResizingAllowed(IXMLDOMNode* node)
{
    // The double slash also finds the attribute on elements below the control, not just on the
    // control itself.
    return Value(node, L".//@resizingAllowed", L"1") != L"0";
}

// The one strict reader that handles its own failure: a missing column gives 0, while text that
// cannot be converted gives 1, so a bad column does not cost the whole control.
long CFdtControlFactory::ReadColumn(IXMLDOMNode* node)
{
    try {
        return StrictLong(node, L".//Location/@column", L"0");
    } catch (const std::exception&) {
        return 1;
    }
}

_bstr_t CFdtControlFactory::ReadImagePath(IXMLDOMNode* node)
{
    return Value(node, L"./@imagePath", L"");
}

long CFdtControlFactory::ReadResourceId(IXMLDOMNode* node)
{
    return Lenient(Value(node, L"./@resourceId", L"0"));
}

SIZE CFdtControlFactory::ReadImageSize(IXMLDOMNode* node)
{
    return SIZE{Lenient(Value(node, L"./@width", L"0")), Lenient(Value(node, L"./@height", L"0"))};
}

unsigned char CFdtControlFactory::ReadParameterAlignment(IXMLDOMNode* node)
{
    _bstr_t value;
    // Without the attribute the answer is 0 and no conversion takes place; a value that is there
    // can make to_byte fail.
    if (!GetOptionalNodeValue(node, L"./@parameterAlignment", value))
        return 0;
    return CConversions::to_byte(value, 10);
}

long CFdtControlFactory::ReadActionId(IXMLDOMNode* node)
{
    // The default is -1, so an element without an action can be told apart from one with action 0.
    return Lenient(Value(node, L"./@actionId", L"-1"));
}

void CFdtControlFactory::ReadBitEnumerators(IXMLDOMNode* node, CBitEnumeratorList& list)
{
    ForEach(node, L".//BitEnumerator", [&](IXMLDOMNode* item) {
        // The mask is read as a signed number and then reinterpreted, so -1 becomes 4294967295,
        // all 32 bits set.
        list.Add(CBitEnumerator(Value(item, L"./@label", L""), Value(item, L"./@tooltip", L""),
                                static_cast<ULONG>(Lenient(Value(item, L"./@value", L"")))));
    });
}

long CFdtControlFactory::ReadControlWidth(IXMLDOMNode* node)
{
    // Looks at a direct child of the control only, so an OverwriteSize belonging to a nested
    // element is not picked up.
    return StrictLong(node, L"./OverwriteSize/@controlWidth", L"-1");
}

long CFdtControlFactory::ReadControlHeight(IXMLDOMNode* node)
{
    return StrictLong(node, L"./OverwriteSize/@controlHeight", L"-1");
}

long CFdtControlFactory::ReadLabelLines(IXMLDOMNode* node)
{
    return StrictLong(node, L"./OverwriteLabelLines/@labelLines", L"1");
}

unsigned long CFdtControlFactory::ReadHelpContextId(IXMLDOMNode* node)
{
    return CConversions::to_ulong(Value(node, L"./@helpContextID", L"0").c_str(), 10);
}

unsigned char CFdtControlFactory::ReadResizeLabelWidth(IXMLDOMNode* node)
{
    return CConversions::to_byte(Value(node, L"./@resizeLabelWidth", L"0"), 10);
}

long CFdtControlFactory::ReadStringLength(IXMLDOMNode* node)
{
    return StrictLong(node, L"./@stringLength", L"-1");
}

long CFdtControlFactory::ReadGroupType(IXMLDOMNode* node)
{
    return StrictLong(node, L"./@groupType", L"0");
}

bool CFdtControlFactory::ReadEnableIconTooltip(IXMLDOMNode* node)
{
    // The path starts at the document root, so the setting is shared by all controls of a
    // document, whichever node is passed.
    return Value(node, L"//ApplicationArea/@enableIconTooltip", L"0") == L"1";
}

bool CFdtControlFactory::ReadAutoSize(IXMLDOMNode* node)
{
    return Value(node, L"./@autoSize", L"0") == L"1";
}

bool CFdtControlFactory::ReadAutoIncreaseLabelHeight(IXMLDOMNode* node)
{
    return Value(node, L"./@autoIncreaseLabelHeight", L"0") == L"1";
}

bool CFdtControlFactory::ReadHorizontal(IXMLDOMNode* node)
{
    return CConversions::to_bool(Value(node, L"./@horizontal", L"0"));
}

unsigned long CFdtControlFactory::ReadItemsEachLine(IXMLDOMNode* node)
{
    // The default is the largest 32-bit unsigned number. It needs the unsigned conversion, because
    // a signed 32-bit long cannot hold it.
    return CConversions::to_uint(Value(node, L"./@itemsEachLine", L"4294967295").c_str(), 10);
}

bool CFdtControlFactory::ReadShowInstanceDatasetIcon(IXMLDOMNode* node)
{
    return CConversions::to_bool(Value(node, L"./@showInstanceDatasetIcon", L"0"));
}

long CFdtControlFactory::ReadLabelWidth(IXMLDOMNode* node)
{
    // Zero means "not given" here, unlike the -1 of the control's width and height.
    return StrictLong(node, L"./OverwriteLabelWidth/@labelWidth", L"0");
}

bool CFdtControlFactory::ReadIsPassword(IXMLDOMNode* node)
{
    return Value(node, L"./@isPassword", L"") == L"1";
}

_bstr_t CFdtControlFactory::ReadCaptionSize(IXMLDOMNode* node)
{
    return Value(node, L"./@captionSize", L"default");
}

// The control's own attribute comes first, then the one in Location, then 1: with only Location's
// columnSpan="2" the result is 2. The inner lookup runs in every case, and its temporary string
// lives until the outer call has returned, so the pointer taken from it stays valid.
_bstr_t CFdtControlFactory::ReadColumnSpan(IXMLDOMNode* node)
{
    // The DTM's menus give a two-column caption its span in its Location, beside its column.
    return Value(node, L"./@columnSpan", Value(node, L".//Location/@columnSpan", L"1"));
}
