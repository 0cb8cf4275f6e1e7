// A DTM of the tests: its IDtm answers nothing; whether it offers base services, and how they
// answer, is the test's choice.
#pragma once

#include "platform/fdt/DtmInterfaces.h"
#include "uiframework/shell/tests/FakeDtmServices.h"

namespace shelltest {

class FakeDtm : public platform::ComObject<IDtm> {
public:
    // services: answered for IDTMBaseServices (null: the DTM offers none); queryFailure: a
    // QueryInterface result other than E_NOINTERFACE for the services.
    explicit FakeDtm(FakeDtmServices* services, HRESULT queryFailure = S_OK)
        : m_services(services), m_queryFailure(queryFailure)
    {
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IDTMBaseServices)) {
            *object = nullptr;
            if (FAILED(m_queryFailure))
                return m_queryFailure;
            if (!m_services)
                return E_NOINTERFACE;
            return m_services->QueryInterface(iid, object);
        }
        return platform::ComObject<IDtm>::QueryInterface(iid, object);
    }
    HRESULT Environment(BSTR, IFdtContainer*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT InitNew(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Config(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetFunctions(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    CComPtr<FakeDtmServices> m_services;
    HRESULT m_queryFailure;
};

} // namespace shelltest
