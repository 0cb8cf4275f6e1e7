// Value access refused by the parameters that hold no value bytes of their own (images,
// collections, index arrays): each operation throws the translated unsupported-operation error.
#pragma once

#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/TranslatedError.h"

// Gives a class derived from CParameterBase overrides that refuse each way to reach a value: raw
// bytes, wrapper, typed text and unit. A class names it once in its body, without a semicolon, and
// the overrides take the access level in force there, public in CStandardCollectionParameter. The
// bodies need no return statement because ThrowUnsupportedOperation is declared noreturn. GetSize
// is not covered, so the class defines it itself. Since each function is marked override, a
// changed signature in the base stops the build here. Every line but the last must end in its
// backslash, and a line comment inside would swallow the lines joined after it.
#define ZELK_REFUSE_VALUE_ACCESS                                                                                       \
    void SetData(const BYTE*) override                                                                                 \
    {                                                                                                                  \
        ThrowUnsupportedOperation();                                                                                   \
    }                                                                                                                  \
    BYTE* GetData() override                                                                                           \
    {                                                                                                                  \
        ThrowUnsupportedOperation();                                                                                   \
    }                                                                                                                  \
    BYTE* GetRawData() override                                                                                        \
    {                                                                                                                  \
        ThrowUnsupportedOperation();                                                                                   \
    }                                                                                                                  \
    CValueWrapper* GetValueWrapper() const override                                                                    \
    {                                                                                                                  \
        ThrowUnsupportedOperation();                                                                                   \
    }                                                                                                                  \
    _bstr_t GetEngineeringValue() override                                                                             \
    {                                                                                                                  \
        ThrowUnsupportedOperation();                                                                                   \
    }                                                                                                                  \
    bool SetFromEngineeringValue(const _bstr_t&, _bstr_t&) override                                                    \
    {                                                                                                                  \
        ThrowUnsupportedOperation();                                                                                   \
    }                                                                                                                  \
    _bstr_t GetUnitText() override                                                                                     \
    {                                                                                                                  \
        ThrowUnsupportedOperation();                                                                                   \
    }
