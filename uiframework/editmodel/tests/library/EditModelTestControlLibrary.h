// The control library of the edit model's tests: the control shell with the edit model of each of
// the four controls under that control's ProgID, so that the DTM answers each as it answers the
// control. What its controls offer the tests beside the control's interfaces.
#pragma once

#include "platform/com/Unknown.h"

inline constexpr const wchar_t* kOnlineControlProgId = L"ZELK_HART_PELTO_Online.UICtrl";
inline constexpr const wchar_t* kObserveControlProgId = L"ZELK_HART_PELTO_Observe.UICtrl";
inline constexpr const wchar_t* kSimulationControlProgId = L"ZELK_HART_PELTO_Simulation.UICtrl";
inline constexpr const wchar_t* kDiagnosisControlProgId = L"ZELK_HART_PELTO_Diagnosis.UICtrl";
inline constexpr CLSID CLSID_EditModelTestOnline = platform::make_guid("0B2AE6F9-0056-4E58-812D-A754D427BF25");
inline constexpr CLSID CLSID_EditModelTestObserve = platform::make_guid("0762FFD5-817A-4B88-BCCE-1333023CA438");
inline constexpr CLSID CLSID_EditModelTestSimulation = platform::make_guid("5225CDCC-B7FF-4F45-ABA4-E9AD9632D953");
inline constexpr CLSID CLSID_EditModelTestDiagnosis = platform::make_guid("08917AFD-E4A8-46D3-8A11-3F657053DE6B");

struct IEditModelTestControl : IUnknown {
    PLATFORM_INTERFACE_ID("47E1B7D0-A021-4CA4-B5CA-47759860DA4F")
    // What the edit model holds: "variant", "online", "refreshTimer", "parameterAccess",
    // "navigationHidden", "ratio", "views" (the registered view ids, comma-separated), "currentView",
    // "uploadState" (the consistency upload's state), "navigationTree" (the tree's window handle, decimal), "viewTexts"
    // (the texts of the current view's windows, each followed by a line feed), "methodState" (the method proxy's
    // state), "pages" and "ends" (the method pages and method ends the DTM sent), "lastEnd" (the name of the method
    // that ended last), "pageControls" (the method view's control list); E_INVALIDARG for another
    // name.
    virtual HRESULT GetEditModelState(BSTR name, BSTR* value) = 0;
    // Fires a text entry for the parameter as a text control does; what the edit model answered and
    // the error text that came back.
    virtual HRESULT EnterText(BSTR tag, BSTR value, VARIANT_BOOL* handled, BSTR* error) = 0;
    // Loads a layout of the test's own (its views may hold "FakeMethodButton" elements) and shows
    // the view of the id.
    virtual HRESULT ShowTestView(BSTR layout, LONG viewId) = 0;
    // The window of the button control of the tag in the current view; E_INVALIDARG when there is
    // none.
    virtual HRESULT GetButtonWindow(BSTR tag, HWND* window) = 0;
    // Fires a choice of a combo box of the tag in the current view as the combo box control does.
    virtual HRESULT SelectChoice(BSTR tag, BSTR choiceTag, VARIANT_BOOL* handled) = 0;
};
inline constexpr IID IID_IEditModelTestControl = IEditModelTestControl::iid_;
