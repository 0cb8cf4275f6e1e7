// Entry points of the test DTM library.
#include "tools/testdtm/TestDtm.h"

namespace {

// The same object feeds the class table and both registry scripts, so a changed ProgID or
// threading model applies to registering and unregistering alike.
const platform::ClassRegistration kRegistration{
    CLSID_TestDtm, L"TestDtm Class", kTestDtmProgId, kTestDtmIndependentProgId, L"Apartment", L"", L"", true};

const platform::ComClassEntry kClasses[] = {
    {&CLSID_TestDtm, &platform::CreateModuleObject<CTestDtm>, &kRegistration, true},
};

} // namespace

PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // Only ids in kClasses are served; another one gets CLASS_E_CLASSNOTAVAILABLE.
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
    // The script of DllRegisterServer with the last argument false, which removes the entries; a
    // second removal still returns S_OK.
    return platform::ModuleUpdateRegistry(scripts, {}, false);
}
