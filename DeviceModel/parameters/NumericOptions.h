// The options of a numeric parameter: formats, ranges, scale, offset and default value.
#pragma once

#include "DeviceModel/parameters/NumericRange.h"
#include "DeviceModel/parameters/SharedTexts.h"

#include "platform/com/Bstr.h"

// Base of the option records of parameters.
class CParameterOptions {
public:
    virtual ~CParameterOptions() = default;
};

// One block of options can serve many parameters (see CNumericParameter::ShareOptions): such a
// block is never changed after it is made.
class CNumericOptions : public CParameterOptions {
public:
    CNumericOptions() = default;
    // A copy with a range chain of its own.
    CNumericOptions(const CNumericOptions& other);
    CNumericOptions& operator=(const CNumericOptions&) = delete;
    ~CNumericOptions() override { delete m_ranges; }

    // printf-style formats; empty selects the built-in number formatting.
    const _bstr_t& GetDisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const CSharedText& format) { m_displayFormat = format.Get(); }
    // The same format as it is, not looked up among the shared texts.
    void KeepDisplayFormat(const _bstr_t& format) { m_displayFormat = format; }
    const _bstr_t& GetEditFormat() const { return m_editFormat; }
    void SetEditFormat(const CSharedText& format) { m_editFormat = format.Get(); }

    // The first range of the chain, null when every value is allowed.
    const CNumericRange* GetRanges() const { return m_ranges; }
    CNumericRange* Ranges() { return m_ranges; }
    // Takes ownership; the old chain is deleted.
    void SetRanges(CNumericRange* ranges)
    {
        if (ranges != m_ranges) {
            delete m_ranges;
            m_ranges = ranges;
        }
    }

    double GetOffset() const { return m_offset; }
    void SetOffset(double offset) { m_offset = offset; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    // An engineering value.
    double GetDefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(double value) { m_defaultValue = value; }

private:
    _bstr_t m_displayFormat{SharedTexts::Empty()};
    _bstr_t m_editFormat{SharedTexts::Empty()};
    CNumericRange* m_ranges = nullptr;
    double m_offset = 0.0;
    double m_scale = 1.0;
    double m_defaultValue = 0.0;
};

inline CNumericOptions::CNumericOptions(const CNumericOptions& other)
    : CParameterOptions(), m_displayFormat(other.m_displayFormat), m_editFormat(other.m_editFormat),
      m_offset(other.m_offset), m_scale(other.m_scale), m_defaultValue(other.m_defaultValue)
{
    CNumericRange* last = nullptr;
    for (const CNumericRange* range = other.m_ranges; range != nullptr; range = range->GetNext()) {
        auto* copy = new CNumericRange(range->GetMinimum(), range->GetMaximum());
        if (last == nullptr) {
            m_ranges = copy;
        } else {
            last->SetNext(copy);
        }
        last = copy;
    }
}
