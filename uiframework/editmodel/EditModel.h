// The edit model of the online, observe, simulation and diagnosis controls: one class for all
// four, set apart by each control's feature table. It turns the controls' events into calls of the
// DTM's parameter access, follows the DTM's notifications, handles commands, views, dialogs and
// closing, keeps the current view refreshed on its timers and reloads the layout while keeping the
// user's view. Its members are defined by concern: EditModel.cpp (life cycle), EditModelValueEntry.cpp,
// EditModelNotifications.cpp, EditModelActions.cpp (actions, views and closing),
// EditModelRefreshReload.cpp, EditModelViewData.cpp (view data and cyclic reading),
// EditModelSessionOps.cpp (edit-session operations, toolbar and status) and
// EditModelIdentification.cpp.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/editmodel/ConsistencyUploaderProxy.h"
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/editmodel/EditModelFeatures.h"
#include "uiframework/editmodel/MethodProxy.h"
#include "uiframework/editmodel/ParameterDescriptionFactory.h"
#include "uiframework/editmodel/TimerView.h"

#include <deque>
#include <memory>
#include <set>
#include <vector>

class ICustomFdtControlFactory;
class CZelkIdentificationView;

// The window messages by which the edit model asks its control to print (after the event).
constexpr UINT WM_PRINT_REQUEST = 0x9020;
constexpr UINT WM_PRINT_REQUEST_DATASET = 0x9021;

class CEditModel : public CEditModelBase2 {
    // The upload's end reloads the current view's layout.
    friend class CConsistencyUploaderProxy;

public:
    static constexpr long kUIKind = 2;
    static constexpr long kCloseActionId = 400;
    static constexpr UINT kDefaultRefreshInterval = 5000;

    // builtIns makes the built-in views, the dialogs and the import and export (none: the control has
    // none of them); customControls is handed to the controller when there is parameter access.
    explicit CEditModel(const EditModelFeatures& features, IBuiltInViewFactory* builtIns = nullptr,
                        ICustomFdtControlFactory* customControls = nullptr);
    ~CEditModel() override;

    // IUIEditModel
    void UpdateUI(long code, const _bstr_t& text) override;
    void Start() override;
    void ReleaseDtm() override;
    bool HandleEvent(CUIEventBase* event) override;
    bool IsInputEnabled() override;
    bool CanClose() override;
    void UpdateSummarizedStatus(long viewId) override;

    // IUIEventCallback
    bool OnAction(CActionEvent* event) override;
    bool OnViewActivated(CViewActivatedEvent* event) override;
    bool OnViewRequest(CViewRequestEvent* event) override;
    bool OnCustomDialogRequest(CCustomDialogRequestEvent* event) override;
    bool OnBitEnumSet(CBitEnumSetEvent* event) override;
    bool OnComboBoxSet(CComboBoxSetEvent* event) override;
    bool OnTextDataSet(CTextDataSetEvent* event) override;
    bool OnGenericSet(CGenericSetEvent* event) override;
    bool OnOptionSet(COptionSetEvent* event) override;

    bool OnStatusAreaEvent(CStatusAreaEvent* event) override;

    // CEditModelBase2. The edit-session operations raise E_POINTER without parameter access and a
    // failing call's error; 28 and 29 answer whether the DTM queued the operation.
    void EnableToolbarButtons(bool enable) override;
    void RequestAccessStates() override;
    void RequestParameterRead(ULONG parameterId) override;
    void StartTimer(UINT period, UINT_PTR id) override;
    void SendEditSessionOp22() override;
    void SendEditSessionOp24(const _bstr_t& filePath) override;
    void SendEditSessionOp27() override;
    void StartDeviceMethod(const _bstr_t& methodName) override;
    void ShowStatusBusy() override;
    void ShowView(long viewId) override;
    bool SendEditSessionOp28(const _bstr_t& filePath) override;
    bool SendEditSessionOp29(const _bstr_t& filePath) override;
    void UpdateStatusFromParameter471() override;

    // The lin table view's operations: commit the data set (2), load (21) and store (30) the table.
    void SendEditSessionOp2();
    void SendEditSessionOp21();
    void SendEditSessionOp30();
    // A value of the lin table into the DTM's parameter model; the DTM's refusal text (empty when it
    // took the value, or when the call failed, which is logged).
    _bstr_t SetEngineeringValue(ULONG parameterId, const _bstr_t& value);

