// The base of the built-ins that talk to the device: the library runs them through
// ExecuteComBuiltIn.
#pragma once

class CBuiltinComBase {
public:
    CBuiltinComBase() = default;
    CBuiltinComBase(const CBuiltinComBase&) = delete;
    CBuiltinComBase& operator=(const CBuiltinComBase&) = delete;
    virtual ~CBuiltinComBase() = default;
    virtual void Execute() = 0;
};
