// The satellite server's channel dictionary: the collection in which a DTM keeps its channel
// objects under their names, and through which the frame finds them. Any thread may use it.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/fdt/SatelliteInterfaces.h"

#include <map>
#include <mutex>
#include <string>

class CChannelDictionary : public platform::AggregatableComObject<IChannelCollection, IChannelCollectionEdit> {
public:
    // IChannelCollection: the key is a text (VT_BSTR) or converts to one.
    HRESULT Item(VARIANT key, IFdtChannel** item) override;

    // IChannelCollectionEdit: the channel must offer IFdtChannel (E_NOINTERFACE otherwise).
    HRESULT Add(BSTR id, IUnknown* channel) override;
    HRESULT RemoveAll() override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    std::mutex m_lock;
    std::map<std::wstring, CComPtr<IFdtChannel>> m_channels;
};
