/*
 * Describes a parameter of a data set as a ControlData XML element for the user interface. Both
 * ways in, one answering a text and one adding to an existing document, look the parameter up and
 * hand it to Describe. That writes the default attributes, has FillControlData replace and extend
 * them by parameter kind and value type, and then applies the caller's enabled flag and the result
 * of CheckParameterState. An element holds one value per attribute name, so a later step overrides
 * an earlier one and the order of the steps is part of the result. A failure while describing is
 * logged and gives an empty ControlData element.
 */
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/IndexParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/SharedUITags.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/ModuleRelativePath.h"
#include "platform/com/ComError.h"

#include <cwchar>
#include <stdexcept>
#include <string>

namespace {

// The answer for an unknown parameter and for a failed description alike, so the text is
// well-formed XML in both cases.
constexpr const wchar_t* EMPTY_CONTROL_DATA = L"<ControlData />";
// Every description starts from these attributes, in this order.
constexpr const wchar_t* const kControlDataStart[][2] = {
    {L"tag", L""},      {L"name", L""},       {L"label", L""},    {L"value", L""},     {L"unit", L""},
    {L"dynamic", L"0"}, {L"available", L"1"}, {L"enabled", L"1"}, {L"modified", L"0"},
};

using dom_calls::Check;

// Through the DOM, so texts of the device are escaped wherever they are written.
using dom_calls::SetAttribute;

// Ids are written unsigned: -1 becomes 4294967295. The cast to ULONG comes first so that the sign
// is not carried into a wider type.
_bstr_t UnsignedText(LONG value)
{
    return CConversions::to_string(static_cast<unsigned long>(static_cast<ULONG>(value)));
}

_bstr_t HandlingName(LONG handling)
{
    switch (handling) {
    case PARAMETER_HANDLING_READ:
        return L"ParameterHandlingRead";
    case PARAMETER_HANDLING_WRITE:
        return L"ParameterHandlingWrite";
    case PARAMETER_HANDLING_READ_WRITE:
        return L"ParameterHandlingBoth";
    default:
        return L"ParameterHandlingNone";
    }
}

// Relies on the order of the value type enumerators: a type inserted between EUInt8 and EUInt32 or
// between EInt8 and EInt32 becomes numeric here without further change. The ranges passed to
// InRange depend on that order in the same way.
bool IsNumericType(LONG valueType)
{
    return (valueType >= EUInt8 && valueType <= EUInt32) || (valueType >= EInt8 && valueType <= EInt32) ||
           valueType == EFloat || valueType == EDouble;
}

// Both ends belong to the range.
bool InRange(LONG valueType, LONG first, LONG last)
{
    return valueType >= first && valueType <= last;
}

// The control kind of a primitive parameter's value type; false for a type without one.
bool ControlKindOfValueType(LONG valueType, ControlKind& kind)
{
    if (IsNumericType(valueType))
        kind = CONTROL_KIND_NUMERIC;
    else if (InRange(valueType, EPackedAscii, EOctetString))
        kind = CONTROL_KIND_STRING;
    else if (InRange(valueType, EIndex8, EIndex32) || InRange(valueType, EEnum8, EEnum32))
        kind = CONTROL_KIND_ENUMERATION;
    else if (InRange(valueType, EBitEnum8, EBitEnum32))
        kind = CONTROL_KIND_BIT_ENUMERATION;
    else if (InRange(valueType, EDate, EHARTTime))
        kind = CONTROL_KIND_DATE_TIME;
    else
        return false;
    return true;
}

// Null for a null parameter, for another kind, and for an object that claims the primitive kind
// but is of another class. Callers therefore test the result instead of the kind.
CPrimitiveParameter* AsPrimitive(CParameterBase* parameter)
{
    return parameter != nullptr && parameter->GetKind() == PARAMETER_KIND_PRIMITIVE
               ? dynamic_cast<CPrimitiveParameter*>(parameter)
               : nullptr;
}

// Throws rather than answering null, so callers can use the reference at once. In FillControlData
// the exception ends the whole description, since a primitive without a value has nothing to show.
CValueWrapper& WrapperOf(const CPrimitiveParameter& parameter)
{
    CValueWrapper* wrapper = parameter.GetValueWrapper();
    if (wrapper == nullptr)
        throw std::logic_error("Parameter without value");
    return *wrapper;
}

bool IsModified(const CPrimitiveParameter& parameter)
{
    return !WrapperOf(parameter).IsEqualToWorkingCopy();
}

// Fixed width with leading zeros: year 2024, month 3, day 7 gives 2024-03-07.
_bstr_t DateText(CValueWrapper& wrapper)
{
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof text[0], L"%04d-%02d-%02d", static_cast<int>(wrapper.GetYear()),
                  static_cast<int>(wrapper.GetMonth()), static_cast<int>(wrapper.GetDay()));
    return _bstr_t(text);
}

