// The hub of one control's user interface: areas, views, custom dialogs and the edit model meet
// here. It keeps the views and custom dialogs (and owns them), shows the current view in the right
// pane of the splitter, hands user-interface events to the edit model and fans every DTM
// notification out to the areas, the edit model, the views and the custom dialogs.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/shell/ActionArea.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/CustomDialog.h"
#include "uiframework/shell/FdtSplitterWindow.h"
#include "uiframework/shell/IdentificationArea.h"
#include "uiframework/shell/MessageHooks.h"
#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/StatusArea.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/ToolbarArea.h"
#include "uiframework/shell/UIEditModel.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/WindowVisibility.h"

#include <cstdint>
#include <functional>
#include <map>

class ICustomFdtControlFactory;

using ViewRegistry = std::map<long, IApplicationView*>;

// The calls that parts such as CToolbarArea and the layout parser make on the controller. Setting
// up the areas, the splitter and the edit model, delivering notifications and Reset are offered by
// CUIController and not by this interface.
class IUIController {
public:
    virtual ~IUIController() = default;
    // The event stays with the caller, and callers such as CToolbarArea pass one on the stack, so
    // a handler must not keep the pointer.
    virtual bool FireEvent(CUIEventBase* event) = 0;
    // Shows the view in the right pane, asking the edit model for it when it isn't registered.
    // Without a splitter, or when the id stays unknown, the view on show is left alone.
    virtual void ActivateView(long viewId) = 0;
    virtual void UpdateControlData(long viewId, const _bstr_t& controlDataXml) = 0;
    virtual void UpdateViewControlData(long viewId, const _bstr_t& controlDataXml) = 0;
    // The same from view data already loaded.
    virtual void UpdateViewControlData(long viewId, IXMLDOMDocument2* viewData) = 0;
    virtual void LoadLayout(const _bstr_t& layoutXml) = 0;
    virtual bool RegisterView(long viewId, IApplicationView* view) = 0;
    // False when the id is taken; the dialog registered earlier then stays.
    virtual bool RegisterCustomDialog(long dialogId, ICustomDialog* dialog) = 0;
    virtual HWND GetMainWindow() = 0;
    virtual void DestroyLayoutViews() = 0;
    // The pointer is dead afterwards, even when an exception from the view's Close reaches the
    // caller.
    virtual void DestroyView(IApplicationView* view) = 0;
    virtual void RemoveView(long viewId) = 0;
    // -1 while no view is current.
    virtual long GetCurrentViewId() = 0;
    virtual IIdentificationArea* GetIdentificationArea() = 0;
    virtual IActionArea* GetActionArea() = 0;
    virtual IStatusArea* GetStatusArea() = 0;
    virtual IToolbarArea* GetToolbarArea() = 0;
    virtual INavigationArea* GetNavigationArea() = 0;
    // Looks in the registry and gives null for an unknown id; unlike GetCustomDialog it doesn't
    // ask the edit model for what is missing.
    virtual IApplicationView* GetView(long viewId) = 0;
    virtual ICustomDialog* GetCustomDialog(long dialogId) = 0;
    virtual void HideActionArea(bool hide) = 0;
    virtual void HideToolbarArea(bool hide) = 0;
    virtual void HideStatusArea(bool hide) = 0;
    virtual void HideIdentificationArea(bool hide) = 0;
    virtual void HideNavigationArea(bool hide) = 0;
    virtual bool IsNavigationAreaHidden() = 0;
    virtual bool IsRegistered() = 0;
    virtual void SetRegistered(bool registered) = 0;
    virtual bool IsPrivateDialogEnabled() = 0;
    virtual void SetPrivateDialogEnabled(bool enabled) = 0;
    virtual void SetNavigationAreaWidth(int pixels) = 0;
    virtual void SetNavigationAreaRatio(double ratio) = 0;
    virtual void ShowHelp(long viewId, DWORD helpContextId) = 0;
    virtual void SetUserLevel(const _bstr_t& userLevel) = 0;
    virtual _bstr_t GetUserLevel() = 0;
    // The edit model decides; without one, editing is allowed.
    virtual bool IsEditingAllowed() = 0;
    virtual void RefreshEnableStates() = 0;
    virtual void SetProgId(const _bstr_t& progId) = 0;
    virtual _bstr_t GetProgId() = 0;
    virtual void OnViewStateChanged(long viewId) = 0;
    virtual void SetTextResource(ITextResource* texts) = 0;
    virtual ITextResource* GetTextResource() = 0;
    virtual void SetNotifyAllViews(bool notifyAll) = 0;
    // True while FireEvent runs. Requests for a missing view or dialog go to the edit model
    // directly and don't set it.
    virtual bool IsDispatchingEvent() = 0;
    virtual void RemoveCustomDialog(long dialogId) = 0;
    virtual void DestroyCustomDialog(ICustomDialog* dialog) = 0;
    // The controller just keeps this number and hands it back.
    virtual std::uintptr_t GetValidatorContext() = 0;
    virtual void SetValidatorContext(std::uintptr_t context) = 0;
    virtual ICustomFdtControlFactory* GetCustomControlFactory() = 0;
    virtual void SetCustomControlFactory(ICustomFdtControlFactory* factory) = 0;
    // The live map, not a copy: erasing an entry through it doesn't destroy the view, which then
    // has to be passed to DestroyView.
    virtual ViewRegistry& GetViews() = 0;
    // The controller stores the switch without acting on it; whoever makes the check asks
    // IsViewChangeCheckEnabled.
    virtual void SetViewChangeCheck(bool check) = 0;
    virtual bool IsViewChangeCheckEnabled() = 0;
    virtual int GetOnlineState() = 0;
};

