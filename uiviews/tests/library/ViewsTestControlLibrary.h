// The control library of the views' tests: the control shell with the edit model of the online and
// the observe control, their built-in views and dialogs made by the views' factory, under the two
// controls' ProgIDs, so that the DTM answers each as it answers that control. What its controls
// offer the tests beside the control's interfaces.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/win32/Window.h"

inline constexpr const wchar_t* kViewsOnlineProgId = L"ZELK_HART_PELTO_Online.UICtrl";
inline constexpr const wchar_t* kViewsObserveProgId = L"ZELK_HART_PELTO_Observe.UICtrl";
inline constexpr CLSID CLSID_ViewsTestOnline = platform::make_guid("6F3C1A52-94D8-4B1E-A0C7-2E51B8D94A13");
inline constexpr CLSID CLSID_ViewsTestObserve = platform::make_guid("C18E7B04-3D6A-4F92-8B5E-97A2D40C6E71");

struct IViewsTestControl : IUnknown {
    PLATFORM_INTERFACE_ID("8D2F6C31-5B7E-4A09-9C14-E3A6B85F0D27")
    // What the control holds: "variant", "online", "views" (the registered view ids, comma-separated),
    // "currentView", "methodState" (1 while a device method runs), "uploadState"
    // (0 once the identity check and upload at start have ended), "exportRunning", "privateDialogs",
    // "userLevel", "statusMessage" (the status bar's message pane), "linTableIcon" (the id of the
    // linearisation table's state icon), "pageButtons" (the tags of the buttons on the method page
    // that shows, comma-separated; empty when none shows), "pageTexts" (the texts of that page's
    // windows, one a line); E_INVALIDARG for another name.
    virtual HRESULT GetState(BSTR name, BSTR* value) = 0;
    // The window of a registered view, or of custom dialog 700 or 800 (asked of the controller, which
    // lets the edit model make it); null when there is none.
    virtual HRESULT GetViewWindow(LONG id, HWND* window) = 0;
    virtual HRESULT ActivateView(LONG viewId) = 0;
    // Fires an action as a menu entry or a button does; handled: what the edit model answered.
    virtual HRESULT FireAction(LONG actionId, BSTR text, VARIANT_BOOL* handled) = 0;
    // The window of the button with the tag on the method page that shows; E_INVALIDARG for none.
    virtual HRESULT GetPageButton(BSTR tag, HWND* window) = 0;
};
inline constexpr IID IID_IViewsTestControl = IViewsTestControl::iid_;
