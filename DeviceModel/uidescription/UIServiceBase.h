// The device model's UI service: the single entry through which the user-interface controls get
// layout descriptions, view data and parameter descriptions, store edited values and run the edit
// actions of parameters. The base serves everything that does not depend on where the layouts
// come from; every query answers XML text and never lets a failure out as an exception.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>

class CBrandingManager;
class CDTMBase;
class CUserInfo;
class ICommonServices;
class ICommunication;
class IDocumentationService;
class IOperations;
class IParameterDescriptionBuilder;
class IParameters;
class IViewBuilder;

// Requests name a data set by its id (1 offline, 2 online), not by the control's UI kind.
class IUIService {
public:
    virtual ~IUIService() = default;
    // ViewData of the controls of a ListOfControls text.
    virtual _bstr_t GetViewDataForControls(LONG dataSetId, LONG viewId, const _bstr_t& controlList) = 0;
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

class CUIServiceBase : public IUIService {
public:
    static constexpr DWORD kDefaultValueAgeLimit = 10;

    // With parameters, the ControlData builder over the active data set and the offline one over
    // data set 1; without, no builder and every query is answered empty. Nothing is owned but
    // the builders.
    CUIServiceBase(IParameters* parameters, ICommunication* communication, ICommonServices* commonServices,
                   IDocumentationService* documentationService, CDTMBase* dtm, IOperations* operations);
    CUIServiceBase(const CUIServiceBase&) = delete;
    CUIServiceBase& operator=(const CUIServiceBase&) = delete;
    ~CUIServiceBase() override;

    _bstr_t GetViewDataForControls(LONG dataSetId, LONG viewId, const _bstr_t& controlList) override;
    _bstr_t GetViewData(CUserInfo* userInfo, const _bstr_t& progId, LONG dataSetId, LONG viewId) override;
    _bstr_t GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId, LONG* controlKind) override;
    _bstr_t GetParameterDescription(LONG dataSetId, LONG viewId, LONG parameterId) override;
    _bstr_t SetEngineeringValue(LONG dataSetId, LONG parameterId, const _bstr_t& value) override;
    // The current builder is deleted first. A new one is kept (and owned) only when a view builder
    // exists to hand it to; otherwise the service stays without one and the caller keeps it.
    void SetParameterDescriptionBuilder(IParameterDescriptionBuilder* builder) override;
    void ExecutePreEditActions(LONG dataSetId, const _bstr_t& layout, LONG viewId) override;
    void ExecutePreEditActions(LONG dataSetId, const _bstr_t& controlList) override;
    void ExecutePostEditAction(LONG dataSetId, LONG parameterId) override;
    void SetBrandingManager(CBrandingManager* branding) override { m_pBrandingManager = branding; }
    // Only the ControlData builder takes the limit; the offline one keeps its 10 seconds.
    void SetValueAgeLimit(LONG seconds) override;

    CBrandingManager* GetBrandingManager() const { return m_pBrandingManager; }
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
    IViewBuilder* GetViewBuilder() const { return m_pViewBuilder; }

protected:
    // An error record (level 0, error) through the common services' logger, when there is one.
    void LogError(const _bstr_t& message, const _bstr_t& details = _bstr_t(L"")) const;
    // The answer of a layout request that cannot be served: logged with the ProgID as details.
    _bstr_t EmptyLayout(const wchar_t* message, const _bstr_t& progId) const;
    IParameters* GetParameters() const { return m_pParameters; }
    ICommunication* GetCommunication() const { return m_pCommunication; }
    ICommonServices* GetCommonServices() const { return m_pCommonServices; }
    IDocumentationService* GetDocumentationService() const { return m_pDocumentationService; }
    CDTMBase* GetDtm() const { return m_pDtm; }
    IOperations* GetOperations() const { return m_pOperations; }

private:
    // The pre-edit action of the parameter named by a tag text; failures reach the caller.
    void ExecutePreEditActionOfTag(LONG dataSetId, const _bstr_t& tag);

    IParameters* m_pParameters;
    // The view builder does not exist in this version: the field stays null and the view-data
    // operations answer their empty element.
    IViewBuilder* m_pViewBuilder = nullptr;
    std::unique_ptr<IParameterDescriptionBuilder> m_pParameterDescriptionBuilder;
    std::unique_ptr<IParameterDescriptionBuilder> m_pOfflineParameterDescriptionBuilder;
    ICommunication* m_pCommunication;
    ICommonServices* m_pCommonServices;
    IDocumentationService* m_pDocumentationService;
    CDTMBase* m_pDtm;
    IOperations* m_pOperations;
    CBrandingManager* m_pBrandingManager = nullptr;
};
