// Process-wide 32-bit ids and GUID texts.
#pragma once

#include "platform/com/Bstr.h"

class CIdGenerator {
public:
    virtual ~CIdGenerator() = default;

    // The next id, atomically: 2 is the first after loading; after 0xFFFFFFFF a warning
    // "Id overflow -> 0" is logged and the ids go on with 1, so 0 is never returned.
    DWORD GetId();
    // A new GUID in lower-case 8-4-4-4-12 form without braces; empty when the conversion fails.
    _bstr_t CreateGuidText();

    // Sets the shared counter (the last id handed out).
    static void SetCounterForTesting(DWORD value);
};
