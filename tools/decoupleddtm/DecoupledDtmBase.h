// The DTM base of the decoupled test DTM: it accepts every device type and answers the class of
// the test DTM; everything else is the framework's default. Its factory makes the framework's UI
// manager and a message decoupler window on the calling thread.
#pragma once

#include "dtmframework/base/DTMBase.h"

class CDecoupledDtmFactory : public IDTMBaseFactory {
public:
    std::unique_ptr<CUIManager> CreateUIManager() override;
    std::unique_ptr<IMessageDecoupler> CreateMessageDecoupler(IDecoupledMessages* receiver) override;

    // The library's one factory; it holds no state and lives as long as the library.
    static CDecoupledDtmFactory& Instance();
};

class CDecoupledDtmBase : public CDTMBase {
public:
    CDecoupledDtmBase() : CDTMBase(CDecoupledDtmFactory::Instance()) {}

    bool Callback_IsDeviceTypeSupported(CDeviceType* deviceType) override { return deviceType != nullptr; }
    void Callback_GetClassID(GUID* classId) override;
};
