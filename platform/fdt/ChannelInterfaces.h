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

// The framework's configuration interface of a DTM's own channel objects.
struct IChannelConfiguration : IUnknown {
    PLATFORM_INTERFACE_ID("1FDCA682-BC31-4637-8A27-A7A143D008E4")
    // The channel type bits: 1 communication, 2 module slot, 4 process value.
    virtual HRESULT GetChannelType(LONG* channelType) = 0;
    // The supported-protocols document; the empty text when the channel has none.
    virtual HRESULT GetSupportedProtocolsXML(BSTR* protocols) = 0;
    // Set-up by the channel's owner: the channel parameter document as text, the channel id and
    // one supported protocol (identifier and name).
    virtual HRESULT SetParameterXML(BSTR parameterXml) = 0;
    virtual HRESULT SetChannelId(BSTR channelId) = 0;
    virtual HRESULT AddSupportedProtocol(BSTR protocolId, BSTR protocolName) = 0;
};

inline constexpr IID IID_IFdtChannel = IFdtChannel::iid_;
inline constexpr IID IID_IChannelCollection = IChannelCollection::iid_;
inline constexpr IID IID_IChannelCollectionEdit = IChannelCollectionEdit::iid_;
inline constexpr IID IID_IChannelConfiguration = IChannelConfiguration::iid_;