// Owns the registered views and dialogs. The splitter, the areas, the edit model, the texts, the
// hook key and the control factory are borrowed, and each has to live as long as it is set here.
// The shell can set them in any order, but layouts and view activations have an effect only once
// the parts they need are there.
class CUIController : public IUIController {
public:
    CUIController() = default;
    ~CUIController() override;
    // A copy would hold the same raw pointers, and both controllers would delete the same views
    // and dialogs.
    CUIController(const CUIController&) = delete;
    CUIController& operator=(const CUIController&) = delete;

    bool FireEvent(CUIEventBase* event) override;
    void ActivateView(long viewId) override;
    void UpdateControlData(long viewId, const _bstr_t& controlDataXml) override;
    void UpdateViewControlData(long viewId, const _bstr_t& controlDataXml) override;
    void UpdateViewControlData(long viewId, IXMLDOMDocument2* viewData) override;
    // Builds the navigation tree and the views from the layout description; an empty text or a controller
    // without navigation area changes nothing.
    void LoadLayout(const _bstr_t& layoutXml) override;
    bool RegisterView(long viewId, IApplicationView* view) override;
    bool RegisterCustomDialog(long dialogId, ICustomDialog* dialog) override;
    HWND GetMainWindow() override;
    void DestroyLayoutViews() override;
    void DestroyView(IApplicationView* view) override;
    void RemoveView(long viewId) override;
    long GetCurrentViewId() override { return m_currentViewId; }
    IIdentificationArea* GetIdentificationArea() override { return m_identificationArea; }
    IActionArea* GetActionArea() override { return m_actionArea; }
    IStatusArea* GetStatusArea() override { return m_statusArea; }
    IToolbarArea* GetToolbarArea() override { return m_toolbarArea; }
    INavigationArea* GetNavigationArea() override { return m_navigationArea; }
    IApplicationView* GetView(long viewId) override;
    ICustomDialog* GetCustomDialog(long dialogId) override;
    void HideActionArea(bool hide) override;
    void HideToolbarArea(bool hide) override;
    void HideStatusArea(bool hide) override;
    void HideIdentificationArea(bool hide) override;
    void HideNavigationArea(bool hide) override;
    // Reads the splitter's single-pane mode, so there is no separate flag to keep in step.
    bool IsNavigationAreaHidden() override;
    bool IsRegistered() override { return m_registered; }
    void SetRegistered(bool registered) override { m_registered = registered; }
    bool IsPrivateDialogEnabled() override { return m_privateDialogEnabled; }
    void SetPrivateDialogEnabled(bool enabled) override { m_privateDialogEnabled = enabled; }
    void SetNavigationAreaWidth(int pixels) override;
    void SetNavigationAreaRatio(double ratio) override;
    void ShowHelp(long viewId, DWORD helpContextId) override;
    void SetUserLevel(const _bstr_t& userLevel) override;
    _bstr_t GetUserLevel() override { return m_userLevel; }
    bool IsEditingAllowed() override;
    void RefreshEnableStates() override;
    void SetProgId(const _bstr_t& progId) override { m_progId = progId; }
    _bstr_t GetProgId() override { return m_progId; }
    void OnViewStateChanged(long viewId) override;
    void SetTextResource(ITextResource* texts) override { m_textResource = texts; }
    ITextResource* GetTextResource() override { return m_textResource; }
    void SetNotifyAllViews(bool notifyAll) override { m_notifyAllViews = notifyAll; }
    bool IsDispatchingEvent() override { return m_dispatchingEvent; }
    void RemoveCustomDialog(long dialogId) override;
    void DestroyCustomDialog(ICustomDialog* dialog) override;
    std::uintptr_t GetValidatorContext() override { return m_validatorContext; }
    void SetValidatorContext(std::uintptr_t context) override { m_validatorContext = context; }
    ICustomFdtControlFactory* GetCustomControlFactory() override { return m_customControlFactory; }
    void SetCustomControlFactory(ICustomFdtControlFactory* factory) override { m_customControlFactory = factory; }
    ViewRegistry& GetViews() override { return m_views; }
    void SetViewChangeCheck(bool check) override { m_viewChangeCheck = check; }
    bool IsViewChangeCheckEnabled() override { return m_viewChangeCheck; }
    int GetOnlineState() override { return m_onlineState; }

