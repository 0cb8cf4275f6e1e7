// The device model's UI service: the single entry through which the user-interface controls get
// layout descriptions, view data and parameter descriptions, store edited values and run the edit
// actions of parameters. The base serves everything that does not depend on where the layouts
// come from; every query answers XML text and never lets a failure out as an exception.
#pragma once

#include "dtmframework/foundation/CriticalSection.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>

class CBrandingManager;
class CDTMBase;
class CUserInfo;
class ICommonServices;
class ICommunication;
class IDTMNotification;
class IDocumentationService;
class IOperations;
class IParameterDescriptionBuilder;
class IParameters;
class IReservedService;
class IViewBuilder;
class IVirtualMemory;

// Requests name a data set by its id (1 offline, 2 online), not by the control's UI kind.
class IUIService {
public:
    virtual ~IUIService() = default;
    // ViewData of the controls of a ListOfControls text.
    virtual _bstr_t GetViewDataForControls(LONG dataSetId, LONG viewId, const _bstr_t& controlList) = 0;
    // The preEditActionFlag of that ViewData, with no ControlData built.
    virtual bool HasPreEditAction(LONG dataSetId, const _bstr_t& controlList) = 0;
    // ViewData of one view of the control's layout.
    virtual _bstr_t GetViewData(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG viewId) = 0;
    // The whole UILayoutDescription of one control.
    virtual _bstr_t GetLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId) = 0;
    // A UILayoutDescription that holds one view.
    virtual _bstr_t GetMenuLayoutDescription(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId,
                                             LONG viewId) = 0;
    // ControlData of the parameter and, through controlKind, the kind of control that shows it.
    virtual _bstr_t GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId, LONG* controlKind) = 0;
    virtual _bstr_t GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId) = 0;
    // Stores the value from its engineering text; the empty text on success, else the error text.
    virtual _bstr_t SetEngineeringValue(LONG dataSetId, LONG parameterId, const _bstr_t& value) = 0;
    // Replaces the ControlData builder (see CUIServiceBase).
    virtual void SetParameterDescriptionBuilder(IParameterDescriptionBuilder* builder) = 0;
    // The pre-edit actions of the parameters shown in one view of a layout, or in a ListOfControls.
    virtual void ExecutePreEditActions(LONG dataSetId, const _bstr_t& layout, LONG viewId) = 0;
    virtual void ExecutePreEditActions(LONG dataSetId, const _bstr_t& controlList) = 0;
    virtual void ExecutePostEditAction(LONG dataSetId, LONG parameterId) = 0;
    // The DTM's branding data, from which the layouts take the device's pictures; not owned.
    virtual void SetBrandingManager(CBrandingManager* branding) = 0;
    // Age (seconds) up to which values read from the device count as current; -1 lifts the limit.
    virtual void SetValueAgeLimit(LONG seconds) = 0;
};

// The collaborators every UI service is built on; all borrowed.
struct UIServiceCollaborators {
    CDTMBase* dtmBase = nullptr;
    IReservedService* reservedService = nullptr;
    IParameters* parameters = nullptr;
    ICommunication* communication = nullptr;
    ICommonServices* commonServices = nullptr;
    IDocumentationService* documentationService = nullptr;
    IOperations* operations = nullptr;
    // The DTM's events to the frame (the DTM base of the device model's bundle).
    IDTMNotification* frameEvents = nullptr;
};

// Requests of the controls arrive on the frame's thread, those of device methods and edit sessions
// on the DTM core's worker: the builders the service shares are re-pointed to the data set of each
// request, so the requests that use them are serialised by the service's request lock. It is taken
// before the parameter administration's lock and is never waited for while that lock is held. The
// edit actions run device methods, which may wait for the user, and take no request lock.
class CUIServiceBase : public IUIService {
public:
    static constexpr DWORD kDefaultValueAgeLimit = 10;

    // With parameters, the ControlData builder over the active data set, the offline one over data
    // set 1 and the view builder over both; without, no builder and every query is answered empty.
    // Nothing is owned but the builders.
    CUIServiceBase(IParameters* parameters, ICommunication* communication, ICommonServices* commonServices,
                   IDocumentationService* documentationService, CDTMBase* dtm, IOperations* operations);
    CUIServiceBase(const CUIServiceBase&) = delete;
    CUIServiceBase& operator=(const CUIServiceBase&) = delete;
    ~CUIServiceBase() override;

