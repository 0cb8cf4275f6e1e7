// The frame application's container services as the DTM's services reach them.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IContainerServices {
public:
    virtual ~IContainerServices() = default;
    // Shows an FDT user message document through the frame's dialog service and answers the
    // pressed button (the default-button numbering of CUserDialog).
    virtual LONG ShowUserMessage(const _bstr_t& userMessage) = 0;
};
