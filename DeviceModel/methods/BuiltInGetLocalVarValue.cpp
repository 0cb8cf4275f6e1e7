/*
 * Lets the user enter a value for one method-local variable. The constructor finds the variable by
 * name, expands the prompt and builds layout, control data and preset answer from both; Execute
 * reads the answer and gives it to the variable, which accepts or refuses it. If the name is
 * unknown, the page has only its buttons and the preset answer carries tag 0 with an empty value.
 */
#include "DeviceModel/methods/BuiltInGetLocalVarValue.h"

#include "DeviceModel/methods/LocalVariableAccess.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

#include <exception>

namespace {

// Writes the id as an unsigned 32-bit number, so -1 becomes 4294967295; the step through ULONG
// prevents a sign extension where unsigned long is wider.
_bstr_t UnsignedTag(LONG id)
{
    return CConversions::to_string(static_cast<unsigned long>(static_cast<ULONG>(id)));
}

} // namespace

CBuiltInGetLocalVarValue::CBuiltInGetLocalVarValue(ILocalVariableAccess* localVariables, const _bstr_t& title,
                                                   CMethodEnvironment* environment, const _bstr_t& prompt,
                                                   const VariableIdList* variableIds, const _bstr_t& variableName,
                                                   IVirtualMemory* dataSet)
    : CBuiltInUIBase(title), CBuiltInEmbedVarBase(environment, localVariables, variableIds, dataSet),
      m_strVariableName(variableName.c_str()),
      m_pVariable(localVariables != nullptr ? localVariables->GetLocalVariable(variableName) : nullptr)
{
    // The expanded prompt must be stored before the steps below, since both the layout and the
    // control data use it.
    m_strPrompt = StripLeadingLineFeed(ExpandMessage(prompt));
    BuildLayout();
    BuildControlData();
    PresetResponse();
}

void CBuiltInGetLocalVarValue::BuildLayout()
{
    CDeviceModelUILayoutDescription writer(m_pPage);
    BeginLayout(writer);
    const LONG lines = CountLines(m_strPrompt);
    if (m_pVariable != nullptr) {
        const _bstr_t tag = UnsignedTag(m_pVariable->GetId());
        CValueWrapper* wrapper = m_pVariable->GetValueWrapper();
        auto* string = dynamic_cast<CStringParameter*>(m_pVariable);
        // The numeric test comes first and allows for a variable without a wrapper; what is
        // neither numeric nor a string gets a plain text field without length or password mark.
        if (wrapper != nullptr && wrapper->IsNumeric()) {
            // A bare numeric field: control id, label and tag, nothing else.
            CComPtr<IXMLDOMNode> view;
            m_pPage->selectSingleNode(_bstr_t(L"//MethodView"), &view);
            CComPtr<IXMLDOMElement> control;
            HRESULT hr = m_pPage->createElement(_bstr_t(L"FdtNumericControl"), &control);
            // The result code covers only createElement. A page without a MethodView element shows
            // up as a null view and is raised as E_POINTER.
            if (FAILED(hr) || !control || !view) {
                _com_issue_error(FAILED(hr) ? hr : E_POINTER);
            }
            const _bstr_t here(L"");
            CXMLUtilities::SetAttributeValue(control, here, _bstr_t(L"controlId"), _bstr_t(L"3"));
            CXMLUtilities::SetAttributeValue(control, here, _bstr_t(L"label"), m_strPrompt);
            CXMLUtilities::SetAttributeValue(control, here, _bstr_t(L"tag"), tag);
            CComPtr<IXMLDOMNode> appended;
            hr = view->appendChild(control, &appended);
            if (FAILED(hr)) {
                _com_issue_error(hr);
            }
            // The control was added to the page without the writer, so the writer has to be told
            // which one is current before its next calls.
            writer.SetCurrentControl(control);
        } else if (string != nullptr) {
            // The string's own length and password mark go to the control, so the field follows
            // the variable's declaration.
            writer.AddTextControl(3, tag, m_strPrompt, static_cast<LONG>(string->GetLength()), false, false,
                                  string->IsPassword());
        } else {
            writer.AddTextControl(3, tag, m_strPrompt, 0, false, false, false);
        }
    }
    // Set even without a variable; a prompt of two lines gives 8.
    writer.SetOverwriteLabelLines(4 * lines);
    writer.AddButtonControl(4, _bstr_t(L"ok"), GetLanguageText(_bstr_t(L"METHOD_LABEL_OK")), 0, false);
    writer.SetGroupType(1);
    writer.AddButtonControl(5, _bstr_t(L"cancel"), GetLanguageText(_bstr_t(L"METHOD_LABEL_CANCEL")), 0, false);
    writer.SetGroupType(1);
}

void CBuiltInGetLocalVarValue::BuildControlData()
{
    // Without a variable there is nothing to describe, and the control data stay as they are.
    if (m_pVariable == nullptr) {
        return;
    }
    CComQIPtr<IXMLDOMElement> controlData(ControlDataElement());
    if (!controlData) {
        _com_issue_error(E_POINTER);
    }
    CParameterDescriptionBuilder builder(nullptr);
    builder.SetValueAgeLimit(CParameterDescriptionBuilder::DEFAULT_VALUE_AGE_LIMIT);
    builder.FillControlData(controlData, 0, m_pVariable, true);
    SetControlDataAttribute(L"modified", _bstr_t(L"0"));
    // Written after FillControlData so that the expanded prompt stands as the label, whatever the
    // builder put there.
    SetControlDataAttribute(L"label", m_strPrompt);
}

void CBuiltInGetLocalVarValue::PresetResponse()
{
    // Tag 0 for an unknown variable matches the id 0 with which Execute reads the answer.
    const _bstr_t tag = m_pVariable != nullptr ? UnsignedTag(m_pVariable->GetId()) : _bstr_t(L"0");
    // A secret variable is preset with an empty value, so its value does not enter the page's
    // answer.
    const _bstr_t value =
        m_pVariable != nullptr && !m_pVariable->IsSecret() ? m_pVariable->GetEngineeringValue() : _bstr_t(L"");
    AppendResponseValue(&tag, &value);
    SetResponseAttribute(L"clicked", _bstr_t(L"ok"));
}

void CBuiltInGetLocalVarValue::Execute()
{
    // Set before the answer is read, so that a failed read, an unknown variable and a refused
    // value all leave this status.
    m_nStatus = BUILTIN_STATUS_NO_VALUE;
    const _bstr_t value = ReadAnswerValue(m_pVariable != nullptr ? m_pVariable->GetId() : 0);
    // The variable is looked up again by name, so the value goes to the one that holds the name
    // when the answer is processed.
    CParameterBase* variable =
        m_pLocalVariables != nullptr ? m_pLocalVariables->GetLocalVariable(m_strVariableName) : nullptr;
    if (variable == nullptr) {
        return;
    }
    try {
        _bstr_t error;
        // The variable takes the value directly; unlike the device-variable page, no
        // MethodValue::Commit follows. Exceptions not derived from std::exception pass on to the
        // caller.
        if (variable->SetFromEngineeringValue(value, error)) {
            m_nStatus = BUILTIN_STATUS_VALUE_TAKEN;
        }
    } catch (const std::exception&) {
        // A text the type cannot read is refused like any other: the value stays.
    }
}