    _bstr_t GetViewDataForControls(LONG dataSetId, LONG viewId, const _bstr_t& controlList) override;
    bool HasPreEditAction(LONG dataSetId, const _bstr_t& controlList) override;
    // The view of the service's own GetMenuLayoutDescription.
    _bstr_t GetViewData(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG viewId) override;
    _bstr_t GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId, LONG* controlKind) override;
    _bstr_t GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId) override;
    // Stores the value under the parameter administration's lock; the answer is the empty text,
    // the parameter's own error text, or a UISERVICE_ text.
    _bstr_t SetEngineeringValue(LONG dataSetId, LONG parameterId, const _bstr_t& value) override;
    // The current builder is deleted first. A new one is kept (and owned) only when a view builder
    // exists to hand it to; otherwise the service stays without one and the caller keeps it.
    void SetParameterDescriptionBuilder(IParameterDescriptionBuilder* builder) override;
    void ExecutePreEditActions(LONG dataSetId, const _bstr_t& layout, LONG viewId) override;
    void ExecutePreEditActions(LONG dataSetId, const _bstr_t& controlList) override;
    void ExecutePostEditAction(LONG dataSetId, LONG parameterId) override;
    void SetBrandingManager(CBrandingManager* branding) override;
    // Only the ControlData builder takes the limit; the offline one keeps its 10 seconds.
    void SetValueAgeLimit(LONG seconds) override;

    CBrandingManager* GetBrandingManager() const;
    // The ControlData builder's limit; 0 without builder.
    DWORD GetValueAgeLimit() const;
    IParameterDescriptionBuilder* GetParameterDescriptionBuilder() const
    {
        return m_pParameterDescriptionBuilder.get();
    }
    IParameterDescriptionBuilder* GetOfflineParameterDescriptionBuilder() const
    {
        return m_pOfflineParameterDescriptionBuilder.get();
    }
    IViewBuilder* GetViewBuilder() const { return m_pViewBuilder.get(); }

protected:
    // The lock that serialises the requests which use the shared builders (re-entrant).
    CRITICAL_SECTION* RequestLock() const { return m_requestLock.Get(); }
    // The parameter set's lock, under which the worker writes the data sets: the requests that read
    // or write values take it after the request lock and hold it only while they build their answer.
    CRITICAL_SECTION* DataSetLock() const;
    // An error record (level 0, error) through the common services' logger, when there is one.
    void LogError(const _bstr_t& message, const _bstr_t& details = _bstr_t(L"")) const;
    // The answer of a layout request that cannot be served: logged with the ProgID as details.
    _bstr_t EmptyLayout(const wchar_t* message, const _bstr_t& progId) const;
    // Deletes the three builders: every later query is answered empty.
    void RemoveBuilders();
    IParameters* GetParameters() const { return m_pParameters; }
    ICommunication* GetCommunication() const { return m_pCommunication; }
    ICommonServices* GetCommonServices() const { return m_pCommonServices; }
    IDocumentationService* GetDocumentationService() const { return m_pDocumentationService; }
    CDTMBase* GetDtm() const { return m_pDtm; }
    IOperations* GetOperations() const { return m_pOperations; }

private:
    // The pre-edit action of the parameter named by a tag text; failures reach the caller.
    void ExecutePreEditActionOfTag(LONG dataSetId, const _bstr_t& tag);
    // The data set of the id; throws the administration's failure for an unknown id.
    IVirtualMemory* DataSet(LONG dataSetId) const;

    IParameters* m_pParameters;
    std::unique_ptr<IViewBuilder> m_pViewBuilder;
    std::unique_ptr<IParameterDescriptionBuilder> m_pParameterDescriptionBuilder;
    std::unique_ptr<IParameterDescriptionBuilder> m_pOfflineParameterDescriptionBuilder;
    ICommunication* m_pCommunication;
    ICommonServices* m_pCommonServices;
    IDocumentationService* m_pDocumentationService;
    CDTMBase* m_pDtm;
    IOperations* m_pOperations;
    CBrandingManager* m_pBrandingManager = nullptr;
    mutable Threading::CCriticalSection m_requestLock;
};
