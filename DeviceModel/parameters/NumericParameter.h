// The common base of every parameter whose value is a number: ranges, display and edit formats,
// the linear conversion between stored and engineering value, the default value, limit texts,
// the parsing of typed input and the validation with a translated message.
//
// Engineering value = scale * (stored + offset); stored = engineering / scale - offset.
#pragma once

#include "DeviceModel/parameters/NumericOptions.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"

#include <functional>
#include <memory>

class CNumericParameter : public CPrimitiveParameter {
public:
    ~CNumericParameter() override;

    DWORD GetSize() override;
    // Sets the default value as if the user had typed the text that prints it exactly.
    void ApplyDefaultValue() override;

    // Takes ownership of the range (and of any chain behind it) and appends it.
    virtual void AddRange(CNumericRange* range);
    virtual void AddRange(double minimum, double maximum);
    // Deletes the chain and makes the given range the only one.
    virtual void SetRange(CNumericRange* range);
    // Without ranges, each creates a first range open on the other side. The index must name an
    // existing range (std::out_of_range otherwise).
    virtual void SetMaximum(double value, LONG rangeIndex);
    virtual void SetMinimum(double value, LONG rangeIndex);
    // True without ranges, or when the value lies in a range (absolute tolerance 0.00001).
    virtual bool IsInRange(double value);
    // Tests the current value as it is displayed.
    virtual bool IsValueInRange();
    // True when the ranges are just the type's own limits.
    virtual bool HasTypeLimitsOnly() = 0;
    virtual const CNumericRange* GetRanges() const;
    virtual void SetDisplayFormat(const _bstr_t& format);
    virtual void SetEditFormat(const _bstr_t& format);
    void SetDisplayFormat(const CSharedText& format);
    void SetEditFormat(const CSharedText& format);
    virtual void SetScale(double scale);
    virtual double GetScale();
    virtual void SetOffset(double offset);
    virtual double GetOffset();
    // The first range's bound times the scale, or the type's own limit.
    virtual _bstr_t GetMinimumText();
    virtual _bstr_t GetMaximumText();
    // A range bound in the display unit, formatted as the limit texts are; an open bound (of the
    // largest double magnitude) gives the type's own limit of that side.
    _bstr_t GetLimitText(double limit, bool maximum);
    virtual bool ValidateWithMessage(_bstr_t& message);
    // The translated range message with the minimum and maximum texts filled in.
    virtual _bstr_t FormatRangeError();
    virtual _bstr_t GetInvalidFormatText();

    _bstr_t GetEngineeringValue() override;
    // Typed text: parsed, then stored by the type's rules (StoreParsed).
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;
    // An engineering value stored as the text that prints it exactly would be, without the text:
    // a value that is no finite number is refused as its text is.
    bool SetFromEngineeringNumber(double engineering, _bstr_t& message);

    const CNumericOptions& GetOptions() const;
    // Takes options that other parameters may share: they are never changed through this one, the
    // first change gives it a copy of its own.
    void ShareOptions(std::shared_ptr<const CNumericOptions> options);
    // The shared options the parameter reads, null when it has none or options of its own.
    const CNumericOptions* GetSharedOptions() const { return m_optionsShared ? m_options.get() : nullptr; }
    // An engineering value; it is not applied.
    void SetDefaultValue(double value);
    double GetDefaultValue();
    // Display of a number in the display format (real or integer formatting by value type).
    _bstr_t FormatNumber(double value);

    // The last text that failed to parse, and whether the last input was rejected for its format.
    _bstr_t GetRejectedInputText() const { return m_rejectedInput; }
    bool IsInputRejected() const { return m_inputRejected != 0; }
    // Puts back what the two answered before, for a caller that undoes an input.
    void RestoreInputState(bool rejected, const _bstr_t& rejectedText)
    {
        m_inputRejected = rejected ? 1 : 0;
        m_rejectedInput = rejectedText;
    }

protected:
    CNumericParameter(IVirtualMemory* owner, LONG id);

    // The type's own limits, used for the limit texts and for refusing values that do not fit.
    virtual double GetTypeMinimum() const = 0;
    virtual double GetTypeMaximum() const = 0;
    _bstr_t TypeLimitText(bool maximum) const;

    // Parses typed text into a stored value: false with the invalid-number message (and the text
    // remembered as rejected) when it is not a finite number.
    bool ParseEngineeringText(const _bstr_t& text, _bstr_t& message, double& stored);
    // A finite engineering value taken as valid input: the stored value it gives.
    double AcceptEngineering(double engineering);
    // The step after a successful parse: the type's checks of the stored value and its write.
    virtual bool StoreParsed(double stored, _bstr_t& message) = 0;
    // The integer form of that step: round half away from zero, refuse a value outside the
    // type's limits or outside every range (nothing is stored then), otherwise store it.
    bool StoreInteger(double stored, _bstr_t& message, const std::function<void(double rounded)>& store);
    // True when a range's bounds are exactly the type limits and it is the only range.
    bool RangesAreTypeLimits();

private:
    // The options to change: a shared block is copied first.
    CNumericOptions& EditOptions();
    // Keeps the display format as the formatting brought it to lower case, when it did.
    void KeepFormattedDisplayFormat(const _bstr_t& format);

    // Null until an option is set; shared with other parameters while m_optionsShared is set,
    // otherwise the parameter's own.
    std::shared_ptr<const CNumericOptions> m_options;
    _bstr_t m_rejectedInput;
    BYTE m_inputRejected = 0;
    bool m_optionsShared = false;
};

// Rounds half away from zero and truncates toward zero.
double RoundHalfAwayFromZero(double value);
