// Entry points of the communication-events proxy library.
#include "tools/commevents/CommunicationEventsProxy.h"

namespace {

const platform::ClassRegistration kRegistration{CLSID_CommunicationEventsProxy,
                                                L"CommunicationEventsProxy Class",
                                                L"ZelkFrame.CommunicationEventsProxy.1",
                                                L"ZelkFrame.CommunicationEventsProxy",
                                                L"Apartment",
                                                L"",
                                                L"",
                                                false};

const platform::ComClassEntry kClasses[] = {
    {&CLSID_CommunicationEventsProxy, &platform::CreateModuleObject<CCommunicationEventsProxy>, &kRegistration, false},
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
