// The eight integer parameters: unsigned and signed, 8, 16, 24 and 32 bits. Ranges, formats, texts
// and validation are those of the numeric parameter; each class adds its value type, its wrapper,
// the storing of typed input and its type limits.
//
// Typed input is rounded half away from zero; a value outside the type's limits or outside every
// range is refused with the range message and nothing is stored.
#pragma once

#include "DeviceModel/parameters/IntegerValueWrappers.h"
#include "DeviceModel/parameters/NumericParameter.h"

// The macro ends in its protected section, so a class that declares more public members after it
// must open "public:" again. The limits are doubles, which hold every 32-bit integer exactly, so
// comparing a rounded value with them loses nothing. StoreParsed is the last step of the base's
// input path: it receives the value after scale and offset were taken out and returns false with a
// message when it refuses.
#define ZELK_INTEGER_PARAMETER_COMMON(ClassName)                                                                       \
public:                                                                                                                \
    ClassName(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);                                                  \
    bool HasTypeLimitsOnly() override                                                                                  \
    {                                                                                                                  \
        return RangesAreTypeLimits();                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
protected:                                                                                                             \
    double GetTypeMinimum() const override;                                                                            \
    double GetTypeMaximum() const override;                                                                            \
    bool StoreParsed(double stored, _bstr_t& message) override;

// Limits are 0 to 255, and rounding comes before the limit check: with no range set, 255.4 becomes
// 255, while 255.5 becomes 256 and is refused.
class CUInt8Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CUInt8Parameter)
};

class CUInt16Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CUInt16Parameter)
};

// C++ has no 24-bit integer type, so values travel in 32-bit types and the upper limit, 16777215,
// has to be checked explicitly.
class CUInt24Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CUInt24Parameter)
};

class CUInt32Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CUInt32Parameter)
};

class CInt8Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CInt8Parameter)
public:
    // The base class does the reading, comparing and writing; what is left here is the conversion
    // to and from the C++ types that suit one signed byte.
    class CInt8ValueWrapper : public CIntegerValueWrapper {
    public:
        CInt8ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        // C++ takes a default argument from the static type of the call, not from the override
        // that runs, so each override must repeat the same default as the base declaration.
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        SHORT GetInt16(WORD index = WHOLE_VALUE) override;
        LONG GetInt32(WORD index = WHOLE_VALUE) override;
        std::int8_t GetInt8(WORD index = WHOLE_VALUE) override;
        // Every std::int8_t fits the byte, so only the LONG setter below needs a range check.
        void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
        // Values outside -128 .. 127 are ignored.
        void SetInt32(LONG value, WORD index = WHOLE_VALUE) override;
    };
};

class CInt16Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CInt16Parameter)
public:
    void SetValue(SHORT value);
    SHORT GetValue();

    // The narrow setters take SHORT, std::int8_t and BYTE, whose whole ranges fit in a signed
    // 16-bit value. A WORD such as 40000 would not, and no setter for it is overridden here.
    class CInt16ValueWrapper : public CIntegerValueWrapper {
    public:
        CInt16ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        SHORT GetInt16(WORD index = WHOLE_VALUE) override;
        LONG GetInt32(WORD index = WHOLE_VALUE) override;
        void SetInt16(SHORT value, WORD index = WHOLE_VALUE) override;
        void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
        void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
        // Values outside -32768 .. 32767 are ignored.
        void SetInt32(LONG value, WORD index = WHOLE_VALUE) override;
    };
};

class CInt24Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CInt24Parameter)
public:
    // An argument that does not fit raises an exception here, whereas the 8-bit and 16-bit signed
    // wrappers drop it silently, so code that handles all widths must be ready for both outcomes.
    class CInt24ValueWrapper : public CIntegerValueWrapper {
    public:
        CInt24ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        LONG GetInt32(WORD index = WHOLE_VALUE) override;
        void SetInt16(SHORT value, WORD index = WHOLE_VALUE) override;
        void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
        // Values outside -8388608 .. 8388607 are refused with std::range_error.
        void SetInt32(LONG value, WORD index = WHOLE_VALUE) override;
    };
};

class CInt32Parameter : public CNumericParameter {
    ZELK_INTEGER_PARAMETER_COMMON(CInt32Parameter)
public:
    // Every LONG fits, so no setter here has a value to refuse. BYTE and WORD arguments fit as
    // well, as 65535 is far below the upper limit of 2147483647.
    class CInt32ValueWrapper : public CIntegerValueWrapper {
    public:
        CInt32ValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        LONG GetInt32(WORD index = WHOLE_VALUE) override;
        void SetInt16(SHORT value, WORD index = WHOLE_VALUE) override;
        void SetInt32(LONG value, WORD index = WHOLE_VALUE) override;
        void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
        void SetUInt16(WORD value, WORD index = WHOLE_VALUE) override;
        void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
    };
};

#undef ZELK_INTEGER_PARAMETER_COMMON
