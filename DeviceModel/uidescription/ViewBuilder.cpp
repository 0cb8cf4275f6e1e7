#include "DeviceModel/uidescription/ViewBuilder.h"

#include "DeviceModel/methods/Method.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr const wchar_t* EMPTY_VIEW_DATA = L"<ViewData />";
constexpr std::wstring_view kViewDataStart = L"<ViewData preEditActionFlag='0'>";
constexpr std::size_t kFlagDigit = kViewDataStart.find(L'0');
constexpr const wchar_t* METHOD_BUTTON_TEMPLATE = L"<ControlData tag='' label='' name='' tooltip='' />";

using dom_calls::Check;

CComPtr<IXMLDOMDocument2> Load(const _bstr_t& text, bool validate)
{
    return GetXMLLoader()->LoadFromString(text, validate, &g_NullNamespaceManager);
}

_bstr_t XmlOf(IXMLDOMNode* node)
{
    CComBSTR xml;
    Check(node->get_xml(&xml));
    return _bstr_t(xml);
}

using dom_calls::ForEachNode;

// The answer text with the text keys of its language-text attributes translated.
_bstr_t Translate(const _bstr_t& raw)
{
    CComPtr<IXMLDOMDocument2> document = Load(raw, false);
    layout_xml::LayoutTranslator().TranslateAttributeValues(document);
    return XmlOf(document);
}

// The record of a failed request: the process-wide logger, level 1, with the kind of failure.
void LogFailure(const CBaseException& error)
{
    GetLogger().Log(LOG_LEVEL_ERROR, _bstr_t(L""), error.GetLocation(), _bstr_t(L"Error in GetViewData()"),
                    error.GetErrorText() + _bstr_t(L": ") + error.GetMessage());
}

_bstr_t AttributeOf(IXMLDOMNode* element, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(element, _bstr_t(L""), _bstr_t(name), false);
}

} // namespace

CViewBuilder::CViewBuilder(IParameterDescriptionBuilder* builder, IVirtualMemory* dataSet, IOperations* operations,
                           IParameterDescriptionBuilder* offlineBuilder)
    : m_pDataSet(dataSet), m_pBuilder(builder), m_pOfflineBuilder(offlineBuilder), m_pOperations(operations)
{
    if (m_pBuilder != nullptr)
        m_pBuilder->SetDataSet(m_pDataSet);
}

void CViewBuilder::SetDataSet(IVirtualMemory* dataSet)
{
    m_pDataSet = dataSet;
    if (m_pBuilder != nullptr)
        m_pBuilder->SetDataSet(dataSet);
}

bool CViewBuilder::IsMethod(const _bstr_t& tag) const
{
    return m_pOperations != nullptr && m_pOperations->HasMethod(tag);
}

LONG CViewBuilder::ParameterIdOfTag(const _bstr_t& tag)
{
    return static_cast<LONG>(CConversions::to_ulong(tag.GetBSTR(), 10));
}

_bstr_t CViewBuilder::MethodButton(IMethod* method, const _bstr_t& tag)
{
    if (method == nullptr)
        throw std::runtime_error("The method layer does not give the method");
    CComPtr<IXMLDOMDocument2> document = Load(_bstr_t(METHOD_BUTTON_TEMPLATE), false);
    CComPtr<IXMLDOMNode> button;
    Check(document->selectSingleNode(_bstr_t(L"//ControlData"), &button));
    if (!button)
        _com_issue_error(E_POINTER);
    const _bstr_t here(L"");
    CXMLUtilities::SetAttributeValue(button, here, _bstr_t(L"tag"), tag);
    const _bstr_t help = method->GetHelp();
    if (help.length() > 0)
        CXMLUtilities::SetAttributeValue(button, here, _bstr_t(L"tooltip"), GetLanguageText(help));
    CXMLUtilities::SetAttributeValue(button, here, _bstr_t(L"label"), GetLanguageText(method->GetLabel()));
    CXMLUtilities::SetAttributeValue(button, here, _bstr_t(L"onlineMethod"), _bstr_t(L"1"));
    CXMLUtilities::SetAttributeValue(button, here, _bstr_t(L"enabled"), CConversions::to_string(method->IsEnabled()));
    return XmlOf(button);
}

bool CViewBuilder::PreEditActionOf(LONG parameterId) const
{
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(m_pDataSet->GetParameter(parameterId));
    return primitive != nullptr && primitive->GetPreEditAction() != 0;
}