    // A read that a view's control asks for: the parameter's id and its tag as the list gives it.
    struct ViewControlRead {
        ULONG parameterId;
        _bstr_t tag;
    };
    // The ids of the control list's controls that show the instance data set; with readIds, also the
    // ids that the other controls read from the device, and with reads those controls' reads in the
    // list's order (one for each control).
    void CollectViewParameterIds(const _bstr_t& controlList, std::set<ULONG>& ids, std::set<ULONG>* readIds = nullptr,
                                 std::vector<ViewControlRead>* reads = nullptr);
    // The view data prepared for the controls: parameters only written or not handled are editable
    // without a device value; the read ones (of ids, or all when ids is empty) disabled until read.
    // With readIds, an id of ids that no control reads keeps the DTM's flag: no read would enable it.
    _bstr_t ApplyControlData(const _bstr_t& viewData, const std::set<ULONG>& ids,
                             const std::set<ULONG>* readIds = nullptr);
    // The same on a loaded view data document, prepared in place.
    void PrepareControlData(IXMLDOMDocument2* document, const std::set<ULONG>& ids, const std::set<ULONG>* readIds);
    // Notification 110: the current view takes the parameter's fresh control data.
    void RefreshParameterDescription(const _bstr_t& parameterIdText);

    // The toolbar rebuilt with the pressed states of now; the Close action and the status panes.
    void SetToolbarTexts();
    void SetUpCloseAction();
    // The device state pane from parameter 479.
    void UpdateDeviceStatePane();
    // The window messages 0x9020 and 0x9021 of the control.
    void PrintRequest();
    void PrintRequestDataSet();

    // The identification area's company and device items from the DTM (E_POINTER without it).
    void ReadCompanyAndDeviceItems();
    // The serial number line and the three tag lines of the identification view.
    void UpdateSerialNumberItem();
    void UpdateLongTagLine();
    void UpdateHartTagLine();
    void UpdateProcessUnitTagLine();
    // A packed-ASCII text of the device, or the "not set" text for one never written (all "?").
    _bstr_t GetPackedAsciiText(ULONG parameterId);
    CZelkIdentificationView* GetIdentificationView() const { return m_identificationView; }

    // A tick of the timer view; what fails is logged.
    virtual void OnTimer(UINT_PTR id);
    // Reloads the layout (after a method, when it ends) and clears the status message later.
    virtual void RefreshUI();

    // The current view's control data from the DTM, its pre-edit action and its refresh list.
    void RefreshCurrentView(bool withReads);
    // The refresh list := the ids of the view data's refreshing elements, in document order.
    void CollectRefreshingParameters(const _bstr_t& viewData);
    void CollectRefreshingParameters(IXMLDOMDocument2* viewData);
    // The layout, navigation tree and online state from the DTM.
    void ReloadLayout();
    // Whether the DTM must check the device's identity or upload its data, and the start of both
    // (or the start view at once).
    void CheckIdentityAndConsistency();
    // A reload that shows the user's view again (or the root entry's), then selects viewToSelect
    // (0: none). What fails is logged; screen updates always resume.
    void ReloadLayoutKeepView(ULONG viewToSelect);

    void CreatePVChartView();
    void CreateLinTableView();
    void CreateDashboardView();

    // Access flag and its message (notifications 132, 133).
    void SetFactoryAccessState(bool active);
    void SetImportExportAccessState(bool active);

