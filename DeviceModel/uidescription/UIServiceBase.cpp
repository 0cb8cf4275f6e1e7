/*
 * Answers the controls' requests by pointing shared builders to the requested data set and letting
 * them produce the XML. A query takes the request lock, then the data set lock, checks that its
 * builder exists, sets the data set and builds the answer while both locks are held. The view
 * builder works with the same parameter description builders that this class owns, so they are
 * created, replaced and dropped together. Storing a value goes to the parameter directly and turns
 * failures into texts. The edit actions also bypass the builders, and take neither lock here.
 */
#include "DeviceModel/uidescription/UIServiceBase.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "DeviceModel/uidescription/ViewBuilder.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <stdexcept>
#include <string>

namespace {

constexpr const wchar_t* kEmptyViewData = L"<ViewData />";
constexpr const wchar_t* kEmptyControlData = L"<ControlData />";
constexpr const wchar_t* kNoViewBuilder = L"Error in CUIServiceBase::GetViewData - there is no view builder available";
constexpr const wchar_t* kNoBuilder =
    L"Error in CUIServiceBase::GetParameterDescription - there is no parameter description builder available";

using dom_calls::ForEachNode;

// The record of a failure that ends a pre-edit run: the process-wide logger, level 1.
void LogPreEditFailure(const _bstr_t& location)
{
    // Takes the failure from the exception being handled, so this function may be called only from
    // within a catch block.
    const CBaseException error = CaptureCurrentException(location);
    GetLogger().Log(LOG_LEVEL_ERROR, _bstr_t(L""), location, _bstr_t(L"Error in ExecutePreEditActions()"),
                    error.GetMessage());
}

} // namespace

CUIServiceBase::CUIServiceBase(IParameters* parameters, ICommunication* communication, ICommonServices* commonServices,
                               IDocumentationService* documentationService, CDTMBase* dtm, IOperations* operations)
    : m_pParameters(parameters), m_pCommunication(communication), m_pCommonServices(commonServices),
      m_pDocumentationService(documentationService), m_pDtm(dtm), m_pOperations(operations)
{
    // The builder pointers then stay null, which is the state the queries test for before they
    // touch a data set.
    if (!m_pParameters)
        return;
    IVirtualMemory* active = m_pParameters->GetActiveDataSet();
    m_pParameterDescriptionBuilder = std::make_unique<CParameterDescriptionBuilder>(active);
    m_pParameterDescriptionBuilder->SetValueAgeLimit(kDefaultValueAgeLimit);
    m_pOfflineParameterDescriptionBuilder =
        std::make_unique<CParameterDescriptionBuilder>(m_pParameters->GetDataSet(1));
    m_pOfflineParameterDescriptionBuilder->SetValueAgeLimit(kDefaultValueAgeLimit);
    // Created last because it receives plain pointers to the two builders above. They stay owned
    // here, so the view builder has to be told when one is replaced.
    m_pViewBuilder = std::make_unique<CViewBuilder>(m_pParameterDescriptionBuilder.get(), active, m_pOperations,
                                                    m_pOfflineParameterDescriptionBuilder.get());
}

CUIServiceBase::~CUIServiceBase()
{
    // The lock is a member and still exists while the destructor body runs, so RemoveBuilders can
    // take it here.
    RemoveBuilders();
}

void CUIServiceBase::RemoveBuilders()
{
    CAutoLock lock(RequestLock());
    m_pParameterDescriptionBuilder.reset();
    m_pOfflineParameterDescriptionBuilder.reset();
    m_pViewBuilder.reset();
}

CRITICAL_SECTION* CUIServiceBase::DataSetLock() const
{
    return m_pParameters ? m_pParameters->GetLock() : nullptr;
}

void CUIServiceBase::LogError(const _bstr_t& message, const _bstr_t& details) const
{
    IDeviceModelLogger* logger = m_pCommonServices ? m_pCommonServices->GetLogger() : nullptr;
    if (logger)
        logger->Log(DeviceModelLogError, message, details);
}

