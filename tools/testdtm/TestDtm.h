// A small DTM for the tests of activation and of calls across apartments. IDtm::Environment keeps
// the container in the global interface table; InitNew asks it for a save from the calling
// thread, Config from a decoupled thread of the framework; PrepareToRelease starts a release thread
// that holds a reference on the library, announces OnPreparedToRelease through the container's
// IDtmEvents and ends with FreeLibraryAndExitThread. IPersistStreamInit keeps one counter.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/fdt/FdtInterfaces.h"
#include "tools/testdtm/TestLibrary.h"

#include <string>

class CTestDtm : public platform::AggregatableComObject<IDtm, IPersistStreamInit, ITestLibrary> {
public:
    CTestDtm() = default;
    ~CTestDtm() override;

    // IDtm
    HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override;
    HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) override;
    HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) override;
    HRESULT SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override;
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetFunctions(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IPersistStreamInit
    HRESULT GetClassID(CLSID* classId) override;
    HRESULT IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT InitNew() override;

    // ITestLibrary
    HRESULT CreateByProgId(BSTR progId, IUnknown** object) override;
    HRESULT NextId(DWORD* id) override;
    HRESULT ModuleLocks(LONG* locks) override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    HRESULT AskForSave(VARIANT_BOOL* accepted);

    std::wstring m_systemTag;
    DWORD m_containerCookie = 0;
    LONG m_saved = 0;
    bool m_dirty = false;
};
