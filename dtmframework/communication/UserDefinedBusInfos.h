// The process-wide registry of prototype bus information objects, by protocol identifier.
#pragma once

#include "dtmframework/communication/BusInformation.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class CUserDefinedBusInfos {
public:
    CUserDefinedBusInfos() = default;
    virtual ~CUserDefinedBusInfos() = default;
    CUserDefinedBusInfos(const CUserDefinedBusInfos&) = delete;
    CUserDefinedBusInfos& operator=(const CUserDefinedBusInfos&) = delete;

    // The prototype registered under exactly this text, or null; the registry keeps it.
    CBusInformation* Find(const _bstr_t& protocolId);
    // Takes the prototype (replacing one of the same protocol).
    void Add(const _bstr_t& protocolId, std::unique_ptr<CBusInformation> prototype);

    static CUserDefinedBusInfos& GetInstance();

private:
    std::mutex m_lock;
    std::map<std::wstring, std::unique_ptr<CBusInformation>> m_prototypes;
};
