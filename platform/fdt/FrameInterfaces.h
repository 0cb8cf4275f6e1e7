// The FDT interfaces of the frame application that a DTM calls: the container it receives in
// IDtm::Environment and the interfaces it queries on that container. Orders and names that the
// FDT descriptions leave open are listed in FdtIdentifiers.h.
#pragma once

#include "platform/fdt/FdtIdentifiers.h"
#include "platform/fdt/FdtTypes.h"

// Abstract classes fix the binary contract through which a DTM calls its frame. A call goes
// through a vtable slot, so the order of the declarations is part of that contract: after three
// IUnknown and four IDispatch slots, SaveRequest is the eighth. Moving, inserting or removing a
// method shifts the later slots, and a caller built against the old order then reaches the wrong
// method. Texts travel as BSTR, and where a method has a result it comes back through the last
// pointer parameter, separate from the HRESULT.
struct IFdtContainer : IDispatch {
    PLATFORM_INTERFACE_ID("036D1487-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT GetXMLSchemaPath(BSTR systemTag, BSTR* path) = 0;
    // The HRESULT and the flag answer different questions: a call can return S_OK and still refuse
    // through the flag. VARIANT_TRUE is -1, so test the flag against VARIANT_FALSE and not against
    // TRUE, which is 1.
    virtual HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* locked) = 0;
    virtual HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* unlocked) = 0;
};

struct IDtmEvents : IDispatch {
    PLATFORM_INTERFACE_ID("F15BA42E-BBF1-42ED-8009-7F664A002CFB")
    virtual HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) = 0;
    virtual HRESULT OnErrorMessage(BSTR systemTag, BSTR message) = 0;
    virtual HRESULT OnProgress(BSTR systemTag, BSTR title, LONG percentage, VARIANT_BOOL show) = 0;
    // Here the invoke id takes the place of the system tag, so the receiver has to match the event
    // to a request by that id.
    virtual HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) = 0;
    virtual HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) = 0;
    virtual HRESULT OnApplicationClosed(BSTR invokeId) = 0;
    virtual HRESULT OnFunctionChanged(BSTR systemTag) = 0;
    virtual HRESULT OnChannelFunctionChanged(BSTR systemTag, BSTR channelPath) = 0;
    virtual HRESULT OnPrint(BSTR systemTag, BSTR functionCall) = 0;
    virtual HRESULT OnNavigation(BSTR systemTag, BSTR navigation) = 0;
    virtual HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) = 0;
    virtual HRESULT OnPreparedToRelease(BSTR systemTag) = 0;
    virtual HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) = 0;
    virtual HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) = 0;
    // IDtmScanEvents declares a method with the same name and parameters. A class that implements
    // both interfaces overrides both slots with one function body.
    virtual HRESULT OnScanResponse(BSTR invokeId, BSTR response) = 0;
};

// A separate interface with its own IID, so a DTM has to query for it and cope with E_NOINTERFACE.
// Adding the method to IDtmEvents instead would change that vtable under an unchanged IID.
struct IDtmEvents2 : IDispatch {
    PLATFORM_INTERFACE_ID("494FFD2B-6E58-4E42-80DB-85EBDF6E2CF5")
    virtual HRESULT OnStateChanged(BSTR systemTag, BSTR stateTransition) = 0;
};

struct IFdtDialog : IDispatch {
    PLATFORM_INTERFACE_ID("15C19931-6161-11D4-A0A9-005004011A04")
    virtual HRESULT UserDialog(BSTR systemTag, BSTR dialog, BSTR* answer) = 0;
};

struct IFdtActiveX : IDispatch {
    PLATFORM_INTERFACE_ID("5959F485-2C51-4A55-80A7-DD3C45D8BAF2")
    virtual HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) = 0;
    virtual HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) = 0;
};

struct IFdtTopology : IDispatch {
    // This IID differs from those of IFdtContainer and IDtmAuditTrailEvents only in the last two
    // digits of its first group (7A against 87 and 79), so a slip in copying one is easily
    // overlooked.
    PLATFORM_INTERFACE_ID("036D147A-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT GetDtmForSystemTag(BSTR systemTag, IDtm** dtm) = 0;
    virtual HRESULT GetChildNodes(BSTR systemTag, BSTR channelPath, BSTR* childNodes) = 0;
    virtual HRESULT CreateChild(BSTR childDescription, BSTR channelPath, BSTR* answer) = 0;
    virtual HRESULT DeleteChild(BSTR child, BSTR channelPath, VARIANT_BOOL* result) = 0;
    virtual HRESULT ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result) = 0;
};

struct IDtmAuditTrailEvents : IDispatch {
    PLATFORM_INTERFACE_ID("036D1479-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR event) = 0;
    virtual HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* accepted) = 0;
};

struct IDtmScanEvents : IDispatch {
    PLATFORM_INTERFACE_ID("515590B9-5177-474A-9310-708A3E785B2B")
    virtual HRESULT OnScanResponse(BSTR invokeId, BSTR response) = 0;
};

// The container interface of an explorer frame; its texts are handed on as they are.
struct IExplorerContainer : IDispatch {
    PLATFORM_INTERFACE_ID("2357691C-E69A-4E0A-A8AA-EB7F1D080CEF")
    virtual HRESULT ExplorerRequest1(BSTR first, BSTR second) = 0;
    virtual HRESULT ExplorerRequest2(BSTR first, BSTR second) = 0;
    virtual HRESULT ExplorerRequest3(BSTR first, BSTR second) = 0;
    virtual HRESULT ExplorerRequest4(BSTR first, BSTR second) = 0;
};

// These constants take their value from the interface's own iid_, so an IID is written down once.
// Being inline constexpr, they can stand in a header that several source files include without
// duplicate definitions.
inline constexpr IID IID_IFdtContainer = IFdtContainer::iid_;
inline constexpr IID IID_IDtmEvents = IDtmEvents::iid_;
inline constexpr IID IID_IDtmEvents2 = IDtmEvents2::iid_;
inline constexpr IID IID_IFdtDialog = IFdtDialog::iid_;
inline constexpr IID IID_IFdtActiveX = IFdtActiveX::iid_;
inline constexpr IID IID_IFdtTopology = IFdtTopology::iid_;
inline constexpr IID IID_IDtmAuditTrailEvents = IDtmAuditTrailEvents::iid_;
inline constexpr IID IID_IDtmScanEvents = IDtmScanEvents::iid_;
inline constexpr IID IID_IExplorerContainer = IExplorerContainer::iid_;