bool CViewBuilder::HasPreEditAction(const _bstr_t& controlList)
{
    // The controls as GetViewDataForControls reads them; a list it refuses has no flag there either.
    CBaseException error;
    try {
        CComPtr<IXMLDOMDocument2> document = Load(controlList, true);
        CComPtr<IXMLDOMNodeList> controls;
        Check(document->selectNodes(_bstr_t(L"/ListOfControls/Control"), &controls));
        bool preEditAction = false;
        ForEachNode(controls, [&](IXMLDOMNode* control) {
            // Every control is read as there: an instance flag or a tag that is no id fails the list.
            const _bstr_t tag = AttributeOf(control, L"tag");
            static_cast<void>(CConversions::to_bool(AttributeOf(control, L"showInstanceDatasetIcon")));
            if (tag.length() == 0 || IsMethod(tag))
                return;
            const LONG parameterId = ParameterIdOfTag(tag);
            if (!preEditAction && m_pDataSet != nullptr && m_pDataSet->HasParameter(parameterId))
                preEditAction = PreEditActionOf(parameterId);
        });
        return preEditAction;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CViewBuilder::HasPreEditAction", error)
    LogFailure(error);
    return false;
}

_bstr_t CViewBuilder::GetViewData(const _bstr_t& layout, LONG viewId)
{
    CBaseException error;
    try {
        std::wstring answer = L"<ViewData>";
        CComPtr<IXMLDOMDocument2> document = Load(layout, false);
        const std::wstring query = L"//UILayoutDescription/ApplicationArea/GenericView[@viewId='" +
                                   std::to_wstring(static_cast<long>(viewId)) + L"']";
        CComPtr<IXMLDOMNode> view;
        Check(document->selectSingleNode(_bstr_t(query.c_str()), &view));
        if (view) {
            // Each element that carries a tag is one control, in document order.
            CComPtr<IXMLDOMNodeList> controls;
            Check(view->selectNodes(_bstr_t(L".//*[@tag]"), &controls));
            ForEachNode(controls, [&](IXMLDOMNode* control) {
                const _bstr_t tag = AttributeOf(control, L"tag");
                if (tag.length() == 0)
                    return;
                if (IsMethod(tag)) {
                    answer += MethodButton(m_pOperations->GetMethodByName(tag), tag).wstr();
                    return;
                }
                const _bstr_t enabledText = AttributeOf(control, L"enabled");
                const bool enabled = enabledText.length() == 0 || CConversions::to_bool(enabledText);
                const LONG parameterId = ParameterIdOfTag(tag);
                if (m_pDataSet == nullptr || m_pBuilder == nullptr || !m_pDataSet->HasParameter(parameterId))
                    return;
                answer += m_pBuilder->GetParameterDescription(viewId, parameterId, enabled).wstr();
            });
        }
        answer += L"</ViewData>";
        const _bstr_t translated = Translate(_bstr_t(answer.c_str()));
        return translated.length() > 0 ? translated : _bstr_t(EMPTY_VIEW_DATA);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CViewBuilder::GetViewData", error)
    LogFailure(error);
    return _bstr_t(EMPTY_VIEW_DATA);
}

_bstr_t CViewBuilder::GetViewDataForControls(LONG viewId, const _bstr_t& controlList)
{
    CBaseException error;
    try {
        std::wstring answer(kViewDataStart);
        bool preEditAction = false;
        CComPtr<IXMLDOMDocument2> document = Load(controlList, true);
        CComPtr<IXMLDOMNodeList> controls;
        Check(document->selectNodes(_bstr_t(L"/ListOfControls/Control"), &controls));
        ForEachNode(controls, [&](IXMLDOMNode* control) {
            const _bstr_t tag = AttributeOf(control, L"tag");
            const bool showInstance = CConversions::to_bool(AttributeOf(control, L"showInstanceDatasetIcon"));
            if (tag.length() == 0)
                return;
            if (IsMethod(tag)) {
                // A method the layer does not give skips its button only.
                IMethod* method = nullptr;
                try {
                    method = m_pOperations->GetMethodByName(tag);
                } catch (...) {
                    method = nullptr;
                }
                if (method != nullptr)
                    answer += MethodButton(method, tag).wstr();
                return;
            }
            const LONG parameterId = ParameterIdOfTag(tag);
            if (m_pDataSet == nullptr || !m_pDataSet->HasParameter(parameterId))
                return;
            if (!preEditAction)
                preEditAction = PreEditActionOf(parameterId);
            // A control that shows the instance value is described from the offline data set.
            IParameterDescriptionBuilder* builder = showInstance ? m_pOfflineBuilder : m_pBuilder;
            if (builder == nullptr)
                throw std::logic_error("No parameter description builder for the control");
            answer += builder->GetParameterDescription(viewId, parameterId, true).wstr();
        });
        answer += L"</ViewData>";
        // The flag's digit in place: the translation's one parse reads it with the rest.
        if (preEditAction)
            answer[kFlagDigit] = L'1';
        const _bstr_t translated = Translate(_bstr_t(answer.c_str()));
        return translated.length() > 0 ? translated : _bstr_t(EMPTY_VIEW_DATA);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CViewBuilder::GetViewDataForControls", error)
    LogFailure(error);
    return _bstr_t(EMPTY_VIEW_DATA);
}
