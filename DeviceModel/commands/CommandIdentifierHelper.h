// Reads a command use from its XML form: <CommandIdentifier commandNumber='48' commandTransaction='0'/>.
#pragma once

#include "platform/com/Bstr.h"

class CCommandIdentifierHelper {
public:
    CCommandIdentifierHelper() = default;
    virtual ~CCommandIdentifierHelper() = default;

    // Fills both numbers from the document. A document without a CommandIdentifier element is
    // refused with the framework exception, so that no command is sent by chance; the errors of
    // the loader and of the conversions (numbers from 0 to 255) reach the caller.
    void Parse(const _bstr_t& xml);

    int m_commandNumber = -1;
    int m_transactionNumber = -1;
};
