// Entry points of the satellite server library.
#include "tools/satellite/ChannelDictionary.h"

namespace {

const platform::ClassRegistration kRegistration{CLSID_ChannelDictionary,
                                                L"ChannelDictionary Class",
                                                L"CORVANTSatellite.ChannelDictionary.1",
                                                L"CORVANTSatellite.ChannelDictionary",
                                                L"Both",
                                                L"",
                                                L"",
                                                false};

const platform::ComClassEntry kClasses[] = {
    {&CLSID_ChannelDictionary, &platform::CreateModuleObject<CChannelDictionary>, &kRegistration, true},
};

} // namespace

PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return platform::ModuleGetClassObject(kClasses, clsid, iid, object);
}

PLATFORM_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return platform::ModuleCanUnloadNow();
}

PLATFORM_COM_EXPORT HRESULT DllRegisterServer()
{
    const platform::RegistryScript scripts[] = {platform::ClassScript(kRegistration)};
    return platform::ModuleUpdateRegistry(scripts, {}, true);
}

PLATFORM_COM_EXPORT HRESULT DllUnregisterServer()
{
    const platform::RegistryScript scripts[] = {platform::ClassScript(kRegistration)};
    return platform::ModuleUpdateRegistry(scripts, {}, false);
}
