// The device methods that run around editing, reading and writing a parameter.
#pragma once

#include "platform/com/Types.h"

class IOperations;

// Method ids are signed 32-bit; 0 means none.
class IParameterAction {
public:
    virtual ~IParameterAction() = default;
    virtual void SetPreEditAction(LONG methodId, IOperations* operations) = 0;
    virtual LONG GetPreEditAction() const = 0;
    // Appends to the post-edit actions.
    virtual void AddPostEditAction(LONG methodId, IOperations* operations) = 0;
    // The method id of the last post-edit action added.
    virtual LONG GetPostEditAction() const = 0;
    virtual void SetPreReadAction(LONG methodId) = 0;
    virtual LONG GetPreReadAction() const = 0;
    virtual void SetPreWriteAction(LONG methodId) = 0;
    virtual LONG GetPreWriteAction() const = 0;
    virtual void SetPostReadAction(LONG methodId) = 0;
    virtual LONG GetPostReadAction() const = 0;
    virtual void SetPostWriteAction(LONG methodId) = 0;
    virtual LONG GetPostWriteAction() const = 0;
};
