// The integer range validators: a value parses in the validator's radix, lies within the limits and,
// with a step, is divisible by it. Messages are the control texts 20 (range), 22 (no whole number)
// and 24 (step); numbers in messages are decimal.
#pragma once

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "uiframework/editmodel/Validator.h"
#include "uiframework/shell/TextResource.h"

#include <cstdint>
#include <exception>
#include <limits>

template <class T> class TValidatorNumericRange : public IValidator {
public:
    bool Validate(const VARIANT& value) override
    {
        m_message = L"";
        T number{};
        try {
            const _bstr_t text = _variant_t(value);
            number = Parse(text, m_radix);
        } catch (...) {
            if (m_textResource)
                m_message = m_textResource->GetText(22);
            return false;
        }
        if (number < m_minimum || number > m_maximum) {
            if (m_textResource) {
                m_message = CStringUtilities::Format(m_textResource->GetText(20), L"{min}", Format(m_minimum, m_radix));
                m_message = CStringUtilities::Format(m_message, L"{max}", Format(m_maximum, m_radix));
            }
            return false;
        }
        if (!HasStep())
            return true;
        if (number % m_step == 0)
            return true;
        if (m_textResource)
            m_message = CStringUtilities::Format(m_textResource->GetText(24), L"{step}", Format(m_step, m_radix));
        return false;
    }
    _bstr_t GetMessage() const override { return m_message; }

    T GetMinimum() const { return m_minimum; }
    T GetMaximum() const { return m_maximum; }
    T GetStep() const { return m_step; }
    int GetRadix() const { return m_radix; }

protected:
    TValidatorNumericRange(ITextResource* textResource, T minimum, T maximum, T step, int radix)
        : m_textResource(textResource), m_minimum(minimum), m_maximum(maximum), m_step(step), m_radix(radix)
    {
    }
    // The typed text as a number; raises when it is none.
    virtual T Parse(const _bstr_t& text, int radix) const = 0;
    // Decimal, whatever the radix.
    virtual _bstr_t Format(T value, int /*radix*/) const { return CConversions::to_string(value); }

private:
    // A negative step of a signed range, like 0, checks nothing.
    bool HasStep() const
    {
        if constexpr (std::numeric_limits<T>::is_signed)
            return m_step > 0;
        else
            return m_step != 0;
    }

    ITextResource* m_textResource;
    _bstr_t m_message = L"";
    T m_minimum;
    T m_maximum;
    T m_step;
    int m_radix;
};

namespace validator_limits {
// A limit text: empty gives the fallback, anything else must be a number of the reader.
template <class T, class Reader> T Read(const _bstr_t& text, T fallback, Reader read)
{
    return text.length() == 0 ? fallback : read(text.c_str());
}
} // namespace validator_limits

// Unsigned 32-bit values typed in binary; the limits may be written with a base prefix.
class CValidatorNumericRangeBase2 : public TValidatorNumericRange<ULONG> {
public:
    CValidatorNumericRangeBase2(ITextResource* textResource, const _bstr_t& minimum, const _bstr_t& maximum)
        : TValidatorNumericRange(textResource, ReadLimit(minimum, 0), ReadLimit(maximum, UINT32_MAX), 0, 2)
    {
    }

protected:
    ULONG Parse(const _bstr_t& text, int radix) const override { return CConversions::to_ulong(text.c_str(), radix); }
    static ULONG ReadLimit(const _bstr_t& text, ULONG fallback)
    {
        return validator_limits::Read(text, fallback, [](const wchar_t* t) { return CConversions::to_ulong(t, 0); });
    }
};

// Unsigned 32-bit values typed in hexadecimal.
class CValidatorNumericRangeBase16 : public TValidatorNumericRange<ULONG> {
public:
    CValidatorNumericRangeBase16(ITextResource* textResource, const _bstr_t& minimum, const _bstr_t& maximum)
        : TValidatorNumericRange(textResource, ReadLimit(minimum, 0), ReadLimit(maximum, UINT32_MAX), 0, 16)
    {
    }

protected:
    ULONG Parse(const _bstr_t& text, int radix) const override { return CConversions::to_ulong(text.c_str(), radix); }
    static ULONG ReadLimit(const _bstr_t& text, ULONG fallback)
    {
        return validator_limits::Read(text, fallback, [](const wchar_t* t) { return CConversions::to_ulong(t, 0); });
    }
};

// Signed 64-bit decimal values with an optional step.
class CValidatorNumericRange : public TValidatorNumericRange<LONGLONG> {
public:
    CValidatorNumericRange(ITextResource* textResource, const _bstr_t& minimum, const _bstr_t& maximum,
                           const _bstr_t& step)
        : TValidatorNumericRange(textResource, ReadLimit(minimum, INT64_MIN), ReadLimit(maximum, INT64_MAX),
                                 ReadLimit(step, 0), 10)
    {
    }

protected:
    LONGLONG Parse(const _bstr_t& text, int) const override { return CConversions::to_int64(text.c_str()); }
    static LONGLONG ReadLimit(const _bstr_t& text, LONGLONG fallback)
    {
        return validator_limits::Read(text, fallback, [](const wchar_t* t) { return CConversions::to_int64(t); });
    }
};

// Unsigned 64-bit decimal values with an optional step.
class CValidatorNumericRangeUnsigned : public TValidatorNumericRange<ULONGLONG> {
public:
    CValidatorNumericRangeUnsigned(ITextResource* textResource, const _bstr_t& minimum, const _bstr_t& maximum,
                                   const _bstr_t& step)
        : TValidatorNumericRange(textResource, ReadLimit(minimum, 0), ReadLimit(maximum, UINT64_MAX),
                                 ReadLimit(step, 0), 10)
    {
    }

protected:
    ULONGLONG Parse(const _bstr_t& text, int) const override { return CConversions::to_uint64(text.c_str()); }
    static ULONGLONG ReadLimit(const _bstr_t& text, ULONGLONG fallback)
    {
        return validator_limits::Read(text, fallback, [](const wchar_t* t) { return CConversions::to_uint64(t); });
    }
};
