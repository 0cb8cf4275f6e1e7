/*
 * Writes method pages as XML elements through the framework's layout writer. BuildMethodView
 * creates the view and makes it the current container, and the control methods then append to that
 * container, so the view has to come first unless a container is already set.
 * BuildParameterControlForMethodPage sits on top: it picks a control by the parameter's value type
 * and passes tag and label to the writer.
 */
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"
#include "platform/com/ComError.h"

namespace {

bool InRange(LONG valueType, LONG first, LONG last)
{
    // Both ends count as inside, so the callers rely on the value types of one family having
    // consecutive numbers between the two named ends.
    return valueType >= first && valueType <= last;
}

_bstr_t TextOfKey(const _bstr_t& key)
{
    // An empty key yields an empty text without a language lookup.
    return key.length() > 0 ? GetLanguageText(key) : _bstr_t(L"");
}

} // namespace

CDeviceModelUILayoutDescription::CDeviceModelUILayoutDescription(IXMLDOMDocument* document)
    : CUILayoutDescription(document)
{
}

CDeviceModelUILayoutDescription::~CDeviceModelUILayoutDescription() = default;

CComPtr<IXMLDOMElement> CDeviceModelUILayoutDescription::BuildMethodView(ULONG viewId, MethodViewLayoutKind layout,
                                                                         bool autoSizeLabels, ULONG helpContextId)
{
    CComPtr<IXMLDOMElement> view = AppendElement(GetApplicationArea(), L"MethodView");
    SetAttribute(view, L"layoutManager", layout == 1 ? L"DummyLayout" : L"SingleColumnLayout");
    if (autoSizeLabels)
        SetAttribute(view, L"autoSizeLables", L"1");
    // Zero means no help context, and the attribute is then left out altogether rather than
    // written as 0.
    if (helpContextId != 0)
        SetAttribute(view, L"helpContextId", CConversions::to_string(static_cast<unsigned long>(helpContextId)));
    SetAttribute(view, L"viewId", CConversions::to_string(static_cast<unsigned int>(viewId)));
    // Controls added from here on land in this view; without this step they would go to the
    // previous container or fail for lack of one.
    SetCurrentContainer(view);
    return view;
}

CComPtr<IXMLDOMElement> CDeviceModelUILayoutDescription::AddDatePickerControl(ULONG controlId, const _bstr_t& tag,
                                                                              const _bstr_t& label)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtDatePickerControl", controlId, label);
    SetAttribute(control, L"tag", tag);
    SetAttribute(control, L"showInstanceDatasetIcon", L"0");
    return control;
}

CComPtr<IXMLDOMElement> CDeviceModelUILayoutDescription::AddNumericControl(ULONG controlId, const _bstr_t& tag,
                                                                           const _bstr_t& label)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtNumericControl", controlId, label);
    SetAttribute(control, L"tag", tag);
    SetAttribute(control, L"showInstanceDatasetIcon", L"0");
    return control;
}

CComPtr<IXMLDOMElement> CDeviceModelUILayoutDescription::AddHartTimePickerControl(LONG controlId, const _bstr_t& tag,
                                                                                  const _bstr_t& label)
{
    // This method appends its element directly instead of going through AddControl, so it checks
    // the container itself and raises E_POINTER when there is none.
    if (!m_spCurrentContainer)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMElement> control = AppendElement(m_spCurrentContainer, L"FdtHartTimePickerControl");
    // The id is written signed here, so an unsigned id above 2147483647 that a caller casts to
    // LONG appears negative: 3000000000 becomes -1294967296.
    SetAttribute(control, L"controlId", CConversions::to_string(static_cast<int>(controlId)));
    SetAttribute(control, L"label", label);
    SetAttribute(control, L"tag", tag);
    SetAttribute(control, L"showInstanceDatasetIcon", L"0");
    // Done by hand because AddControl is not used; later calls that work on the current control
    // then reach this one.
    SetCurrentControl(control);
    return control;
}

// Turns one parameter into one control by testing its value type against the families in turn. The
// first match writes the control, and a type that matches none falls through with nothing written.
// The tag carries the parameter id unsigned, so id -2 becomes 4294967294.
void BuildParameterControlForMethodPage(const _bstr_t& label, CPrimitiveParameter& parameter,
                                        CDeviceModelUILayoutDescription& writer, ULONG controlId, bool resizeLabelWidth)
{
    // A negative id is written as its two's complement, as every tag is.
    const _bstr_t tag = CConversions::to_string(static_cast<unsigned int>(static_cast<ULONG>(parameter.GetId())));
    // A given label is used as it stands, while the parameter's own label is a key that is looked
    // up first.
    const _bstr_t text = label.length() > 0 ? label : GetLanguageText(parameter.GetLabel());
    const LONG valueType = parameter.GetValueType();
    // Null for a parameter of another class; the two string branches test it before reading the
    // length and the password flag.
    auto* string = dynamic_cast<CStringParameter*>(&parameter);
    if (InRange(valueType, EUInt8, EUInt32) || InRange(valueType, EInt8, EInt32) || valueType == EFloat ||
        valueType == EDouble) {
        writer.AddNumericControl(controlId, tag, text);
    } else if (InRange(valueType, EIndex8, EIndex32) || InRange(valueType, EEnum8, EEnum32)) {
        // The choices come with the page's control data.
        writer.AddComboBoxControl(controlId, tag, text, false);
    } else if (InRange(valueType, EBitEnum8, EBitEnum32)) {
        writer.AddBitEnumeratedControl(controlId, tag, text, false);
        if (auto* bits = dynamic_cast<CBitEnumParameter*>(&parameter)) {
            // The bits attach to the writer's current control, so the bit control must be added
            // just before this loop, with no other control in between. A parameter that is not a
            // CBitEnumParameter keeps the control but gets no bits.
            for (const auto& bit : bits->GetBits())
                writer.AddBitEnumeratorToCurrentControl(GetLanguageText(bit.GetDescriptionKey()), bit.GetValue(),
                                                        TextOfKey(bit.GetHelpKey()));
        }
    } else if (valueType == EPackedAscii) {
        if (string)
            writer.AddPackedAsciiControl(controlId, tag, text, static_cast<LONG>(string->GetLength()), false,
                                         string->IsPassword());
    } else if (valueType == EAscii) {
        // Only this branch passes resizeLabelWidth on; for the other types the argument has no
        // effect.
        if (string)
            writer.AddTextControl(controlId, tag, text, static_cast<LONG>(string->GetLength()), false, resizeLabelWidth,
                                  string->IsPassword());
    } else if (valueType == EDate || valueType == ECustomDate) {
        writer.AddDatePickerControl(controlId, tag, text);
    } else if (valueType == EHARTTime) {
        writer.AddHartTimePickerControl(static_cast<LONG>(controlId), tag, text);
    }
}
