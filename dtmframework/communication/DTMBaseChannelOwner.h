// The DTM base as the owner of its channels, and the handle on a child DTM that the channels'
// sub-topology calls use for the duration of one call.
#pragma once

#include "dtmframework/communication/ChannelHandler.h"

class CDTMBase;
class IContainerServices;
struct IDtm;

// A child DTM of the container, by system tag; the destructor gives it back.
class CChannelChildProxy : public IChannelChild {
public:
    CChannelChildProxy(IContainerServices* container, const _bstr_t& systemTag);
    ~CChannelChildProxy() override;
    CChannelChildProxy(const CChannelChildProxy&) = delete;
    CChannelChildProxy& operator=(const CChannelChildProxy&) = delete;

    _bstr_t GetSystemTag() override { return m_systemTag; }
    void LoadDTM() override;
    CComPtr<IXMLDOMDocument2> GetParameterDocument() override;
    void ReleaseDTM() override;

private:
    IContainerServices* m_pContainer;
    _bstr_t m_systemTag;
    CComPtr<IDtm> m_dtm;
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
