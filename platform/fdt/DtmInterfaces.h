// The FDT 1.2 interfaces that a DTM implements and the frame calls, in vtable order.
#pragma once

#include "platform/com/PersistStreamInit.h"
#include "platform/fdt/FdtTypes.h"

// The order of the methods is the vtable layout that callers are compiled against, so none may be
// moved, removed or put between others. Besides the HRESULT, the methods other than GetFunctions
// answer through a VARIANT_BOOL, whose true value is VARIANT_TRUE (-1) and not 1.
struct IDtm : IDispatch {
    PLATFORM_INTERFACE_ID("036D1481-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) = 0;
    virtual HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) = 0;
    virtual HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) = 0;
    virtual HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) = 0;
    virtual HRESULT PrepareToRelease(VARIANT_BOOL* result) = 0;
    // First of two steps: the DTM reports through IDtmEvents::OnPreparedToReleaseCommunication
    // that it is ready, and ReleaseCommunication follows that event.
    virtual HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) = 0;
    virtual HRESULT ReleaseCommunication(VARIANT_BOOL* result) = 0;
    virtual HRESULT PrepareToDelete(VARIANT_BOOL* result) = 0;
    virtual HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) = 0;
    // As with BSTR out arguments in COM generally, the returned text belongs to the caller, who
    // frees it with SysFreeString.
    virtual HRESULT GetFunctions(BSTR operationState, BSTR* functions) = 0;
    // invokeId ties the request to its end, which IDtmEvents::OnInvokedFunctionFinished reports
    // with the same id.
    virtual HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) = 0;
    virtual HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) = 0;
};

struct IDtmActiveXInformation : IDispatch {
    PLATFORM_INTERFACE_ID("036D1480-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT GetActiveXGuid(BSTR functionCall, BSTR* classId) = 0;
    virtual HRESULT GetActiveXProgId(BSTR functionCall, BSTR* progId) = 0;
};

struct IDtmInformation : IDispatch {
    PLATFORM_INTERFACE_ID("036D147F-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT GetInformation(BSTR* information) = 0;
};

// A COM interface is not extended once it is in use, so this method has an interface and an
// identifier of its own, and a caller has to query for it.
struct IDtmInformation2 : IDispatch {
    PLATFORM_INTERFACE_ID("C2934CC6-B72D-4611-890F-1C6531D1F8EB")
    virtual HRESULT GetDeviceIdentificationInformation(BSTR deviceType, BSTR protocolId, BSTR* information) = 0;
};

struct IDtmParameter : IDispatch {
    PLATFORM_INTERFACE_ID("036D147D-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT GetParameters(BSTR parameterPath, BSTR* parameters) = 0;
    virtual HRESULT SetParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) = 0;
};

struct IDtmChannel : IDispatch {
    PLATFORM_INTERFACE_ID("036D1489-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT GetChannels(IChannelCollection** channels) = 0;
};

// The outcome of a transfer arrives later through OnUploadFinished or OnDownloadFinished of
// IDtmEvents, with the invoke id of the request.
struct IDtmOnlineParameter : IDispatch {
    PLATFORM_INTERFACE_ID("036D1483-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result) = 0;
    virtual HRESULT DownloadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) = 0;
    virtual HRESULT UploadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) = 0;
};

struct IDtmDocumentation : IDispatch {
    PLATFORM_INTERFACE_ID("036D147C-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT GetDocumentation(BSTR functionCall, BSTR* documentation) = 0;
};

// Events of the frame and of other DTMs to a DTM.
struct IFdtEvents : IDispatch {
    PLATFORM_INTERFACE_ID("036D1478-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT OnChildParameterChanged(BSTR systemTag) = 0;
    virtual HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) = 0;
    virtual HRESULT OnLockDataSet(BSTR systemTag, BSTR invokeId) = 0;
    virtual HRESULT OnUnlockDataSet(BSTR systemTag, BSTR invokeId, VARIANT_BOOL* result) = 0;
};

// The constants copy the identifier declared in the interface, so an id is written in one place.
inline constexpr IID IID_IDtm = IDtm::iid_;
inline constexpr IID IID_IDtmActiveXInformation = IDtmActiveXInformation::iid_;
inline constexpr IID IID_IDtmInformation = IDtmInformation::iid_;
inline constexpr IID IID_IDtmInformation2 = IDtmInformation2::iid_;
inline constexpr IID IID_IDtmParameter = IDtmParameter::iid_;
inline constexpr IID IID_IDtmChannel = IDtmChannel::iid_;
inline constexpr IID IID_IDtmOnlineParameter = IDtmOnlineParameter::iid_;
inline constexpr IID IID_IDtmDocumentation = IDtmDocumentation::iid_;
inline constexpr IID IID_IFdtEvents = IFdtEvents::iid_;