_bstr_t CUIServiceBase::EmptyLayout(const wchar_t* message, const _bstr_t& progId) const
{
    LogError(message, progId);
    return _bstr_t(L"<UILayoutDescription />");
}

IVirtualMemory* CUIServiceBase::DataSet(LONG dataSetId) const
{
    // Builders exist only when there are parameters, so a query that has passed its builder check
    // does not end here. The edit paths have no such check and rely on this throw;
    // SetEngineeringValue, for example, answers it with UISERVICE_UNKNOWN_ERROR.
    if (!m_pParameters)
        throw std::logic_error("The UI service has no parameters");
    return m_pParameters->GetDataSet(dataSetId);
}

_bstr_t CUIServiceBase::GetViewDataForControls(LONG dataSetId, LONG viewId, const _bstr_t& controlList)
{
    CAutoLock lock(RequestLock());
    // Second in the fixed order. Taking it before the request lock could deadlock with a thread
    // that holds the request lock and waits for this one.
    CAutoLock dataSets(DataSetLock());
    if (!m_pViewBuilder) {
        LogError(kNoViewBuilder);
        return _bstr_t(kEmptyViewData);
    }
    m_pViewBuilder->SetDataSet(DataSet(dataSetId));
    return m_pViewBuilder->GetViewDataForControls(viewId, controlList);
}

bool CUIServiceBase::HasPreEditAction(LONG dataSetId, const _bstr_t& controlList)
{
    CAutoLock lock(RequestLock());
    CAutoLock dataSets(DataSetLock());
    if (!m_pViewBuilder) {
        LogError(kNoViewBuilder);
        return false;
    }
    // The view builder remembers the data set of the last request, whichever it was, so it is set
    // before each use.
    m_pViewBuilder->SetDataSet(DataSet(dataSetId));
    return m_pViewBuilder->HasPreEditAction(controlList);
}

_bstr_t CUIServiceBase::GetViewData(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG viewId)
{
    CAutoLock lock(RequestLock());
    CAutoLock dataSets(DataSetLock());
    if (!m_pViewBuilder) {
        LogError(kNoViewBuilder);
        return _bstr_t(kEmptyViewData);
    }
    // A virtual call: the derived service decides the layout. It runs with both locks held, so an
    // override may take the re-entrant request lock again without blocking itself.
    const _bstr_t layout = GetMenuLayoutDescription(userInfo, progId, dataSetId, viewId);
    m_pViewBuilder->SetDataSet(DataSet(dataSetId));
    return m_pViewBuilder->GetViewData(layout, viewId);
}

_bstr_t CUIServiceBase::GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId, LONG* controlKind)
{
    if (!controlKind) {
        LogError(L"Error in CUIServiceBase::GetParameterDescription - the pointer for ParameterType is NULL");
        return _bstr_t(kEmptyControlData);
    }
    CAutoLock lock(RequestLock());
    CAutoLock dataSets(DataSetLock());
    if (!m_pParameterDescriptionBuilder) {
        LogError(kNoBuilder);
        *controlKind = CONTROL_KIND_NOT_PRIMITIVE;
        return _bstr_t(kEmptyControlData);
    }
    // A builder installed from outside may implement only the plain interface. It cannot report a
    // control kind and is refused here, while the overload without a kind still uses it.
    auto* custom = dynamic_cast<ICustomParameterDescriptionBuilder*>(m_pParameterDescriptionBuilder.get());
    if (!custom) {
        LogError(L"Error in CUIServiceBase::GetParameterDescription - there is no custom parameter description "
                 L"builder available");
        *controlKind = CONTROL_KIND_NOT_PRIMITIVE;
        return _bstr_t(kEmptyControlData);
    }
    custom->SetDataSet(DataSet(dataSetId));
    // The builder fills a local of the enumeration type, and the caller's LONG is written only
    // after the call returns. If the builder throws, the caller's value is unchanged.
    ControlKind kind = CONTROL_KIND_UNKNOWN;
    const _bstr_t description = custom->GetParameterDescriptionAndKind(viewId, parameterId, kind);
    *controlKind = kind;
    return description;
}

