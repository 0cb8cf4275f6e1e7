// The bundle of services handed to the device model: its logger and its name lookup.
#pragma once

#include "dtmframework/foundation/DeviceModelLogger.h"
#include "dtmframework/foundation/LookupService.h"

#include <memory>

class ICommonServices {
public:
    virtual ~ICommonServices() = default;
    virtual IDeviceModelLogger* GetLogger() = 0;
    virtual INameLookup* GetLookup() = 0;
};

// Creates and owns one CDeviceModelLogger and one CLookupService.
class CCommonServices : public ICommonServices {
public:
    CCommonServices();
    ~CCommonServices() override;
    CCommonServices(const CCommonServices&) = delete;
    CCommonServices& operator=(const CCommonServices&) = delete;

    IDeviceModelLogger* GetLogger() override;
    INameLookup* GetLookup() override;

private:
    std::unique_ptr<CDeviceModelLogger> m_logger;
    std::unique_ptr<CLookupService> m_lookup;
};
