/*
 * Creates the logger and the lookup service together and lends them as raw pointers, valid while
 * the bundle lives.
 */
#include "dtmframework/foundation/CommonServices.h"

CCommonServices::CCommonServices()
    : m_logger(std::make_unique<CDeviceModelLogger>()), m_lookup(std::make_unique<CLookupService>())
{
}

CCommonServices::~CCommonServices() = default;

IDeviceModelLogger* CCommonServices::GetLogger()
{
    return m_logger.get();
}

INameLookup* CCommonServices::GetLookup()
{
    return m_lookup.get();
}
