// Stand-ins for a broken satellite server: built with ZELK_FAILING_REGISTRATION its registration
// entry point fails; built without it the library has no registration entry point at all.
#include "platform/com/Types.h"

#define SATELLITE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef ZELK_FAILING_REGISTRATION
SATELLITE_EXPORT HRESULT DllRegisterServer();
SATELLITE_EXPORT HRESULT DllRegisterServer()
{
    return E_FAIL;
}
#else
SATELLITE_EXPORT HRESULT DllCanUnloadNow();
SATELLITE_EXPORT HRESULT DllCanUnloadNow()
{
    return S_OK;
}
#endif
