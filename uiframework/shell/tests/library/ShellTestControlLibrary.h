// The control library of the tests: the control shell with the tests' edit model, a control class
// under a ProgID of the tests. What its control offers the tests beside the control's interfaces:
// the edit model's calls, its answers, and what the shell holds and shows.
#pragma once

#include "platform/com/Unknown.h"

inline constexpr const wchar_t* kShellTestControlProgId = L"ZelkShellTest.UICtrl";
inline constexpr CLSID CLSID_ShellTestControl = platform::make_guid("E5DEFEC5-513D-4637-A3AA-9E94083970B9");

struct IShellTestControl : IUnknown {
    PLATFORM_INTERFACE_ID("3C11A551-4055-41BC-9CE9-3A78B9ED2F05")
    // The edit model's calls since the last time, one a line, in order; the log is emptied.
    virtual HRESULT TakeEditModelCalls(BSTR* calls) = 0;
    // An answer of the edit model: "canClose", "handled", "inputEnabled", "throwOnInitialize" or
    // "throwOnStart"; E_INVALIDARG for another name.
    virtual HRESULT SetEditModelAnswer(BSTR name, VARIANT_BOOL value) = 0;
    // What the shell holds or shows: "registered", "controllerRegistered", "userLevel",
    // "onlineState", "privateDialogEnabled", "deviceName", "deviceDescription" (the header's texts),
    // "deferred" (notifications waiting); E_INVALIDARG for another name.
    virtual HRESULT GetShellState(BSTR name, BSTR* value) = 0;
    // Adds a button to the action area, as an edit model does.
    virtual HRESULT AddAction(LONG id, BSTR label) = 0;
    // Shows a view of the tests with one button as view 5 and embeds a view of the tests with one
    // button in the header.
    virtual HRESULT ShowTestViews() = 0;
    // A window of the control: "tree", "viewButton", "headerButton", "splitter", "action" with the
    // button's index; E_INVALIDARG for another name, null when it does not exist.
    virtual HRESULT GetShellWindow(BSTR name, LONG index, HWND* window) = 0;
};
inline constexpr IID IID_IShellTestControl = IShellTestControl::iid_;