    // For the shell.
    void OnUpdateUI(long code, const _bstr_t& text);
    // Has to be called before the controller goes, because the destructor frees no view or dialog.
    void Reset();
    // Holds until the next DTM information that contains a state replaces it.
    void SetOnlineState(int state) { m_onlineState = state; }
    void SetEditModel(IUIEditModel* editModel) { m_editModel = editModel; }
    // With a null key, ActivateView registers no window with the hook and Reset unregisters none.
    void SetDialogMessageHook(CDialogMessageHook* key) { m_hookKey = key; }
    // Its left pane holds the navigation tree and its right one the current view; without it no
    // view can be activated.
    void SetSplitter(CFdtSplitterWindow* splitter) { m_splitter = splitter; }
    // Called when the outermost event dispatch has ended (the shell then delivers what it held back).
    void SetDispatchEndedHandler(std::function<void()> handler) { m_dispatchEnded = std::move(handler); }
    // Called when the navigation pane's place was set (the shell places the splitter bar again), so a
    // place set after the start takes effect too.
    void SetNavigationPlaceHandler(std::function<void()> handler) { m_navigationPlaced = std::move(handler); }
    // The navigation pane's place: a ratio of the width (0.0: not used) or pixels (-1: the middle).
    int GetNavigationAreaWidth() const { return m_navigationWidth; }
    double GetNavigationAreaRatio() const { return m_navigationRatio; }

    // The areas, each with the faces the controller uses (the action area's window is shown and
    // hidden by the controller). An area class passes itself.
    void SetActionArea(IActionArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility,
                       const ATL::CWindow* window);
    void SetIdentificationArea(IIdentificationArea* area, IInternalUpdateUI* updates);
    void SetStatusArea(IStatusArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility);
    void SetToolbarArea(IToolbarArea* area, IInternalUpdateUI* updates, IWindowVisibility* visibility);
    // Takes a single interface: OnUpdateUI sends nothing to the navigation area, which hears of
    // changed views through OnViewStateChanged.
    void SetNavigationArea(INavigationArea* area) { m_navigationArea = area; }
    // The area class has to derive from each interface that the longer form takes. Every parameter
    // gets its own conversion of the same pointer, since the bases of one object can lie at
    // different addresses.
    template <class Area> void SetActionArea(Area* area) { SetActionArea(area, area, area, area); }
    template <class Area> void SetIdentificationArea(Area* area) { SetIdentificationArea(area, area); }
    template <class Area> void SetStatusArea(Area* area) { SetStatusArea(area, area, area); }
    template <class Area> void SetToolbarArea(Area* area) { SetToolbarArea(area, area, area); }

private:
    // Hands the notification to one receiver; what it throws is logged, and the others still get it.
    template <class Call> void Deliver(const wchar_t* receiver, Call call);
    void PostRelayout(HWND child);

    CDialogMessageHook* m_hookKey = nullptr;
    int m_navigationWidth = -1;
    double m_navigationRatio = 0.0;
    // An entry may be null, so loops over the map test the pointer before they use it.
    ViewRegistry m_views;
    std::map<long, ICustomDialog*> m_customDialogs;
    CFdtSplitterWindow* m_splitter = nullptr;
    IActionArea* m_actionArea = nullptr;
    // Null until the area is set; OnUpdateUI then leaves the area out.
    IInternalUpdateUI* m_actionUpdates = nullptr;
    IWindowVisibility* m_actionVisibility = nullptr;
    // Its m_hWnd is read at each call of HideActionArea, so the area may be set before its window
    // exists.
    const ATL::CWindow* m_actionWindow = nullptr;
    IIdentificationArea* m_identificationArea = nullptr;
    IInternalUpdateUI* m_identificationUpdates = nullptr;
    IStatusArea* m_statusArea = nullptr;
    IInternalUpdateUI* m_statusUpdates = nullptr;
    IWindowVisibility* m_statusVisibility = nullptr;
    INavigationArea* m_navigationArea = nullptr;
    IToolbarArea* m_toolbarArea = nullptr;
    IInternalUpdateUI* m_toolbarUpdates = nullptr;
    IWindowVisibility* m_toolbarVisibility = nullptr;
    // While it is null, events are answered with false and HideNavigationArea does nothing.
    IUIEditModel* m_editModel = nullptr;
    bool m_registered = false;
    bool m_privateDialogEnabled = false;
    // Set by ActivateView, and back to -1 when DestroyView takes the current view away.
    long m_currentViewId = -1;
    ITextResource* m_textResource = nullptr;
    _bstr_t m_userLevel;
    _bstr_t m_progId;
    // False limits DTM notifications to the current view; custom dialogs get them either way.
    bool m_notifyAllViews = false;
    // Saved and put back by each FireEvent, so it stays true until the outermost call ends.
    bool m_dispatchingEvent = false;
    bool m_viewChangeCheck = false;
    std::uintptr_t m_validatorContext = 0;
    ICustomFdtControlFactory* m_customControlFactory = nullptr;
    // Comes from OnlineStateCode or from the shell; 1 until one of them sets it.
    int m_onlineState = 1;
    // Runs from a destructor in FireEvent, so it must not throw: an exception leaving it would end
    // the program. It may be empty and is then skipped.
    std::function<void()> m_dispatchEnded;
    // Runs after the new width or ratio has been stored, so it can read both through the getters.
    std::function<void()> m_navigationPlaced;
};
