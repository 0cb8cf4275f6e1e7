// IEEE 754 single-precision parameter. NaN and the infinities are values a device reports for
// "not available" and "beyond the representable range"; typed input must be a finite number
// inside the float range and the ranges, or it is refused and nothing is stored.
#pragma once

#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"

class CFloatParameter : public CNumericParameter {
public:
    CFloatParameter(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);

    bool HasTypeLimitsOnly() override { return RangesAreTypeLimits(); }
    // NaN is valid; an infinity is valid when the range is open or ends at the float limit.
    bool ValidateWithMessage(_bstr_t& message) override;
    float GetValue();

    class CFloatValueWrapper : public CValueWrapper {
    public:
        CFloatValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        double GetDouble(WORD index = WHOLE_VALUE) override;
        float GetFloat(WORD index = WHOLE_VALUE) override;
        void SetFloat(float value, WORD index = WHOLE_VALUE) override;
        void SetInt16(SHORT value, WORD index = WHOLE_VALUE) override;
        void SetInt8(std::int8_t value, WORD index = WHOLE_VALUE) override;
        void SetUInt8(BYTE value, WORD index = WHOLE_VALUE) override;
        DWORD GetSize(WORD = WHOLE_VALUE) const override { return 4; }
    };

protected:
    double GetTypeMinimum() const override;
    double GetTypeMaximum() const override;
    // On success the message is that of ValidateWithMessage and the answer is true.
    bool StoreParsed(double stored, _bstr_t& message) override;
};
