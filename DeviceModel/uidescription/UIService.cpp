/*
 * Serves layout descriptions from one layout file, which the constructor reads once into a layout
 * builder. A failed load is caught there and turned into a degraded service, so construction
 * itself still succeeds. Later layout requests share that builder and point it to the requested
 * data set under the request lock. View data and parameter queries run through the base class.
 */
#include "DeviceModel/uidescription/UIService.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/uidescription/LayoutBuilder.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

constexpr const wchar_t* kLoadFailure = L"Error Loading UI Description! DTM's User Interfaces won't work!";

} // namespace

CUIService::CUIService(const UIServiceCollaborators& collaborators, const _bstr_t& layoutPath)
    : CUIServiceBase(collaborators.parameters, collaborators.communication, collaborators.commonServices,
                     collaborators.documentationService, collaborators.dtmBase, collaborators.operations),
      m_collaborators(collaborators), m_layoutPath(layoutPath)
{
    _bstr_t reason;
    // Cleared only by the last step of the try block, so a throw anywhere before it leads to the
    // failure path below.
    bool failed = true;
    try {
        auto builder = std::make_unique<CLayoutBuilder>();
        builder->LoadLayoutFile(m_layoutPath);
        // Stored only after the file has loaded; until then the local pointer owns the builder and
        // destroys it on a throw.
        m_pLayoutBuilder = std::move(builder);
        failed = false;
    } catch (const CBaseException& error) {
        reason = error.GetErrorText() + _bstr_t(L": ") + error.GetMessage();
    } catch (const std::exception& error) {
        reason = _bstr_t(error.what());
    } catch (...) {
        reason = L"Unknown error in UI Service Constructor";
    }
    if (!failed)
        return;
    LogError(kLoadFailure, reason + _bstr_t(L" (") + m_layoutPath + _bstr_t(L")"));
    if (m_collaborators.frameEvents) {
        try {
            m_collaborators.frameEvents->SignalError(_bstr_t(kLoadFailure));
        } catch (...) {
            // The frame's error message is best effort; the service is degraded either way.
        }
    }
    // The base constructor may already have made its builders; without them the base's queries
    // take their empty answers.
    RemoveBuilders();
    m_pLayoutBuilder.reset();
}

CUIService::~CUIService() = default;

_bstr_t CUIService::GetLayoutDescription(CUserInfo*, const _bstr_t& progId, LONG dataSetId)
{
    CAutoLock lock(RequestLock());
    if (!m_pLayoutBuilder)
        return EmptyLayout(L"Error in CUIService::GetLayoutDescription - there is no layout builder available", progId);
    IParameters* parameters = GetParameters();
    // Set anew for each request, since the builder still points to the data set of the previous
    // one.
    m_pLayoutBuilder->SetDataSet(parameters ? parameters->GetDataSet(dataSetId) : nullptr);
    return m_pLayoutBuilder->GetLayoutDescription(progId);
}

_bstr_t CUIService::GetMenuLayoutDescription(CUserInfo*, const _bstr_t&, LONG, LONG)
{
    return _bstr_t(L"<UILayoutDescription />");
}
