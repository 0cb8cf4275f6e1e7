// The DTM's functions as the base's handlers reach them: the functions document, the execution
// of a function and the user-interface control of a function. Each call raises the framework
// exception when it cannot do its work.
#pragma once

#include "platform/com/Bstr.h"

class IFunctionManager {
public:
    virtual ~IFunctionManager() = default;
    // The functions document for the operation state.
    virtual _bstr_t GetXML(const _bstr_t& operationState) = 0;
    // Runs the function of the call document; user-interface functions are refused (530).
    virtual void ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall) = 0;
    // The ProgID of the function's user-interface control.
    virtual _bstr_t FindActiveXProgId(const _bstr_t& functionCall) = 0;
    // The class identifier of the function's control, upper case and without braces.
    virtual _bstr_t FindActiveXClassId(const _bstr_t& functionCall) = 0;
};
