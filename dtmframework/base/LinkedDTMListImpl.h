// The linked child DTMs, read through short-lived handles on the children.
#pragma once

#include "dtmframework/base/LinkedDTMList.h"
#include "dtmframework/communication/BusInformation.h"

#include <memory>
#include <vector>

class CLinkedDTMImpl : public CLinkedDTM {
public:
    CLinkedDTMImpl() = default;
    CLinkedDTMImpl(const CLinkedDTMImpl&) = delete;
    CLinkedDTMImpl& operator=(const CLinkedDTMImpl&) = delete;
    ~CLinkedDTMImpl() override;

    bool Initialize(const _bstr_t& systemTag, CBusInformation* busInformation,
                    IContainerServices* containerServices) override;
    // Raises the handle's errors; the item is then not read again.
    void SetBusInformation(const _bstr_t& busInformationXml) override;
    _bstr_t GetBusInformation() override;
    _bstr_t GetTag() override { return m_tag; }
    _bstr_t GetDeviceTypeName() override { return m_deviceTypeName; }

    // Reads tag, device type name and bus information from the child; failures are logged and
    // answer false, with what was read before the failure kept.
    bool ReadFromDTM();

private:
    IContainerServices* m_pContainerServices = nullptr;
    _bstr_t m_systemTag{L""};
    std::unique_ptr<CBusInformation> m_pBusInformation;
    _bstr_t m_tag{L""};
    _bstr_t m_deviceTypeName{L""};
};

class CLinkedDTMListImpl : public CLinkedDTMList {
public:
    CLinkedDTMListImpl() = default;
    CLinkedDTMListImpl(const CLinkedDTMListImpl&) = delete;
    CLinkedDTMListImpl& operator=(const CLinkedDTMListImpl&) = delete;
    ~CLinkedDTMListImpl() override;

    int GetCount() override;
    CLinkedDTM* GetAt(int index) override;
    void Clear() override;
    // 528 before Initialize. A child that cannot be read is left out.
    void Refresh(const _bstr_t& systemTag, const _bstr_t& channelPath, const _bstr_t& busProtocolId) override;
    void Initialize(IContainerServices* containerServices) override;

private:
    std::vector<std::unique_ptr<CLinkedDTM>> m_items;
    IContainerServices* m_pContainerServices = nullptr;
};
