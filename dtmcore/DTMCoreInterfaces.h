// The DTM's own dual interface and the satellite interfaces through which its controls reach it,
// in vtable order.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

// Sets the binary contract between the controls and the DTM core. Every interface derives from
// IDispatch, so a method can be reached by name as well as through its vtable slot. Results come
// back through the trailing pointer parameters, while the HRESULT tells how the call itself went.
// IDTMCore adds no methods of its own and serves as an identity to query for. Inserting,
// reordering or retyping a method moves or changes slots that built clients rely on, so such a
// change needs a new interface id.
struct IDTMCore : IDispatch {
    PLATFORM_INTERFACE_ID("7E27147F-FE4D-4884-B277-8B80046D8A79")
};

struct IZelkParameterAccess : IDispatch {
    PLATFORM_INTERFACE_ID("7D60D89F-B913-4B68-97E7-1D507973129C")
    virtual HRESULT GetLayoutDescription(BSTR progId, LONG uiKind, BSTR* layout) = 0;
    virtual HRESULT GetViewData(BSTR progId, LONG uiKind, LONG viewId, BSTR* viewData) = 0;
    virtual HRESULT GetViewDataForControls(LONG uiKind, LONG option, BSTR controls, BSTR* viewData) = 0;
    // controlKind: the caller's 32-bit integer that receives the kind of control of the parameter.
    virtual HRESULT GetParameterDescription(LONG uiKind, LONG reserved, LONG parameterId, LONG* controlKind,
                                            BSTR* controlData) = 0;
    virtual HRESULT SetEngineeringValue(LONG uiKind, LONG parameterId, BSTR value, BSTR* errorText) = 0;
    virtual HRESULT RequestParameterRead(LONG uiKind, BSTR control, LONG parameterId, VARIANT_BOOL front,
                                         VARIANT_BOOL* posted) = 0;
    virtual HRESULT RequestApplyData(LONG uiKind, BSTR applyData, LONG parameterId, BSTR value, VARIANT_BOOL front,
                                     VARIANT_BOOL* posted) = 0;
    virtual HRESULT CancelParameterReads(BSTR control, VARIANT_BOOL all, VARIANT_BOOL* done) = 0;
    virtual HRESULT CancelApplyData(BSTR applyData, VARIANT_BOOL all, VARIANT_BOOL* done) = 0;
    virtual HRESULT ManageEditSession(LONG uiKind, LONG operation, BSTR text, VARIANT_BOOL* result) = 0;
    virtual HRESULT GetDataSourceOfFunction(BSTR functionCall, LONG* dataSource) = 0;
    virtual HRESULT GetMenuLayoutDescription(BSTR progId, LONG uiKind, LONG viewId, BSTR* layout) = 0;
    virtual HRESULT ParameterExists(LONG uiKind, LONG parameterId, VARIANT_BOOL* exists) = 0;
};

// AskUser delivers the chosen button through answer, where 0 means that no answer was obtained; a
// caller must therefore compare with the button it wants and not merely test for a refusal.
struct IZelkUserInteraction : IDispatch {
    PLATFORM_INTERFACE_ID("43070308-0981-49AB-9753-46D66AEF3458")
    virtual HRESULT ShowMessage(LONG type, BSTR title, BSTR text) = 0;
    virtual HRESULT AskUser(LONG type, BSTR title, BSTR text, LONG buttons, LONG defaultButton, LONG* answer) = 0;
};

// The text given to SetMethodResponse goes to the method in progress, so it belongs after a
// successful ExecuteMethod. A true posted says only that the request was queued, not that the
// method has run.
struct IZelkMethodInteraction : IDispatch {
    PLATFORM_INTERFACE_ID("A3FCE814-CEA6-4933-8667-945341524CEE")
    virtual HRESULT ExecuteMethod(BSTR control, BSTR methodName, VARIANT_BOOL* posted) = 0;
    virtual HRESULT AbortMethod(LONG reserved, VARIANT_BOOL* aborted) = 0;
    virtual HRESULT SetMethodResponse(BSTR response, VARIANT_BOOL* accepted) = 0;
};

struct IObserveUIAccess : IDispatch {
    PLATFORM_INTERFACE_ID("E8647FB8-7ACD-4BAB-AB1D-3D625A3C2BE0")
    virtual HRESULT GetPVChartParameters(BSTR* parameters) = 0;
};

// Each constant is taken from the interface's own iid_, so the two cannot differ, and inline lets
// several source files include this header without duplicate definitions.
inline constexpr IID IID_IDTMCore = IDTMCore::iid_;
inline constexpr IID IID_IZelkParameterAccess = IZelkParameterAccess::iid_;
inline constexpr IID IID_IZelkUserInteraction = IZelkUserInteraction::iid_;
inline constexpr IID IID_IZelkMethodInteraction = IZelkMethodInteraction::iid_;
inline constexpr IID IID_IObserveUIAccess = IObserveUIAccess::iid_;
