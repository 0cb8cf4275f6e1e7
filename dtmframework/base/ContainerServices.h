// The frame application's container services as the DTM's services reach them.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IContainerServices {
public:
    virtual ~IContainerServices() = default;
    // Asks the frame to open the control of the function call; false when it did not.
    virtual bool OpenActiveXRequest(const _bstr_t& /*functionCall*/) { return false; }
    // The frame's data-set lock: true only when the frame granted (or accepted) it; never raise.
    virtual bool LockDataSet() { return false; }
    virtual bool UnlockDataSet() { return false; }
    // Shows an FDT user message document through the frame's dialog service and answers the
    // pressed button (the default-button numbering of CUserDialog).
    virtual LONG ShowUserMessage(const _bstr_t& userMessage) = 0;
};