void AddImageAttributes(IXMLDOMElement* element, CImageParameter& image)
{
    SetAttribute(element, L"tag", UnsignedText(image.GetId()));
    // The language may name a picture of its own; a relative path lies beside the DTM library.
    // The text comes from a file outside the code, so a path that leaves the DTM's folder is
    // not handed to the controls.
    const _bstr_t named = GetLanguageText(image.GetImagePath());
    const _bstr_t path = MakeModuleRelativePathInsideModule(named);
    // A refused path does not end the description: the element still gets its imagePath, though
    // empty, and its actionId, and the log names the parameter and the path as the language gave
    // it.
    if (path.length() == 0) {
        GetLogger().Log(
            LOG_LEVEL_ERROR, _bstr_t(L""), FRAMEWORK_LOCATION(L"CParameterDescriptionBuilder::FillControlData"),
            _bstr_t(L"The image path leaves the folder of the DTM and is not shown"),
            _bstr_t((L"ParameterID: " + std::to_wstring(image.GetId()) + L", path: " + named.wstr()).c_str()));
    }
    SetAttribute(element, L"imagePath", path);
    SetAttribute(element, L"actionId", UnsignedText(image.GetActionId()));
}

void AddNumericAttributes(IXMLDOMElement* element, CNumericParameter& numeric, bool validator)
{
    const _bstr_t minimum = numeric.GetMinimumText();
    const _bstr_t maximum = numeric.GetMaximumText();
    SetAttribute(element, L"min", minimum);
    SetAttribute(element, L"max", maximum);
    const CNumericOptions& options = numeric.GetOptions();
    const _bstr_t& displayFormat = options.GetDisplayFormat();
    // The edit format goes before the display format. With neither, the attribute is left out
    // rather than written empty.
    if (options.GetEditFormat().length() > 0)
        SetAttribute(element, L"editFormat", options.GetEditFormat());
    else if (displayFormat.length() > 0)
        SetAttribute(element, L"editFormat", displayFormat);
    if (!validator)
        return;
    const LONG valueType = numeric.GetValueType();
    // A scaled integer shown with decimals is validated as a real number.
    const bool real = valueType == EFloat || valueType == EDouble ||
                      (displayFormat.length() > 0 && displayFormat.wstr().find(L'f') != std::wstring::npos);
    // The validator gets the same limit texts as min and max. An integer type with the display
    // format %.2f passes 1, with %d or no format 0.
    CSharedUITags::AddValidator(element, real ? 1 : 0, minimum, maximum);
}

void AddEnumerationAttributes(IXMLDOMElement* element, CPrimitiveParameter& parameter)
{
    auto* enumeration = dynamic_cast<CEnumParameter*>(&parameter);
    if (enumeration == nullptr)
        return;
    // From EEnum24 up the values are written unsigned, so 0xFFFFFFFF reads 4294967295 and not -1.
    // There is no upper bound in the test, so the caller must have made sure that the type is an
    // enumeration.
    const bool wide = parameter.GetValueType() >= EEnum24;
    for (const auto& entry : enumeration->GetPossibleValues()) {
        // An entry may carry its caption as finished text instead of a key; such a text is shown
        // as it is and not looked up in the language.
        const _bstr_t caption =
            entry.IsDescriptionText() ? entry.GetDescriptionKey() : GetLanguageText(entry.GetDescriptionKey());
        const _bstr_t tag = wide ? CConversions::to_string(static_cast<unsigned int>(entry.GetValue()))
                                 : CConversions::to_string(static_cast<int>(entry.GetValue()));
        CSharedUITags::AddChoice(element, caption, tag);
    }
    SetAttribute(element, L"selectedIndex", CConversions::to_string(static_cast<int>(enumeration->GetSelectedIndex())));
}

