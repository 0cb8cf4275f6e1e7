// The base of the HART send built-ins: one command exchange through the HART communication
// service, judged by the method's abort and retry masks, repeated (200 ms apart on the clock)
// while a retry mask matches, followed by command 48 when the device has more status, and ended
// with a built-in abort when a mask says abort or the exchange fails.
#pragma once

#include "DeviceModel/methods/BuiltinComBase.h"

#include "platform/com/Types.h"

struct CCommandIdentifier;
class CHARTBuiltInMasks;
class ICommunication;
class IIdentificationService;
class IVirtualMemory;

class CHARTBuiltInComBase : public CBuiltinComBase {
public:
    static constexpr DWORD kRetryDelay = 200;

    CHARTBuiltInComBase(IVirtualMemory* dataSet, ICommunication* communication,
                        IIdentificationService* identificationService, CHARTBuiltInMasks* masks);

    // 0 after a successful exchange, 2 after a failed one.
    LONG GetResult() const { return m_result; }
    // The exchanges made so far.
    DWORD GetRetryCount() const { return m_retryCounter; }

protected:
    // One send. status, when given, receives the code twice and the device status byte;
    // additionalStatus: whether command 48 may follow. Raises CBuiltInAbortException: code 1 for
    // a communication service that is not the HART one, code 5 for anything that fails inside
    // the exchange (a mask that says abort, the retries exceeded, a failed exchange), with the
    // failure's text.
    void Exchange(CCommandIdentifier& command, BYTE* status, bool additionalStatus, const wchar_t* location);

    LONG m_result = 0;
    IVirtualMemory* m_pDataSet;
    ICommunication* m_pCommunication;
    IIdentificationService* m_pIdentificationService;
    CHARTBuiltInMasks* m_pMasks;
    DWORD m_retryCounter = 0;
};
