// The client test library: creates classes by ProgID from inside a library of its own.
#include "dtmframework/foundation/IdGenerator.h"
#include "platform/com/ComModule.h"
#include "tools/testdtm/TestLibrary.h"

namespace {

// Keeps no state of its own. What it answers comes from the registry and from the objects this
// library holds for the whole process, which is what lets a test compare them with those of the
// DTM library.
class CTestClient : public platform::AggregatableComObject<ITestLibrary> {
public:
    HRESULT CreateByProgId(BSTR progId, IUnknown** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        CLSID clsid{};
        const HRESULT hr = CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr))
            return hr;
        // The class may live in another library: "ZelkTest.TestDtm" leads to CLSID_TestDtm, and
        // the object then comes from the DTM library, which is loaded if necessary.
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(object));
    }
    HRESULT NextId(DWORD* id) override
    {
        // The generator is the copy linked into this library, so ids drawn in the DTM library do
        // not advance it.
        if (!id)
            return E_POINTER;
        *id = CIdGenerator().GetId();
        return S_OK;
    }
    HRESULT ModuleLocks(LONG* locks) override
    {
        if (!locks)
            return E_POINTER;
        *locks = platform::ComModule::Instance().LockCount();
        return S_OK;
    }
};

// With the model Both the object is created directly in the caller's apartment, single-threaded or
// not.
const platform::ClassRegistration kRegistration{
    CLSID_TestClient, L"TestClient Class", kTestClientProgId, L"ZelkTest.TestClient", L"Both", L"", L"", false};

// Creating this class with an outer object fails with CLASS_E_NOAGGREGATION.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_TestClient, &platform::CreateModuleObject<CTestClient>, &kRegistration, false},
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
    // True writes the entries; DllUnregisterServer passes false with the same script to remove
    // them.
    return platform::ModuleUpdateRegistry(scripts, {}, true);
}

PLATFORM_COM_EXPORT HRESULT DllUnregisterServer()
{
    const platform::RegistryScript scripts[] = {platform::ClassScript(kRegistration)};
    return platform::ModuleUpdateRegistry(scripts, {}, false);
}