void AddBitEnumerationAttributes(IXMLDOMElement* element, CPrimitiveParameter& parameter)
{
    auto* bits = dynamic_cast<CBitEnumParameter*>(&parameter);
    if (bits == nullptr)
        return;
    for (const auto& bit : bits->GetBits()) {
        const _bstr_t description = bit.GetDescriptionKey();
        // A bit without a description is still listed, under the text for an unknown value, so
        // that it can be seen when set. A missing help key gives an empty tooltip without a
        // lookup.
        const _bstr_t label = GetLanguageText(description.length() > 0 ? description : _bstr_t(UNKNOWN_VALUE_KEY));
        const _bstr_t help = bit.GetHelpKey();
        const _bstr_t tooltip = help.length() > 0 ? GetLanguageText(help) : _bstr_t(L"");
        CSharedUITags::AddBitEnumerator(element, label, bit.GetValue(), tooltip,
                                        BitStatusClassToText(bit.GetStatusClass()));
    }
}

void AddStringLength(IXMLDOMElement* element, CPrimitiveParameter& parameter)
{
    auto* text = dynamic_cast<CStringParameter*>(&parameter);
    if (text == nullptr)
        return;
    // Octet strings are edited as two hexadecimal digits per byte.
    const DWORD length = parameter.GetValueType() == EOctetString ? 2 * text->GetLength() : text->GetLength();
    // For a length of 5 an octet string gets 10 and another string type 5.
    SetAttribute(element, L"stringLength", CConversions::to_string(static_cast<unsigned int>(length)));
}

} // namespace

CParameterDescriptionBuilder::CParameterDescriptionBuilder(IVirtualMemory* dataSet) : m_dataSet(dataSet) {}

