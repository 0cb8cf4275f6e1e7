// The DTM base as the owner of its channels, and the handle on a child DTM that the channels'
// sub-topology calls use for the duration of one call.
#pragma once

#include "dtmframework/base/DTMProxy.h"
#include "dtmframework/communication/ChannelHandler.h"

class CDTMBase;
class IContainerServices;

// A child DTM of the container, by system tag, reached through the DTM proxy; the destructor
// gives it back.
class CChannelChildProxy : public IChannelChild {
public:
    CChannelChildProxy(IContainerServices* container, const _bstr_t& systemTag);
    ~CChannelChildProxy() override = default;
    CChannelChildProxy(const CChannelChildProxy&) = delete;
    CChannelChildProxy& operator=(const CChannelChildProxy&) = delete;

    _bstr_t GetSystemTag() override { return m_proxy.GetSystemTag(); }
    void LoadDTM() override;
    CComPtr<IXMLDOMDocument2> GetParameterDocument() override;
    void ReleaseDTM() override;

private:
    CDTMProxy m_proxy;
};

class CDTMBaseChannelOwner : public IChannelOwner {
public:
    explicit CDTMBaseChannelOwner(CDTMBase& dtm) : m_dtm(dtm) {}

    void VerifyCondition(DtmTrigger trigger) override;
    _bstr_t GetSystemTag() override;
    _bstr_t GetTag() override;
    void SignalError(const _bstr_t& text) override;
    bool LockDataSet() override;
    void UnlockDataSet() override;
    IRepository* GetRepository() override;
    void LockPublishUnlockSequence() override;
    std::unique_ptr<IChannelChild> CreateChildProxy(const _bstr_t& systemTag) override;

private:
    CDTMBase& m_dtm;
};