    // State, for the views and the tests.
    const EditModelFeatures& Features() const { return m_features; }
    bool IsOnline() const { return m_online; }
    bool IsExportRunning() const { return m_exportRunning; }
    bool GetAccessFlag() const { return m_accessFlag; }
    bool GetErrorFlag() const { return m_error; }
    UINT GetRefreshInterval() const { return m_refreshInterval; }
    const std::vector<ULONG>& GetRefreshList() const { return m_refreshList; }
    const std::deque<long>& GetViewHistory() const { return m_viewHistory; }
    CTimerView* GetTimerView() const { return m_timerView.get(); }
    CMethodProxy& GetMethodProxy() { return m_methodProxy; }
    CConsistencyUploaderProxy& GetUploader() { return m_uploader; }
    CParameterDescriptionFactory* GetParameterDescriptionFactory() const { return m_descriptions.get(); }
    IZelkParameterAccess* GetParameterAccess() const { return m_access; }

protected:
    // The guard against too many built views: the history holds the control's limit.
    virtual bool IsGuiResourceLimitReached();
    // Extra updates of a changed parameter (identification items and status panes).
    virtual void OnIdentificationParameterChanged(ULONG parameterId);
    // Rebuilds the current view from its menu layout (notification 120, a reload).
    virtual void ReloadCurrentViewLayout();
    // The parameter reads of the view's controls that do not show the instance data set.
    virtual void RequestReadOfViewControls(const _bstr_t& controlList);
    // Sends one control's read; a read that fails is logged and the caller goes on.
    void SendViewControlRead(const ViewControlRead& read);
    // Reads the refresh list from the device (timer 10) while online, unless the dashboard is current
    // or an identity check or upload runs; a read that fails is logged and the others still go.
    virtual void ReadRefreshList();

private:
    // The five value events: the value taken from the event, or ignored.
    bool HandleValue(CUIEventBase* event, const _bstr_t& tag, const _bstr_t& value, bool ignored, bool instanceDataSet);
    void SendToInstanceDataSet(CUIEventBase* event, ULONG parameterId, const _bstr_t& value);
    void Close();
    void OnDtmInfo(const _bstr_t& text);
    void OnOnlineStateChanged(const _bstr_t& state);
    void RefreshOnlineStateFromDtm();
    void OnParameterChanged(const _bstr_t& text);
    void ActOnNotification(long code, const _bstr_t& text);
    void RemoveSurplusViews();
    // The registered view an activation stands for: the tabbed container for one of its pages.
    long RegisteredViewOf(long viewId);
    void RegisterBuiltInView(IBuiltInView* view, long viewId);
    void CreateBuiltInDialog(long dialogId);
    bool StartMethodOrKeepState(const _bstr_t& methodName);
    void SetDeviceStateClickable(bool clickable);
    void ReadCyclicTimeInterval();
    void SendReadRequest(ULONG parameterId);
    bool SendEditSessionOp(long op, const _bstr_t& text);
    // Rebuilds the view from the DTM's menu layout and shows it (built-in views excepted).
    void RebuildView(long viewId);
    bool IsOwnBuiltInView(long viewId) const;
    BYTE ReadByteParameter(ULONG parameterId);
    void StartTimerView(UINT period, UINT_PTR id);
    // The timer that clears the status message after a refresh of the whole screen.
    void StartStatusMessageTimer();
    void CreateIdentificationView();
    _bstr_t ValueText(ULONG parameterId);
    void PostToControl(UINT message);
    BuiltInContext Context();
    _bstr_t Text(const wchar_t* key, const wchar_t* fallback);
    // Logs what is being thrown under the method's location and a detail (never a value the user
    // entered).
    static void LogFailure(const wchar_t* method, const _bstr_t& detail);

    // Ids that several of the edit model's sources use.
    static constexpr long kNoView = -1;
    static constexpr ULONG kDeviceStatusParameter = device_parameters::kExtendedDeviceStatus;
    static constexpr ULONG kWriteProtectParameter = device_parameters::kWriteProtect;
    static constexpr ULONG kSerialNumberParameter = device_parameters::kSerialNumber;
    static constexpr ULONG kLongTagParameter = device_parameters::kLongTag;
    static constexpr ULONG kHartTagParameter = static_cast<ULONG>(device_parameters::kTag);
    static constexpr ULONG kProcessUnitTagParameter = 4;

    const EditModelFeatures& m_features;
    IBuiltInViewFactory* m_builtIns;
    ICustomFdtControlFactory* m_customControls;
    long m_uiKind = 0;
    std::unique_ptr<CParameterDescriptionFactory> m_descriptions;
    CMethodProxy m_methodProxy;
    CConsistencyUploaderProxy m_uploader;
    bool m_error = false;
    bool m_online = false;
    UINT m_refreshInterval = kDefaultRefreshInterval;
    std::vector<ULONG> m_refreshList;
    bool m_firstReloadDone = false;
    bool m_navigationHidden = false;
    bool m_identificationHidden = false;
    long m_savedViewId = 0;
    // Views activated so far: a reload tells by it whether loading the layout showed the user's view.
    unsigned m_viewActivations = 0;
    std::deque<long> m_viewHistory;
    CComPtr<IZelkParameterAccess> m_access;
    std::unique_ptr<CTimerView> m_timerView;
    bool m_accessFlag = false;
    IPVChartView* m_pvChartView = nullptr;
    ILinTableView* m_linTableView = nullptr;
    IDashboardView* m_dashboardView = nullptr;
    // Owned by the identification area.
    CZelkIdentificationView* m_identificationView = nullptr;
    std::unique_ptr<IImportExport> m_importExport;
    bool m_exportRunning = false;
    // What the device state pane answers to clicks, as set at start.
    bool m_deviceStateClickable = false;
};
