// The base of the built-ins that work without a page: the library runs them through
// ExecuteBasicBuiltIn and reads their results afterwards.
#pragma once

class CBuiltInBasicBase {
public:
    CBuiltInBasicBase() = default;
    CBuiltInBasicBase(const CBuiltInBasicBase&) = delete;
    CBuiltInBasicBase& operator=(const CBuiltInBasicBase&) = delete;
    virtual ~CBuiltInBasicBase() = default;
    virtual void Execute() {}
};
