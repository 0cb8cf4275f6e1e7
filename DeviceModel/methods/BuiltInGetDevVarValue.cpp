/*
 * Lets the user edit one parameter and hands the answer back to it. The constructor builds layout,
 * control data and preset answer in turn; once an answer is there, Execute reads it by the
 * parameter's id and lets the parameter accept or refuse it. The status left in m_nStatus tells
 * the two outcomes apart.
 */
#include "DeviceModel/methods/BuiltInGetDevVarValue.h"

#include "DeviceModel/methods/MethodValue.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

#include <exception>

CBuiltInGetParameterValue::CBuiltInGetParameterValue(const _bstr_t& title, CPrimitiveParameter* parameter)
    : CBuiltInUIBase(title), m_pParameter(parameter)
{
    // The check runs before the body of a derived constructor, which is why the methods below use
    // m_pParameter without testing it.
    if (m_pParameter == nullptr) {
        _com_issue_error(E_POINTER);
    }
}

CBuiltInGetDevVarValue::CBuiltInGetDevVarValue(const _bstr_t& prompt, const _bstr_t& title,
                                               CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                                               const VariableIdList* variableIds, CPrimitiveParameter* parameter,
                                               IVirtualMemory* dataSet)
    : CBuiltInGetParameterValue(title, parameter),
      CBuiltInEmbedVarBase(environment, localVariables, variableIds, dataSet)
{
    BuildLayout(prompt);
    BuildControlData(prompt);
    PresetResponse();
}

void CBuiltInGetDevVarValue::BuildLayout(const _bstr_t& prompt)
{
    CDeviceModelUILayoutDescription writer(m_pPage);
    BeginLayout(writer);
    const _bstr_t text = StripLeadingLineFeed(ExpandMessage(prompt));
    const LONG lines = CountLines(text);
    // A parameter of another kind gets no edit control, but the page still has its two buttons.
    if (m_pParameter->GetKind() == PARAMETER_KIND_PRIMITIVE) {
        BuildParameterControlForMethodPage(text, *m_pParameter, writer, 3, true);
    }
    // Four units for each line of the prompt: two lines give 8.
    writer.SetOverwriteLabelLines(4 * lines);
    writer.AddButtonControl(4, _bstr_t(L"ok"), GetLanguageText(_bstr_t(L"METHOD_LABEL_OK")), 0, false);
    writer.SetGroupType(1);
    writer.AddButtonControl(5, _bstr_t(L"cancel"), GetLanguageText(_bstr_t(L"METHOD_LABEL_CANCEL")), 0, false);
    writer.SetGroupType(1);
}

void CBuiltInGetDevVarValue::BuildControlData(const _bstr_t& prompt)
{
    CComQIPtr<IXMLDOMElement> controlData(ControlDataElement());
    if (!controlData) {
        _com_issue_error(E_POINTER);
    }
    // A builder of its own, without data set and with the usual limit: no value counts as
    // refreshing on a page.
    CParameterDescriptionBuilder builder(nullptr);
    builder.SetValueAgeLimit(CParameterDescriptionBuilder::DEFAULT_VALUE_AGE_LIMIT);
    builder.FillControlData(controlData, 0, m_pParameter, true);
    // Set after the builder has filled the element, so that this 0 is the last word on the
    // attribute.
    SetControlDataAttribute(L"modified", _bstr_t(L"0"));
    CXMLUtilities::SetNodeValue(m_pPage, _bstr_t(L"/MethodPage/ControlData/@label"), prompt);
}

void CBuiltInGetDevVarValue::PresetResponse()
{
    // The id goes through ULONG first so that a negative one keeps its 32-bit form even where
    // unsigned long is wider: -256 becomes 4294967040.
    const _bstr_t tag = CConversions::to_string(static_cast<unsigned long>(static_cast<ULONG>(m_pParameter->GetId())));
    const _bstr_t value = m_pParameter->IsSecret() ? _bstr_t(L"") : m_pParameter->GetEngineeringValue();
    AppendResponseValue(&tag, &value);
    SetResponseAttribute(L"clicked", _bstr_t(L"ok"));
}

void CBuiltInGetDevVarValue::Execute()
{
    // Read outside the try block: a failure here goes to the caller and leaves the status as it
    // was.
    const _bstr_t value = ReadAnswerValue(m_pParameter->GetId());
    // Set before the attempt, so that a refusal and a caught exception both end with this status.
    m_nStatus = BUILTIN_STATUS_NO_VALUE;
    try {
        _bstr_t error;
        if (m_pParameter->SetFromEngineeringValue(value, error)) {
            // Runs only for an accepted value and before the status changes; a standard exception
            // from it therefore leaves the status at no value.
            MethodValue::Commit(*m_pParameter);
            m_nStatus = BUILTIN_STATUS_VALUE_TAKEN;
        }
    } catch (const std::exception&) {
        // A text the type cannot read is refused like any other: the value stays.
    }
}
