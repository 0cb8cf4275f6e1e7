// The frame's interfaces for any thread of the DTM: each call fetches them from the global
// interface table, so the pointer is valid on the calling thread. Each may be null.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/fdt/CommunicationInterfaces.h"
#include "platform/fdt/FrameInterfaces.h"

class IFdtInterfaceAccess {
public:
    virtual ~IFdtInterfaceAccess() = default;
    virtual CComPtr<IFdtCommunication> GetFdtCommunication() = 0;
    virtual CComPtr<IFdtContainer> GetFdtContainer() = 0;
    virtual CComPtr<IDtmEvents> GetDtmEvents() = 0;
    virtual CComPtr<IDtmEvents2> GetDtmEvents2() = 0;
    virtual CComPtr<IDtmScanEvents> GetDtmScanEvents() = 0;
    virtual CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() = 0;
};
