// The interfaces of the framework's satellite server: the services a DTM offers its controls
// and the class of its channel dictionary (the collection interfaces are in ChannelInterfaces.h).
#pragma once

#include "platform/fdt/ChannelInterfaces.h"
#include "platform/fdt/ControlInterfaces.h"

struct IDTMBaseServices : IDispatch {
    PLATFORM_INTERFACE_ID("70EBB744-50D3-41DE-A132-2E4A967D6B4A")
    virtual HRESULT CloseRequest(BSTR invokeId) = 0;
    virtual HRESULT GetLanguageText(BSTR key, BSTR* text) = 0;
    virtual HRESULT LockDataSet(VARIANT_BOOL* locked) = 0;
    virtual HRESULT UnlockDataSet(VARIANT_BOOL* unlocked) = 0;
    virtual HRESULT GetVersionInfo(BSTR* versionInformation) = 0;
    virtual HRESULT GetDTMInfo(BSTR* dtmInfo) = 0;
    virtual HRESULT GetItem(BSTR name, VARIANT* value) = 0;
    virtual HRESULT SetItem(BSTR name, VARIANT value, VARIANT_BOOL* result) = 0;
    virtual HRESULT RegisterActiveXControl(BSTR progId, BSTR invokeId, IDtmActiveXControl* control,
                                           VARIANT_BOOL lockRequest, VARIANT_BOOL* result) = 0;
    virtual HRESULT UnregisterActiveXControl(BSTR invokeId, VARIANT_BOOL registrationResult, VARIANT_BOOL* result) = 0;
};

inline constexpr IID IID_IDTMBaseServices = IDTMBaseServices::iid_;
inline constexpr CLSID CLSID_ChannelDictionary = ::platform::make_guid("1F876E6A-6836-4A46-A725-71C7CC9E8772");
