// The control elements of a view: one element per menu entry, chosen for a parameter by its kind
// and value type. The per-parameter values are not part of the layout: the controls fetch them
// as ControlData.
#include "DeviceModel/methods/Method.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/SharedUITags.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/ModuleRelativePath.h"

#include <stdexcept>
#include <string>

using namespace layout_xml;

namespace {

// Both ends belong to the range. The chain of value type tests below relies on this, and on the
// constants of each family lying next to each other: a type inserted between two ends joins that
// family's branch.
bool InRange(LONG value, LONG first, LONG last)
{
    return value >= first && value <= last;
}

// Index, enumeration and bit enumeration types are not counted here although they hold integers;
// each has a branch of its own in BuildParameterControlXml, so the ranges must not overlap.
bool IsNumericType(LONG valueType)
{
    return InRange(valueType, EUInt8, EUInt32) || InRange(valueType, EInt8, EInt32) || valueType == EFloat ||
           valueType == EDouble;
}

// A picture path that a language text names, in the folder of the DTM library; the empty text,
// with a record, when it leads out of it.
_bstr_t PicturePathOfText(const _bstr_t& key, const wchar_t* what, LONG id)
{
    // The key is first turned into the language's text, and only that text is read as a path, so
    // each language can name a picture of its own.
    const _bstr_t named = GetLanguageText(key);
    const _bstr_t path = MakeModuleRelativePathInsideModule(named);
    if (path.length() == 0) {
        // The record is all that happens on failure; nothing is thrown. The caller still writes
        // its element, with an empty path attribute.
        GetLogger().Log(
            LOG_LEVEL_ERROR, _bstr_t(L""), FRAMEWORK_LOCATION(L"CMenuBuilder::BuildApplicationViewXml"),
            _bstr_t(L"The picture path leaves the folder of the DTM and is not shown"),
            _bstr_t((std::wstring(what) + L" " + std::to_wstring(id) + L", path: " + named.wstr()).c_str()));
    }
    return path;
}

// The text shown for an entry of an enumeration: the language text of its key, or a text of the
// device as it stands.
_bstr_t ChoiceCaption(const CPossibleEnumValue& value)
{
    // The caption is final once it leaves here, unlike the result of KeyForTranslation, which the
    // document's translation still has to replace.
    return value.IsDescriptionText() ? value.GetDescriptionKey() : GetLanguageText(value.GetDescriptionKey());
}

// A key in braces, so that the document's translation gives its text; a device text as it is.
_bstr_t KeyForTranslation(const CPossibleEnumValue& value, const _bstr_t& key)
{
    // A device text must stay without braces, or the translation would take it for a key.
    if (value.IsDescriptionText())
        return key;
    return _bstr_t(L"{") + key + _bstr_t(L"}");
}

} // namespace

// Writes the place of a control from the builder's cursor (m_newRow and m_column), which it only
// reads; moving the cursor on is left to the callers. A column span of 0 stands for none given and
// writes no attribute.
void CMenuBuilder::WriteLocation(IXMLDOMElement* control, BYTE columnSpan)
{
    // An existing Location is used again, so a second call for the same control overwrites the
    // place instead of adding another element.
    CComPtr<IXMLDOMElement> location = SelectElement(control, L"./Location");
    if (!location)
        location = Append(control, L"Location");
    SetAttribute(location, L"newRow", Flag(m_newRow));
    SetAttribute(location, L"column", Decimal(m_column));
    if (columnSpan != 0)
        SetAttribute(location, L"columnSpan", Decimal(columnSpan));
}

