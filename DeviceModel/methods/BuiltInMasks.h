// The masks with which a method judges the outcome of its device exchanges.
#pragma once

class IBuiltInMasks {
public:
    virtual ~IBuiltInMasks() = default;
    // Every mask back to its default.
    virtual void Reset() = 0;
};
