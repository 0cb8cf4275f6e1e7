// IEEE 754 double-precision parameter. Typed input must be a finite number inside the ranges, or
// it is refused and nothing is stored.
#pragma once

#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"

class CDoubleParameter : public CNumericParameter {
public:
    CDoubleParameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);

    bool HasTypeLimitsOnly() override { return RangesAreTypeLimits(); }
    // NaN is invalid; an infinity is valid only when the range is open on that side.
    bool ValidateWithMessage(_bstr_t& message) override;

    class CDoubleValueWrapper : public CValueWrapper {
    public:
        CDoubleValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        double GetDouble(WORD index = WHOLE_VALUE) override;
        void SetFloat(float value, WORD index = WHOLE_VALUE) override;
        void SetDouble(double value, WORD index = WHOLE_VALUE) override;
        void SetInt16(SHORT value, WORD index = WHOLE_VALUE) override;
        void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
        void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
        DWORD GetSize(WORD = WHOLE_VALUE) const override { return 8; }
    };

protected:
    double GetTypeMinimum() const override;
    double GetTypeMaximum() const override;
    bool StoreParsed(double stored, _bstr_t& message) override;
};