// Picks the control in two steps, first by the parameter's class and then by its value type. Each
// branch makes its tests before it appends, so a parameter that is passed over leaves no empty
// element in the view.
void CMenuBuilder::BuildParameterControlXml(const MenuEntry& entry, CParameterBase* parameter, IXMLDOMElement* view)
{
    if (!parameter)
        return;
    // Images are handled before the primitive tests, so visibility and validity are not asked of
    // them, and the entry's width, help and read-only settings have no effect.
    if (auto* image = dynamic_cast<CImageParameter*>(parameter)) {
        CComPtr<IXMLDOMElement> control = Append(view, L"FdtImageControl");
        SetAttribute(control, L"imagePath", PicturePathOfText(image->GetImagePath(), L"ParameterID:", image->GetId()));
        SetAttribute(control, L"tag", Unsigned(image->GetId()));
        SetAttribute(control, L"actionId", Decimal(image->GetActionId()));
        WriteLocation(control);
        return;
    }
    // The cast alone is not enough: the kind must say primitive too. A hidden or invalid parameter
    // ends here without a control, whatever the menu entry says.
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
    if (!primitive || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE || !primitive->IsVisible() ||
        !primitive->IsValid())
        return;
    const LONG valueType = primitive->GetValueType();
    const LONG handling = primitive->GetHandling();
    // Combines the parameter's own handling with the menu entry. It chooses between input and text
    // controls for enumerations, dates and times; the enabled attribute follows the entry's flag
    // alone.
    const bool editable = handling != PARAMETER_HANDLING_READ && !entry.readOnly;
    const _bstr_t tag = Unsigned(primitive->GetId());

    // Text, enumeration, date and time controls share their attributes.
    auto generic = [&](const wchar_t* name) {
        CComPtr<IXMLDOMElement> control = Append(view, name);
        SetAttribute(control, L"tag", tag);
        // -1 means that no width was given and the control keeps its own size; 0 would be written
        // like any other number. The help context id follows the same rule.
        if (entry.controlWidth != -1)
            SetAttribute(Append(control, L"OverwriteSize"), L"controlWidth", Decimal(entry.controlWidth));
        if (entry.helpContextId != -1)
            SetAttribute(control, L"helpContextID", Decimal(entry.helpContextId));
        if (entry.autoIncreaseLabelHeight)
            SetAttribute(control, L"autoIncreaseLabelHeight", L"1");
        auto* string = dynamic_cast<CStringParameter*>(primitive);
        // Automatic size needs the string's length beside it, so the entry's flag has no effect on
        // enumerations, dates and other parameters that are not strings.
        if (string && entry.autoSize) {
            SetAttribute(control, L"autoSize", L"1");
            SetAttribute(control, L"stringLength", Decimal(string->GetLength()));
        }
        SetAttribute(control, L"parameterAlignment", Decimal(primitive->GetParameterAlignment()));
        if (entry.readOnly)
            SetAttribute(control, L"enabled", L"0");
        if (string && string->IsPassword())
            SetAttribute(control, L"isPassword", L"1");
        SetAttribute(control, L"showInstanceDatasetIcon", Flag(entry.showInstanceDatasetIcon));
        WriteLocation(control);
    };

    if (IsNumericType(valueType)) {
        // A display control needs a dynamic value that cannot be written here. A dynamic parameter
        // with read handling and gauge style gives FdtGaugeDisplayControl; the same parameter when
        // writable gives FdtNumericControl, and the gauge style is ignored.
        const bool display = primitive->IsDynamic() && (handling == PARAMETER_HANDLING_READ || entry.readOnly);
        const wchar_t* name = display ? (entry.gaugeStyle ? L"FdtGaugeDisplayControl" : L"FdtAnalogDisplayControl")
                                      : L"FdtNumericControl";
        CComPtr<IXMLDOMElement> control = Append(view, name);
        if (entry.controlWidth != -1)
            SetAttribute(Append(control, L"OverwriteSize"), L"controlWidth", Decimal(entry.controlWidth));
        SetAttribute(control, L"tag", tag);
        if (entry.readOnly)
            SetAttribute(control, L"enabled", L"0");
        if (entry.helpContextId != -1)
            SetAttribute(control, L"helpContextID", Decimal(entry.helpContextId));
        SetAttribute(control, L"showInstanceDatasetIcon", Flag(entry.showInstanceDatasetIcon));
        // A numeric value type whose object is not a CNumericParameter still gets its control,
        // only without an edit format.
        if (auto* numeric = dynamic_cast<CNumericParameter*>(primitive)) {
            const _bstr_t editFormat = numeric->GetOptions().GetEditFormat();
            if (editFormat.length() > 0)
                SetAttribute(control, L"editFormat", editFormat);
        }
        WriteLocation(control);
        if (entry.autoIncreaseLabelHeight)
            SetAttribute(control, L"autoIncreaseLabelHeight", L"1");
    } else if (InRange(valueType, EIndex8, EIndex32)) {
        generic(entry.readOnly ? L"FdtEnumTextControl" : L"FdtCustomComboBoxControl");
    } else if (InRange(valueType, EEnum8, EEnum32)) {
        auto* enumeration = dynamic_cast<CEnumParameter*>(primitive);
        const LONG presentation = enumeration ? enumeration->GetPresentation() : 0;
        // Tested before editable, so options stay an option control when they are read-only and
        // are merely disabled.
        if (enumeration && presentation == ENUM_PRESENTATION_OPTIONS) {
            CComPtr<IXMLDOMElement> control = Append(view, L"FdtOptionControl");
            SetAttribute(control, L"tag", tag);
            if (entry.helpContextId != -1)
                SetAttribute(control, L"helpContextID", Decimal(entry.helpContextId));
            // Written in both cases, as 1 or 0, while the other controls carry the attribute only
            // when they are disabled.
            SetAttribute(control, L"enabled", Flag(!entry.readOnly));
            SetAttribute(control, L"showInstanceDatasetIcon", Flag(entry.showInstanceDatasetIcon));
            SetAttribute(control, L"horizontal", Flag(enumeration->IsOptionLayoutHorizontal()));
            SetAttribute(control, L"itemsEachLine", Decimal(enumeration->GetItemsPerLine()));
            for (const CPossibleEnumValue& value : enumeration->GetPossibleValues())
                CSharedUITags::AddChoice(control, ChoiceCaption(value), Decimal(value.GetValue()));
            WriteLocation(control);
        } else if (editable && presentation != ENUM_PRESENTATION_TEXT) {
            generic(L"FdtCustomComboBoxControl");
        } else {
            generic(L"FdtEnumTextControl");
        }
    } else if (InRange(valueType, EBitEnum8, EBitEnum32)) {
        auto* bits = dynamic_cast<CBitEnumParameter*>(primitive);
        // A mask of 0 means the whole parameter. Any other mask asks for one bit, and a bit that
        // the parameter does not have gives no control.
        if (!bits || (entry.bitMask != 0 && !bits->HasBit(entry.bitMask)))
            return;
        // One bit that can be written is a bit-enumerated control of that bit alone: its check box
        // changes the bit and keeps the others of the value.
        const wchar_t* name = L"FdtBitEnumeratedControl";
        // The order decides: a single bit with read handling becomes FdtBitControl whatever the
        // presentation. With mask 4 and presentation 1, read handling gives FdtBitControl, but
        // writable handling gives FdtLEDControl.
        if (entry.bitMask != 0 && handling == PARAMETER_HANDLING_READ)
            name = L"FdtBitControl";
        else if (bits->GetPresentation() == 1)
            name = L"FdtLEDControl";
        else if (bits->GetPresentation() == 2)
            name = L"FdtLEDControl2";
        CComPtr<IXMLDOMElement> control = Append(view, name);
        if (entry.bitMask != 0) {
            SetAttribute(control, L"bitMask", Decimal(entry.bitMask));
            SetAttribute(control, L"MyControlId", Decimal(entry.controlId));
        }
        SetAttribute(control, L"tag", tag);
        if (entry.helpContextId != -1)
            SetAttribute(control, L"helpContextID", Decimal(entry.helpContextId));
        if (entry.readOnly)
            SetAttribute(control, L"enabled", L"0");
        SetAttribute(control, L"showInstanceDatasetIcon", Flag(entry.showInstanceDatasetIcon));
        // The list element comes even for a parameter without bits.
        CComPtr<IXMLDOMElement> list = Append(control, L"BitEnumeratorList");
        for (const CPossibleEnumValue& bit : bits->GetBits()) {
            // The value must equal the mask, not just share bits with it. For mask 4 and bits 1, 2
            // and 4, the first two are skipped and only 4 is listed.
            if (entry.bitMask != 0 && bit.GetValue() != entry.bitMask)
                continue;
            CComPtr<IXMLDOMElement> enumerator = Append(list, L"BitEnumerator");
            SetAttribute(enumerator, L"label", KeyForTranslation(bit, bit.GetDescriptionKey()));
            SetAttribute(enumerator, L"value", Decimal(bit.GetValue()));
            // A bit without help has no tooltip.
            const _bstr_t help = bit.GetHelpKey();
            if (help.length() > 0)
                SetAttribute(enumerator, L"tooltip", _bstr_t(L"{") + help + _bstr_t(L"}"));
            SetAttribute(enumerator, L"status", L"ok");
            // The one bit asked for has been written, so a further entry of the same value is not
            // listed again.
            if (entry.bitMask != 0)
                break;
        }
        WriteLocation(control);
    } else if (valueType == EPackedAscii) {
        generic(L"FdtPackedAsciiControl");
    } else if (InRange(valueType, EAscii, EOctetString) || valueType == ETime ||
               InRange(valueType, EFFVisible, EFFValueArray)) {
        generic(L"FdtTextControl");
    } else if (valueType == EDate || valueType == ECustomDate) {
        // A picker is offered only where the value can be changed; otherwise the date is shown as
        // text.
        generic(editable ? L"FdtDatePickerControl" : L"FdtEnumTextControl");
    } else if (valueType == EHARTTime) {
        generic(editable ? L"FdtHartTimePickerControl" : L"FdtEnumTextControl");
    }
    // 64-bit integers, booleans and unknown types get no control.
}

