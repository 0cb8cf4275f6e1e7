// The FDT channel interface of a DTM's channel objects and the satellite server's channel
// collection that holds them (names of the collection interfaces chosen, FdtIdentifiers.h).
#pragma once

#include "platform/fdt/FdtIdentifiers.h"
#include "platform/fdt/FdtTypes.h"

struct IFdtChannel : IDispatch {
    PLATFORM_INTERFACE_ID("036D1488-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT GetChannelPath(BSTR* channelPath) = 0;
    // The first argument is the one FDT defines before the protocol id; channels may ignore it.
    virtual HRESULT GetChannelParameters(BSTR parameterPath, BSTR protocolId, BSTR* parameters) = 0;
    virtual HRESULT SetChannelParameters(BSTR parameterPath, BSTR protocolId, BSTR parameters,
                                         VARIANT_BOOL* result) = 0;
};

// Look-up of a channel by its key (a text key: the channel name).
struct IChannelCollection : IDispatch {
    PLATFORM_INTERFACE_ID("E4F31A10-45BF-11D4-BBB3-0060080993FF")
    // S_OK with the item's IFdtChannel; E_INVALIDARG when no item has the key.
    virtual HRESULT Item(VARIANT key, IFdtChannel** item) = 0;
};

// Filling of the collection.
struct IChannelCollectionEdit : IDispatch {
    PLATFORM_INTERFACE_ID("230EF792-64B5-4769-8777-704D4C9E8265")
    // Adds or replaces the channel under id.
    virtual HRESULT Add(BSTR id, IUnknown* channel) = 0;
    // Removes every channel.
    virtual HRESULT RemoveAll() = 0;
};

inline constexpr IID IID_IFdtChannel = IFdtChannel::iid_;
inline constexpr IID IID_IChannelCollection = IChannelCollection::iid_;
inline constexpr IID IID_IChannelCollectionEdit = IChannelCollectionEdit::iid_;

// The framework satellite's configuration interface of a DTM's channel objects.
struct IChannelConfiguration : IDispatch {
    PLATFORM_INTERFACE_ID("1FDCA682-BC31-4637-8A27-A7A143D008E4")
    virtual HRESULT SetParameterXML(BSTR parameters) = 0;
    virtual HRESULT GetParameterXML(BSTR* parameters) = 0;
    virtual HRESULT IsChannelProtected(VARIANT_BOOL* isProtected) = 0;
    virtual HRESULT GetChannelType(ULONG* channelType) = 0;
    virtual HRESULT GetChannelId(BSTR* channelId) = 0;
    virtual HRESULT SetChannelId(BSTR channelId) = 0;
    virtual HRESULT GetChannelTag(BSTR* tag) = 0;
    virtual HRESULT SetChannelTag(BSTR tag) = 0;
    virtual HRESULT GetSupportedProtocolsXML(BSTR* protocols) = 0;
    virtual HRESULT AddSupportedProtocol(BSTR protocolId, BSTR protocolName) = 0;
    // The last two slots of the satellite's interface; they answer E_NOTIMPL.
    virtual HRESULT NotImplementedA() = 0;
    virtual HRESULT NotImplementedB() = 0;
};

// The DTMs below a gateway channel. Texts are system tags unless said otherwise.
struct IFdtChannelSubTopology : IDispatch {
    PLATFORM_INTERFACE_ID("036D1484-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT ScanRequest(BSTR protocolId, VARIANT_BOOL* result) = 0;
    virtual HRESULT ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* result) = 0;
    virtual HRESULT ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* result) = 0;
    virtual HRESULT OnAddChild(BSTR childSystemTag) = 0;
    virtual HRESULT OnRemoveChild(BSTR childSystemTag) = 0;
};

struct IFdtChannelSubTopology2 : IDispatch {
    PLATFORM_INTERFACE_ID("6359FBF1-D373-4202-90E8-E696C37739D4")
    // The device list (DTMDeviceListSchema) with the addresses the channel assigns.
    virtual HRESULT SetChildrenAdresses(BSTR deviceList, BSTR* result) = 0;
};

struct IFdtFunctionBlockData : IDispatch {
    PLATFORM_INTERFACE_ID("036D1475-387B-11D4-86E1-00E0987270B9")
    virtual HRESULT HasFailSafeData(BSTR functionBlock, VARIANT_BOOL* result) = 0;
    virtual HRESULT GetFailSafeData(BSTR functionBlock, BSTR* result) = 0;
};

struct IFdtChannelScan : IDispatch {
    PLATFORM_INTERFACE_ID("64A4310D-F9EE-411D-B4F9-51D3360DF359")
    virtual HRESULT ScanRequest(BSTR invokeId, BSTR protocolId, VARIANT_BOOL* result) = 0;
    virtual HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result) = 0;
};

inline constexpr IID IID_IChannelConfiguration = IChannelConfiguration::iid_;
inline constexpr IID IID_IFdtChannelSubTopology = IFdtChannelSubTopology::iid_;
inline constexpr IID IID_IFdtChannelSubTopology2 = IFdtChannelSubTopology2::iid_;
inline constexpr IID IID_IFdtFunctionBlockData = IFdtFunctionBlockData::iid_;
inline constexpr IID IID_IFdtChannelScan = IFdtChannelScan::iid_;