_bstr_t CParameterDescriptionBuilder::GetParameterDescription(LONG viewId, LONG parameterId, bool enabled)
{
    // Replaced only once the whole document is built, so a parameter that is not found leaves this
    // answer standing.
    _bstr_t answer(EMPTY_CONTROL_DATA);
    CBaseException error;
    try {
        CParameterBase* parameter = m_dataSet != nullptr ? m_dataSet->GetParameter(parameterId) : nullptr;
        if (parameter != nullptr) {
            CComPtr<IXMLDOMDocument2> document = layout_xml::NewDocument();
            Describe(layout_xml::Append(document, L"ControlData"), viewId, parameter, enabled);
            answer = layout_xml::Xml(document);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CParameterDescriptionBuilder::GetParameterDescription", error)
    if (error.IsSet()) {
        // Logged here and not passed on: the caller sees a failed description only as the empty
        // element.
        LogException(error);
        answer = EMPTY_CONTROL_DATA;
    }
    return answer;
}

// Builds the description straight into the parent's document, which saves writing it as text and
// parsing it again. The parent gains one ControlData element whether the parameter is found,
// unknown or fails, so a caller can count on one element per call.
void CParameterDescriptionBuilder::AppendParameterDescription(IXMLDOMElement* parent, LONG viewId, LONG parameterId,
                                                              bool enabled)
{
    CComPtr<IXMLDOMElement> element;
    CBaseException error;
    try {
        // Appended before the lookup, so that an unknown parameter leaves a bare element.
        element = layout_xml::Append(parent, L"ControlData");
        CParameterBase* parameter = m_dataSet != nullptr ? m_dataSet->GetParameter(parameterId) : nullptr;
        if (parameter != nullptr)
            Describe(element, viewId, parameter, enabled);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CParameterDescriptionBuilder::GetParameterDescription", error)
    if (!error.IsSet())
        return;
    LogException(error);
    // A description that failed is the empty element, in its place.
    if (element)
        layout_xml::Remove(element);
    // The removed element may have held half of its attributes, so a new one is made instead of
    // clearing it. This call stands outside the try: if it fails too, the exception reaches the
    // caller.
    layout_xml::Append(parent, L"ControlData");
}

void CParameterDescriptionBuilder::Describe(IXMLDOMElement* element, LONG viewId, CParameterBase* parameter,
                                            bool enabled)
{
    // Must come first: FillControlData overwrites these defaults, and what it does not write, such
    // as the value of an image, keeps them.
    for (const auto& [name, value] : kControlDataStart)
        SetAttribute(element, name, value);
    // The validator is asked for here, which matters for numeric parameters only.
    FillControlData(element, viewId, parameter, true);
    // The flag can only disable. A true leaves the 0 that FillControlData gives a read-only
    // parameter.
    if (!enabled)
        SetAttribute(element, L"enabled", L"0");
    // Runs after FillControlData because a failed check writes semanticError again: for a numeric
    // parameter the text then comes from ValidateWithMessage instead of Validate.
    const ParameterState state = CheckParameterState(parameter);
    SetAttribute(element, L"available", CConversions::to_string(state.current));
    if (state.checkFailed)
        SetAttribute(element, L"semanticError", state.errorText);
    // Has to follow FillControlData, which has written the real value by now. Parameters that are
    // not primitive give null here and are left as they are.
    const CPrimitiveParameter* primitive = AsPrimitive(parameter);
    // A write-only value is never shown.
    if (primitive != nullptr && primitive->GetHandling() == PARAMETER_HANDLING_WRITE)
        SetAttribute(element, L"value", L"");
}

_bstr_t CParameterDescriptionBuilder::GetParameterDescriptionAndKind(LONG viewId, LONG parameterId, ControlKind& kind)
{
    // Looked up apart from the description and outside its try, so a failure here reaches the
    // caller. An unknown parameter gives CONTROL_KIND_UNKNOWN together with the empty element.
    kind = GetControlKind(parameterId);
    return GetParameterDescription(viewId, parameterId, true);
}

// Gets the primitives whose value type has no branch in FillControlData. The common attributes are
// written by then, so it may replace them, but the value of a secret is blanked afterwards. Adds
// nothing here.
void CParameterDescriptionBuilder::FillCustomControlData(CParameterBase* /*parameter*/, IXMLDOMElement* /*controlData*/)
{
}

// The counterpart of FillCustomControlData for the control kind: asked when ControlKindOfValueType
// knows no kind for a primitive parameter.
ControlKind CParameterDescriptionBuilder::GetCustomControlKind(CParameterBase* /*parameter*/)
{
    return CONTROL_KIND_UNKNOWN;
}

// Writes in three steps: attributes common to primitives, attributes of their state, then those of
// the value type. A type whose object is not of the expected class keeps what the first two steps
// wrote. The validator flag reaches numeric parameters only.
void CParameterDescriptionBuilder::FillControlData(IXMLDOMElement* controlData, LONG viewId, CParameterBase* parameter,
                                                   bool validator)
{
    // Null is a caller's error and raises a COM exception, unlike a parameter of an unsuited kind,
    // which returns quietly.
    if (controlData == nullptr || parameter == nullptr)
        _com_issue_error(E_POINTER);
    // An image has no value, unit or handling, so it gets its own few attributes and none of those
    // below.
    if (parameter->GetKind() == PARAMETER_KIND_IMAGE) {
        if (auto* image = dynamic_cast<CImageParameter*>(parameter))
            AddImageAttributes(controlData, *image);
        return;
    }
    CPrimitiveParameter* primitive = AsPrimitive(parameter);
    if (primitive == nullptr)
        return;

    // Common attributes.
    const _bstr_t id = UnsignedText(primitive->GetId());
    SetAttribute(controlData, L"tag", id);
    SetAttribute(controlData, L"parameterID", id);
    SetAttribute(controlData, L"name", primitive->GetName());
    // The view id matters only here: one parameter may be labelled differently from view to view.
    SetAttribute(controlData, L"label", GetLanguageText(primitive->GetLabelForContext(viewId)));
    // Provisional: a date replaces it below with its own form, and a secret with the empty text.
    SetAttribute(controlData, L"value", primitive->GetEngineeringValue());
    SetAttribute(controlData, L"unit", primitive->GetUnitText());
    const _bstr_t help = primitive->GetHelp();
    if (help.length() > 0)
        SetAttribute(controlData, L"tooltip", GetLanguageText(help));
    SetAttribute(controlData, L"modified", CConversions::to_string(IsModified(*primitive)));

    // State attributes.
    const bool online = m_dataSet != nullptr && m_dataSet->IsOnline();
    // The attributes refreshing and localBitEnumChangesAppliedImmediately, set next, appear only
    // with an online data set and are otherwise absent, not 0. The simulated attribute is written
    // in both cases.
    SetAttribute(controlData, L"simulated", CConversions::to_string(primitive->IsSimulated()));
    if (primitive->IsDynamic() && online)
        SetAttribute(controlData, L"refreshing", L"1");
    if (primitive->IsApplyImmediately() && online)
        SetAttribute(controlData, L"localBitEnumChangesAppliedImmediately", L"1");
    _bstr_t message(L"");
    // A failed validation without a message writes nothing here; the text is what the user would
    // see.
    if (!primitive->Validate(message) && message.length() > 0)
        SetAttribute(controlData, L"semanticError", message);
    SetAttribute(controlData, L"handling", HandlingName(primitive->GetHandling()));
    // Replaces the default 1. The other handlings keep it, and Describe may still disable them.
    if (primitive->GetHandling() == PARAMETER_HANDLING_READ)
        SetAttribute(controlData, L"enabled", L"0");
    SetAttribute(controlData, L"visible", CConversions::to_string(primitive->IsVisible()));
    const LONG valueType = primitive->GetValueType();
    SetAttribute(controlData, L"valueType", ValueTypeToString(valueType));

    // Attributes of the value type.
    if (IsNumericType(valueType)) {
        if (auto* numeric = dynamic_cast<CNumericParameter*>(primitive))
            AddNumericAttributes(controlData, *numeric, validator);
    } else if (InRange(valueType, EIndex8, EIndex32)) {
        // Not behind a cast like the numeric branch: the selected index can be written even when
        // the object offers no list of choices.
        AddIndexAttributes(controlData, *primitive);
    } else if (InRange(valueType, EEnum8, EEnum32)) {
        AddEnumerationAttributes(controlData, *primitive);
    } else if (InRange(valueType, EBitEnum8, EBitEnum32)) {
        AddBitEnumerationAttributes(controlData, *primitive);
    } else if (InRange(valueType, EPackedAscii, EOctetString)) {
        AddStringLength(controlData, *primitive);
    } else if (valueType == EDate) {
        // The date is put together from the wrapper's year, month and day, so it has the same form
        // whatever the engineering value looks like.
        SetAttribute(controlData, L"value", DateText(WrapperOf(*primitive)));
    } else if (!InRange(valueType, ETime, EHARTTime)) {
        // The types from ETime to EHARTTime are left out on purpose of the condition: their
        // engineering value stands and no custom data is asked for.
        FillCustomControlData(primitive, controlData);
    }
    // A secret (a PIN, a password) never leaves the DTM, neither in a view nor on a method page.
    if (primitive->IsSecret())
        SetAttribute(controlData, L"value", L"");
}

// The choices are not held by the parameter itself but by an index array, another parameter of the
// same data set that it refers to by id.
void CParameterDescriptionBuilder::AddIndexAttributes(IXMLDOMElement* controlData, CPrimitiveParameter& parameter)
{
    auto* index = dynamic_cast<IIndexParameter*>(&parameter);
    if (m_dataSet != nullptr && index != nullptr) {
        // An id that is not found or is no index array gives null, and the element then has a
        // selected index but no choices.
        if (auto* array = dynamic_cast<CHARTIndexArray*>(m_dataSet->GetParameter(index->GetIndexArray()))) {
            for (const ArrayElement& element : array->GetElements()) {
                CSharedUITags::AddChoice(controlData, GetLanguageText(element.m_name),
                                         CConversions::to_string(static_cast<unsigned int>(element.m_index)));
            }
        }
    }
    CValueWrapper& wrapper = WrapperOf(parameter);
    _bstr_t selected;
    // The value is read with the getter of its own width; the default takes the index types wider
    // than 16 bits and writes them unsigned.
    switch (parameter.GetValueType()) {
    case EIndex8:
        selected = CConversions::to_string(static_cast<int>(wrapper.GetUInt8()));
        break;
    case EIndex16:
        selected = CConversions::to_string(static_cast<int>(wrapper.GetUInt16()));
        break;
    default:
        selected = CConversions::to_string(static_cast<unsigned int>(wrapper.GetUInt32()));
        break;
    }
    // The value itself, matching the tag of a choice and not its position: with choices tagged 3
    // and 7 and the value 7 this is 7, not 1.
    SetAttribute(controlData, L"selectedIndex", selected);
}

ParameterState CParameterDescriptionBuilder::CheckParameterState(CParameterBase* parameter)
{
    ParameterState state;
    // Without a parameter or a data set the state keeps its initial values.
    if (parameter == nullptr || m_dataSet == nullptr)
        return state;
    const bool online = m_dataSet->IsOnline();
    if (parameter->IsDeviceParameter() && online) {
        // Both stamps are whole seconds of UTC; a stamp from the future is never too old. The
        // age is taken unsigned so that no stamp can overflow it.
        const LONGLONG now = CParameterBase::CurrentTimeStamp();
        const LONGLONG stamp = parameter->GetTimeStamp();
        // The limit itself still counts as current: with a limit of 10, now 100 and stamp 90 pass,
        // while stamp 89 gives an age of 11 and is too old. The first comparison also keeps the
        // unsigned difference from wrapping round.
        if (now > stamp && static_cast<ULONGLONG>(now) - static_cast<ULONGLONG>(stamp) > m_valueAgeLimit)
            state.current = false;
    }
    CPrimitiveParameter* primitive = AsPrimitive(parameter);
    // For a parameter that is hidden or not primitive only the age counts; it is not validated, so
    // no failed check is reported for it.
    if (primitive == nullptr || !primitive->IsVisible())
        return state;
    // Offline a value that is not up to date still counts as current, since no device is there to
    // read it from.
    if (!primitive->IsValueUpToDate() && online)
        state.current = false;
    // A write-only value is never read back, so it never becomes stale.
    if (primitive->GetHandling() == PARAMETER_HANDLING_WRITE)
        state.current = true;
    _bstr_t message(L"");
    // Numeric parameters have a check of their own that supplies the message; the others use the
    // general one.
    auto* numeric = dynamic_cast<CNumericParameter*>(primitive);
    const bool passed = numeric != nullptr ? numeric->ValidateWithMessage(message) : primitive->Validate(message);
    state.checkFailed = !passed;
    // Kept even when the check passed, so read it only together with checkFailed, as Describe
    // does.
    state.errorText = message;
    state.modified = IsModified(*primitive);
    return state;
}

ControlKind CParameterDescriptionBuilder::GetControlKind(LONG parameterId)
{
    CParameterBase* parameter = m_dataSet != nullptr ? m_dataSet->GetParameter(parameterId) : nullptr;
    if (parameter == nullptr)
        return CONTROL_KIND_UNKNOWN;
    const LONG kind = parameter->GetKind();
    if (kind == PARAMETER_KIND_PRIMITIVE) {
        ControlKind controlKind = CONTROL_KIND_UNKNOWN;
        const CPrimitiveParameter* primitive = AsPrimitive(parameter);
        // The built-in kinds go first; the custom kind is asked for only when the value type has
        // none or the cast failed.
        if (primitive != nullptr && ControlKindOfValueType(primitive->GetValueType(), controlKind))
            return controlKind;
        return GetCustomControlKind(parameter);
    }
    // Kinds 0 to 4 that are not primitive are known but have no control of a value; a kind such as
    // 5 or -1 is unknown.
    return kind >= 0 && kind <= 4 ? CONTROL_KIND_NOT_PRIMITIVE : CONTROL_KIND_UNKNOWN;
}
