/*
 * Builds the ViewData XML that a client needs to show controls: one ControlData element per method
 * button or parameter, found either in a stored layout or in a list of controls sent with the
 * request. A request loads its input, sorts each tag into method or parameter, lets the parameter
 * description builders append the parameter elements, and translates the finished document once at
 * the end. The parsed control list is shared state, so that the view data and the pre-edit flag of
 * one list need a single parse. Failures inside a request are captured, logged and turned into an
 * empty answer, so callers must not expect an exception for bad XML or bad tags.
 */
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
#include <utility>

namespace {

constexpr const wchar_t* EMPTY_VIEW_DATA = L"<ViewData />";

using dom_calls::Check;
using dom_calls::SetAttribute;

CComPtr<IXMLDOMDocument2> Load(const _bstr_t& text, bool validate)
{
    // The control list asks for validation, the layout does not.
    return GetXMLLoader()->LoadFromString(text, validate, &g_NullNamespaceManager);
}

using dom_calls::ForEachNode;

// A new document with its ViewData element.
CComPtr<IXMLDOMElement> NewViewData(CComPtr<IXMLDOMDocument2>& document)
{
    document = layout_xml::NewDocument();
    return layout_xml::Append(document, L"ViewData");
}

// The answer: the document with the text keys of its language-text attributes translated.
_bstr_t Translated(IXMLDOMDocument2* document)
{
    // Translation works in place on the whole document, so it has to come after the last control
    // was appended.
    layout_xml::LayoutTranslator().TranslateAttributeValues(document);
    const _bstr_t text = layout_xml::Xml(document);
    return text.length() > 0 ? text : _bstr_t(EMPTY_VIEW_DATA);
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
    // A null builder is accepted. GetViewData then leaves parameters out, while
    // GetViewDataForControls fails the whole list at the first parameter that needs it.
    if (m_pBuilder != nullptr)
        m_pBuilder->SetDataSet(m_pDataSet);
}

void CViewBuilder::SetDataSet(IVirtualMemory* dataSet)
{
    // A builder put in by SetParameterDescriptionBuilder gets the data set from this class only
    // through a later SetDataSet call, so replace the builder first.
    m_pDataSet = dataSet;
    if (m_pBuilder != nullptr)
        m_pBuilder->SetDataSet(dataSet);
}

bool CViewBuilder::IsMethod(const _bstr_t& tag) const
{
    // Without a method layer no tag counts as a method. A method name then reaches
    // ParameterIdOfTag, which throws and fails the request.
    return m_pOperations != nullptr && m_pOperations->HasMethod(tag);
}

LONG CViewBuilder::ParameterIdOfTag(const _bstr_t& tag)
{
    // For example, the tag "4294967042" is 2^32 - 254 and becomes the id -254.
    return static_cast<LONG>(CConversions::to_ulong(tag.GetBSTR(), 10));
}

void CViewBuilder::AppendMethodButton(IXMLDOMElement* viewData, IMethod* method, const _bstr_t& tag)
{
    // GetViewData passes the looked-up method on unchecked, so this throw makes its whole answer
    // empty. GetViewDataForControls tests for null before it calls.
    if (method == nullptr)
        throw std::runtime_error("The method layer does not give the method");
    CComPtr<IXMLDOMElement> button = layout_xml::Append(viewData, L"ControlData");
    // All four attributes are created empty first, which fixes their order and keeps them present.
    // The name stays empty, and so does the tooltip of a method without help.
    for (const wchar_t* name : {L"tag", L"label", L"name", L"tooltip"})
        SetAttribute(button, name, L"");
    SetAttribute(button, L"tag", tag);
    const _bstr_t help = method->GetHelp();
    if (help.length() > 0)
        SetAttribute(button, L"tooltip", GetLanguageText(help));
    SetAttribute(button, L"label", GetLanguageText(method->GetLabel()));
    SetAttribute(button, L"onlineMethod", _bstr_t(L"1"));
    SetAttribute(button, L"enabled", CConversions::to_string(method->IsEnabled()));
}

bool CViewBuilder::PreEditActionOf(LONG parameterId) const
{
    // The data set is used unchecked here: callers first make sure that it exists and has the
    // parameter. A parameter that is no primitive one counts as having no pre-edit action.
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(m_pDataSet->GetParameter(parameterId));
    return primitive != nullptr && primitive->GetPreEditAction() != 0;
}

const std::vector<CViewBuilder::ListedControl>& CViewBuilder::ReadControlList(const _bstr_t& controlList)
{
    const std::wstring text = controlList.wstr();
    // The optional tells "nothing read yet" apart from an empty list text, which would otherwise
    // match at once.
    if (m_listText && *m_listText == text)
        return m_listedControls;
    // The old list is dropped before loading. If loading or reading throws, no text is kept that
    // could match a list it does not belong to.
    m_listText.reset();
    m_listedControls.clear();
    CComPtr<IXMLDOMDocument2> document = Load(controlList, true);
    CComPtr<IXMLDOMNodeList> controls;
    Check(document->selectNodes(_bstr_t(L"/ListOfControls/Control"), &controls));
    std::vector<ListedControl> listed;
    ForEachNode(controls, [&](IXMLDOMNode* control) {
        listed.push_back({AttributeOf(control, L"tag"), AttributeOf(control, L"showInstanceDatasetIcon")});
    });
    // The text is stored only after the list is complete. The returned reference holds until a
    // different text is read, so a caller must not trigger another read while looping over it.
    m_listedControls = std::move(listed);
    m_listText = text;
    ++m_controlListsRead;
    return m_listedControls;
}

bool CViewBuilder::HasPreEditAction(const _bstr_t& controlList)
{
    // The controls as GetViewDataForControls reads them; a list it refuses has no flag there either.
    CBaseException error;
    // The error is declared outside the try block because the macro that closes the block fills
    // it, and the logging after the block still needs it.
    try {
        bool preEditAction = false;
        for (const ListedControl& control : ReadControlList(controlList)) {
            // Every control is read as there: an instance flag or a tag that is no id fails the list.
            static_cast<void>(CConversions::to_bool(control.showInstance));
            if (control.tag.length() == 0 || IsMethod(control.tag))
                continue;
            const LONG parameterId = ParameterIdOfTag(control.tag);
            // Once an action is found the lookup is skipped, but the loop goes on. With an action
            // on the first control and an unreadable tag on the second, the result is still false.
            if (!preEditAction && m_pDataSet != nullptr && m_pDataSet->HasParameter(parameterId))
                preEditAction = PreEditActionOf(parameterId);
        }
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
        CComPtr<IXMLDOMDocument2> answer;
        CComPtr<IXMLDOMElement> viewData = NewViewData(answer);
        CComPtr<IXMLDOMDocument2> document = Load(layout, false);
        // View id 1005010 gives the condition [@viewId='1005010']. If nothing matches, the answer
        // is a ViewData element without controls, and no failure is logged.
        const std::wstring query = L"//UILayoutDescription/ApplicationArea/GenericView[@viewId='" +
                                   std::to_wstring(static_cast<long>(viewId)) + L"']";
        CComPtr<IXMLDOMNode> view;
        Check(document->selectSingleNode(_bstr_t(query.c_str()), &view));
        if (view) {
            // Each element that carries a tag is one control, in document order.
            CComPtr<IXMLDOMNodeList> controls;
            // The leading dot keeps the search below the found view, at any depth; the view
            // element itself is not included.
            Check(view->selectNodes(_bstr_t(L".//*[@tag]"), &controls));
            ForEachNode(controls, [&](IXMLDOMNode* control) {
                const _bstr_t tag = AttributeOf(control, L"tag");
                // A return inside this lambda only ends the current control; the loop continues
                // with the next one.
                if (tag.length() == 0)
                    return;
                if (IsMethod(tag)) {
                    AppendMethodButton(viewData, m_pOperations->GetMethodByName(tag), tag);
                    return;
                }
                const _bstr_t enabledText = AttributeOf(control, L"enabled");
                // A control without an enabled attribute counts as enabled; only a written value
                // is converted.
                const bool enabled = enabledText.length() == 0 || CConversions::to_bool(enabledText);
                // The tag is converted before the data set is looked at, so a tag that is no
                // number fails the request even when there is no data set.
                const LONG parameterId = ParameterIdOfTag(tag);
                if (m_pDataSet == nullptr || m_pBuilder == nullptr || !m_pDataSet->HasParameter(parameterId))
                    return;
                m_pBuilder->AppendParameterDescription(viewData, viewId, parameterId, enabled);
            });
        }
        return Translated(answer);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CViewBuilder::GetViewData", error)
    LogFailure(error);
    return _bstr_t(EMPTY_VIEW_DATA);
}

_bstr_t CViewBuilder::GetViewDataForControls(LONG viewId, const _bstr_t& controlList)
{
    CBaseException error;
    try {
        CComPtr<IXMLDOMDocument2> answer;
        CComPtr<IXMLDOMElement> viewData = NewViewData(answer);
        // The flag is written as 0 first, so it is there for an empty list too; a found action
        // overwrites it after the loop.
        SetAttribute(viewData, L"preEditActionFlag", _bstr_t(L"0"));
        bool preEditAction = false;
        for (const ListedControl& control : ReadControlList(controlList)) {
            const _bstr_t& tag = control.tag;
            // The instance flag is converted before the tag is tested, so a bad flag fails the
            // list even on a control without a tag. HasPreEditAction keeps the same order.
            const bool showInstance = CConversions::to_bool(control.showInstance);
            if (tag.length() == 0)
                continue;
            if (IsMethod(tag)) {
                // A method the layer does not give skips its button only.
                IMethod* method = nullptr;
                try {
                    method = m_pOperations->GetMethodByName(tag);
                } catch (...) {
                    method = nullptr;
                }
                if (method != nullptr)
                    AppendMethodButton(viewData, method, tag);
                continue;
            }
            const LONG parameterId = ParameterIdOfTag(tag);
            // Presence and pre-edit action are taken from the current data set, even for a control
            // that the offline builder then describes.
            if (m_pDataSet == nullptr || !m_pDataSet->HasParameter(parameterId))
                continue;
            if (!preEditAction)
                preEditAction = PreEditActionOf(parameterId);
            // A control that shows the instance value is described from the offline data set.
            IParameterDescriptionBuilder* builder = showInstance ? m_pOfflineBuilder : m_pBuilder;
            if (builder == nullptr)
                throw std::logic_error("No parameter description builder for the control");
            builder->AppendParameterDescription(viewData, viewId, parameterId, true);
        }
        if (preEditAction)
            SetAttribute(viewData, L"preEditActionFlag", _bstr_t(L"1"));
        return Translated(answer);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CViewBuilder::GetViewDataForControls", error)
    LogFailure(error);
    return _bstr_t(EMPTY_VIEW_DATA);
}
