// A test DTM whose base is initialised with the object's own COM identity as its outer object, so
// that its release runs through the message decoupler: PrepareToRelease posts the close message
// to the decoupler's window on the creating thread, whose end announces OnPreparedToRelease,
// terminates the base and gives the identity back. Every IDtm and IPersistStreamInit call goes to
// the base's handler; the final release terminates the base.
#pragma once

#include "platform/com/ComModule.h"
#include "platform/fdt/FdtInterfaces.h"
#include "tools/decoupleddtm/DecoupledDtmBase.h"

class CDecoupledDtm : public platform::AggregatableComObject<IDtm, IPersistStreamInit> {
public:
    CDecoupledDtm() = default;

    // IDtm
    HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override;
    HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) override;
    HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) override;
    HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override;
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override;
    HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) override;
    HRESULT ReleaseCommunication(VARIANT_BOOL* result) override;
    HRESULT PrepareToDelete(VARIANT_BOOL* result) override;
    HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) override;
    HRESULT GetFunctions(BSTR operationState, BSTR* functions) override;
    HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) override;
    HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) override;

    // IPersistStreamInit
    HRESULT GetClassID(CLSID* classId) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT InitNew() override;

    // Initialises the base with the object's controlling identity; E_FAIL when it does not.
    HRESULT FinalConstruct() override;
    void FinalRelease() override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    CDecoupledDtmBase m_base;
};
