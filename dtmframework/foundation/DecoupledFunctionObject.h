// A unit of deferred work, for the invoke decoupler and the worker queues.
#pragma once

class IDecoupledFunctionObject {
public:
    virtual ~IDecoupledFunctionObject() = default;
    virtual void Execute() = 0;
};
