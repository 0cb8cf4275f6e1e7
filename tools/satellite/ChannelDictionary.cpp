/*
 * Keeps channels in a map from name to counted reference, guarded by one mutex. Add inserts or
 * replaces, Item hands out a further reference, and RemoveAll empties the map. References that
 * drop out are released after the lock is gone, because a channel's destruction may run code that
 * calls back into the dictionary.
 */
#include "tools/satellite/ChannelDictionary.h"

#include <utility>

void* CChannelDictionary::FindBaseInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IChannelCollection*>(this);
    return nullptr;
}

HRESULT CChannelDictionary::Item(VARIANT key, IFdtChannel** item)
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    // Conversion lets a numeric key find its text: the integer 3 looks up "3".
    CComVariant text;
    if (FAILED(text.ChangeType(VT_BSTR, &key)))
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_channels.find(platform::ToWString(text.bstrVal));
    if (found == m_channels.end())
        return E_INVALIDARG;
    return found->second.CopyTo(item);
}

HRESULT CChannelDictionary::Add(BSTR id, IUnknown* channel)
{
    if (!channel)
        return E_POINTER;
    CComQIPtr<IFdtChannel> fdtChannel(channel);
    if (!fdtChannel)
        return E_NOINTERFACE;
    CComPtr<IFdtChannel> replaced;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        CComPtr<IFdtChannel>& slot = m_channels[platform::ToWString(id)];
        replaced = std::move(slot);
        slot = fdtChannel;
    }
    return S_OK; // a replaced channel is released outside the lock
}

HRESULT CChannelDictionary::RemoveAll()
{
    std::map<std::wstring, CComPtr<IFdtChannel>> removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        removed.swap(m_channels);
    }
    return S_OK;
}