_bstr_t CUIServiceBase::GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId)
{
    CAutoLock lock(RequestLock());
    CAutoLock dataSets(DataSetLock());
    if (!m_pParameterDescriptionBuilder) {
        LogError(kNoBuilder);
        return _bstr_t(kEmptyControlData);
    }
    m_pParameterDescriptionBuilder->SetDataSet(DataSet(dataSetId));
    return m_pParameterDescriptionBuilder->GetParameterDescription(viewId, parameterId, true);
}

_bstr_t CUIServiceBase::SetEngineeringValue(LONG dataSetId, LONG parameterId, const _bstr_t& value)
{
    // The request lock first, then the administration's: the order every request keeps.
    CAutoLock requestLock(RequestLock());
    CAutoLock lock(DataSetLock());
    _bstr_t answer(L"");
    _bstr_t message(L"");
    try {
        // Looked up inside the try block, so that an unknown data set id also becomes an error
        // text instead of an exception.
        CParameterBase* parameter = DataSet(dataSetId)->GetParameter(parameterId);
        if (!parameter) {
            answer = GetLanguageText(L"UISERVICE_NONEXISTENT_PARAM");
            // Logs the id itself and returns at once, so the general record at the end of the
            // method is not added.
            LogError(answer, _bstr_t((L"ParameterID: " + std::to_wstring(parameterId)).c_str()));
            return answer;
        }
        // The value wrappers address their data set's current buffer at every access, so the
        // value lands in the buffer that is current now (working copy or main buffer).
        if (!parameter->SetFromEngineeringValue(value, message))
            answer = message.length() ? message : GetLanguageText(L"UISERVICE_UNKNOWN_FAIL");
        return answer;
    } catch (const std::invalid_argument& rejection) {
        // A text the parameter's type refuses by throwing: the parameter's own reason.
        const _bstr_t reason(rejection.what());
        // The most specific text wins: what the parameter wrote before it threw, then the text of
        // the exception, then the general failure text.
        answer = message.length() ? message : reason.length() ? reason : GetLanguageText(L"UISERVICE_UNKNOWN_FAIL");
    } catch (...) {
        answer = GetLanguageText(L"UISERVICE_UNKNOWN_ERROR");
    }
    // Only the two handlers lead here. A value the parameter refuses by returning false is
    // answered with its text but leaves no log record.
    LogError(L"Error in CUIServiceBase::SetEngineeringValue - the value was not set", answer);
    return answer;
}

void CUIServiceBase::SetParameterDescriptionBuilder(IParameterDescriptionBuilder* builder)
{
    CAutoLock lock(RequestLock());
    // The view builder lets go of the old builder before the next step deletes it; otherwise it
    // would keep a dangling pointer.
    if (m_pViewBuilder)
        m_pViewBuilder->SetParameterDescriptionBuilder(nullptr);
    m_pParameterDescriptionBuilder.reset();
    // The view builder shares the ControlData builder; without one nothing would hand it on.
    if (builder && m_pViewBuilder) {
        // Ownership passes to the service here. When the condition fails, the pointer is not
        // stored and remains the caller's to delete.
        m_pParameterDescriptionBuilder.reset(builder);
        m_pViewBuilder->SetParameterDescriptionBuilder(builder);
    }
}

void CUIServiceBase::ExecutePreEditActionOfTag(LONG dataSetId, const _bstr_t& tag)
{
    // A tag is written unsigned (-254 as 4294967042); a signed text is no tag.
    const LONG parameterId = static_cast<LONG>(CConversions::to_ulong(tag.GetBSTR()));
    CParameterBase* parameter = DataSet(dataSetId)->GetParameter(parameterId);
    // The cast gives null both for an unknown parameter and for one that is not primitive, so
    // either is passed over without an error.
    if (auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter))
        primitive->ExecutePreEditAction();
}

