// The exception with which a built-in function ends the running method. It derives from neither
// the standard nor the framework exception, so only the method runtime's own handler catches it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class CBuiltInAbortException {
public:
    CBuiltInAbortException(const _bstr_t& message, LONG code) : m_code(code), m_message(message) {}
    CBuiltInAbortException(const CBuiltInAbortException&) = default;
    CBuiltInAbortException& operator=(const CBuiltInAbortException&) = default;
    virtual ~CBuiltInAbortException() = default;

    LONG GetCode() const { return m_code; }
    _bstr_t GetMessage() const { return m_message; }

private:
    LONG m_code;
    _bstr_t m_message;
};
