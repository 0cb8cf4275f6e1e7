// The entries of the function manager: one object per DTM function, asked for the function's
// marks while the functions document is refreshed.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IDTMNotification;

class IFunction {
public:
    virtual ~IFunction() = default;
    virtual LONG GetId() = 0;
    virtual bool IsEnabled(LONG operationPhase) = 0;
    virtual bool IsVisible(LONG operationPhase) = 0;
    virtual bool IsChecked(LONG operationPhase) = 0;
    virtual bool HasLabel() = 0;
    virtual _bstr_t GetLabel() = 0;
    virtual bool HasName() = 0;
    virtual _bstr_t GetName() = 0;
};

// A function whose user interface is a control.
class IFunctionActiveXInfo {
public:
    virtual ~IFunctionActiveXInfo() = default;
    virtual _bstr_t GetProgId() = 0;
};

// A function that can be executed for the frame; the notification interface may be null.
class IFunctionCommand {
public:
    virtual ~IFunctionCommand() = default;
    virtual bool Execute(const _bstr_t& invokeId, IDTMNotification* notification) = 0;
};

// When a function is available: 0 only while communication is set, 1 only while it is not,
// 2 (and any other value) always.
using FunctionAvailability = LONG;
constexpr FunctionAvailability FunctionAvailableOnline = 0;
constexpr FunctionAvailability FunctionAvailableOffline = 1;
constexpr FunctionAvailability FunctionAvailableAlways = 2;