// Writes a button for the method named by the entry's text. A method that is not available leaves
// no button and no error, while a failure is passed on to the caller with this method's location
// added.
void CMenuBuilder::BuildMethodControlXml(const MenuEntry& entry, IXMLDOMElement* view)
{
    CBaseException error;
    try {
        IOperations* operations = GetOperations();
        if (!operations)
            return;
        // A name that the layer does not know throws: the button is left out by the caller.
        IMethod* method = operations->GetMethodByName(entry.text);
        if (!method || !method->IsAvailable())
            return;
        INameLookup* lookup = Lookup();
        if (!lookup)
            throw std::logic_error("There is no name lookup for the action id of the method");
        // Looked up before the button is appended, so a failure here leaves nothing behind in the
        // view.
        const LONG actionId = lookup->GetIDForName(entry.text);
        const bool labelled = method->HasIcon() || method->HasButtonText();
        CComPtr<IXMLDOMElement> button = Append(view, labelled ? L"FdtLabelButtonControl" : L"FdtButtonControl");
        // The tag of a button is the method's name, where parameter controls carry the parameter's
        // id.
        SetAttribute(button, L"tag", entry.text);
        if (method->HasIcon())
            SetAttribute(button, L"icon", PicturePathOfText(method->GetIcon(), L"Method:", method->GetId()));
        if (method->HasButtonText())
            SetAttribute(button, L"buttonText", GetLanguageText(method->GetButtonText()));
        if (entry.readOnly)
            SetAttribute(button, L"enabled", L"0");
        SetAttribute(button, L"actionId", Decimal(actionId));
        WriteLocation(button);
    }
    // The failure is only held in error here and thrown again after the block.
    FRAMEWORK_CATCH_CAPTURE(L"CMenuBuilder::BuildMethodControlXml", error)
    if (error.IsSet())
        error.Rethrow(FRAMEWORK_LOCATION(L"CMenuBuilder::BuildMethodControlXml"));
}

// Needs a current data set, since the parameter is looked up there by the entry's id rather than
// handed in.
void CMenuBuilder::BuildFloatBarXml(const MenuEntry& entry, IXMLDOMElement* view)
{
    // The cast of a null pointer is null again, so the one test below covers both a missing
    // parameter and one that is not numeric.
    auto* numeric = dynamic_cast<CNumericParameter*>(m_pCurrentDataSet->LookupParameter(entry.id));
    if (!numeric)
        return;
    CComPtr<IXMLDOMElement> bar = Append(view, L"FdtFloatBarControl");
    SetAttribute(bar, L"tag", Unsigned(numeric->GetId()));
    SetAttribute(bar, L"horizontalBar", Flag(entry.horizontalBar));
    SetAttribute(bar, L"showInstanceDatasetIcon", Flag(entry.showInstanceDatasetIcon));
    WriteLocation(bar);
}