void CUIServiceBase::ExecutePreEditActions(LONG dataSetId, const _bstr_t& layout, LONG viewId)
{
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(layout, false, &g_NullNamespaceManager);
        const std::wstring query =
            L"//UILayoutDescription/ApplicationArea/GenericView[@viewId='" + std::to_wstring(viewId) + L"']";
        CComPtr<IXMLDOMNode> view;
        // A view that the layout does not contain is no failure: selectSingleNode answers S_FALSE,
        // and the run ends without a log record. For view 3 the query ends in
        // GenericView[@viewId='3'].
        if (document->selectSingleNode(_bstr_t(query.c_str()), &view) != S_OK || !view)
            return;
        CComPtr<IXMLDOMNodeList> tags;
        // The leading dot keeps the search below the selected view. Without it the path would
        // start at the document root and run the actions of the other views too. A tag that occurs
        // twice in the view runs its action twice.
        view->selectNodes(_bstr_t(L".//@tag"), &tags);
        ForEachNode(tags, [&](IXMLDOMNode* tag) {
            try {
                _bstr_t text;
                tag->get_text(text.GetAddress());
                ExecutePreEditActionOfTag(dataSetId, text);
            } catch (...) {
                // One unusable tag skips its control only.
            }
        });
    } catch (...) {
        // Reached by failures outside the single tags, such as a layout text that does not load;
        // nothing is passed on to the caller.
        LogPreEditFailure(FRAMEWORK_LOCATION(L"CUIServiceBase::ExecutePreEditActions"));
    }
}

void CUIServiceBase::ExecutePreEditActions(LONG dataSetId, const _bstr_t& controlList)
{
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(controlList, true, &g_NullNamespaceManager);
        CComPtr<IXMLDOMNodeList> controls;
        // Matches only Control elements directly below a ListOfControls root; with another root
        // the list is empty and no action runs.
        document->selectNodes(_bstr_t(L"/ListOfControls/Control"), &controls);
        ForEachNode(controls, [&](IXMLDOMNode* control) {
            try {
                // A control without a tag, or with one that names no parameter, is skipped.
                const _bstr_t tag = CXMLUtilities::GetAttributeValue(control, _bstr_t(L""), _bstr_t(L"tag"), true);
                // Uses the same conversion as the tags of a layout, so both kinds of list name
                // parameters in the same way.
                ExecutePreEditActionOfTag(dataSetId, tag);
            } catch (...) {
                // An unusable control skips itself only.
            }
        });
    } catch (...) {
        LogPreEditFailure(FRAMEWORK_LOCATION(L"CUIServiceBase::ExecutePreEditActions"));
    }
}

void CUIServiceBase::ExecutePostEditAction(LONG dataSetId, LONG parameterId)
{
    CParameterBase* parameter = DataSet(dataSetId)->GetParameter(parameterId);
    if (auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter))
        primitive->ExecutePostEditAction();
}

void CUIServiceBase::SetBrandingManager(CBrandingManager* branding)
{
    // The lock guards the pointer only, so the manager must outlive its use by this service.
    CAutoLock lock(RequestLock());
    m_pBrandingManager = branding;
}

CBrandingManager* CUIServiceBase::GetBrandingManager() const
{
    CAutoLock lock(RequestLock());
    return m_pBrandingManager;
}

void CUIServiceBase::SetValueAgeLimit(LONG seconds)
{
    CAutoLock lock(RequestLock());
    // The limit is stored in the builder alone: without one the call has no effect, and a builder
    // installed later starts with its own limit. The cast turns -1 into 4294967295 seconds, the
    // largest DWORD, which in practice no value's age exceeds.
    if (m_pParameterDescriptionBuilder)
        m_pParameterDescriptionBuilder->SetValueAgeLimit(static_cast<DWORD>(seconds));
}

DWORD CUIServiceBase::GetValueAgeLimit() const
{
    CAutoLock lock(RequestLock());
    // The plain interface has no getter for the limit, so an installed builder of an unrelated
    // class also gives 0, whatever limit it was set to.
    auto* builder = dynamic_cast<CParameterDescriptionBuilder*>(m_pParameterDescriptionBuilder.get());
    return builder ? builder->GetValueAgeLimit() : 0;
}
