// HART date (day, month, year minus 1900; text year-month-day) and HART time (an unsigned count of
// 1/32 milliseconds; text hours:minutes:seconds) parameters.
#pragma once

#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"

class CDateParameter : public CPrimitiveParameter {
public:
    CDateParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name);

    DWORD GetSize() override;
    // 2000-01-01.
    void ApplyDefaultValue() override;
    // "%04d-%02d-%02d"; the bytes are not validated.
    _bstr_t GetEngineeringValue() override;
    // A date text whose fields are all valid; otherwise the translated "DATEPARAMETER_INVALID_DATE_FORMAT"
    // and nothing changes.
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;

    class CDateValueWrapper : public CValueWrapper {
    public:
        CDateValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        DWORD GetSize(WORD = WHOLE_VALUE) const override { return 3; }
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        // Every field is checked before any is written.
        void SetValueText(const _bstr_t& text, WORD index = WHOLE_VALUE) override;
        // Day 1 to 31, month 1 to 12, year 1900 to 2155; std::range_error otherwise.
        void SetDay(BYTE day, WORD index = WHOLE_VALUE) override;
        BYTE GetDay(WORD index = WHOLE_VALUE) override;
        void SetMonth(BYTE month, WORD index = WHOLE_VALUE) override;
        BYTE GetMonth(WORD index = WHOLE_VALUE) override;
        void SetYear(WORD year, WORD index = WHOLE_VALUE) override;
        WORD GetYear(WORD index = WHOLE_VALUE) override;

    private:
        BYTE ReadField(DWORD offset) const;
        void WriteField(DWORD offset, BYTE value);
    };
};

class CHartTimeParameter : public CPrimitiveParameter {
public:
    CHartTimeParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name);

    DWORD GetSize() override;
    // 00:00:00.
    void ApplyDefaultValue() override;
    _bstr_t GetEngineeringValue() override;
    // hours:minutes:seconds of a time of day (below 24:00:00); otherwise the translated
    // "HartTimeParameter_INVALID_TIME_FORMAT" and nothing changes.
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;

    class CHartTimeValueWrapper : public CValueWrapper {
    public:
        CHartTimeValueWrapper(LONG parameterId, IVirtualMemory* dataSet);
        DWORD GetSize(WORD = WHOLE_VALUE) const override { return 4; }
        // Hours are not reduced modulo 24; milliseconds are not shown.
        _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
        // Writes and notifies, also when the value is unchanged.
        void SetHartTime(DWORD time, WORD index = WHOLE_VALUE) override;
        DWORD GetHartTime(WORD index = WHOLE_VALUE) override;
    };
};

// Units of a HART time per second.
constexpr DWORD HART_TIME_UNITS_PER_SECOND = 32000;
