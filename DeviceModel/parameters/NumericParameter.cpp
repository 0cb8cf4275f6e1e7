/*
 * Converts between a parameter's stored number and the engineering value shown to users, and
 * checks values against ranges. Display computes scale * (stored + offset) and formats it; input
 * is parsed, put through the inverse formula and handed to the derived class's StoreParsed.
 * Formats, ranges, scale, offset and default sit in an options block that several parameters may
 * share, so every change goes through EditOptions, which copies a shared block first. Text that is
 * no number is remembered as rejected until AcceptEngineering clears it, and ValidateWithMessage
 * reports it ahead of any range error.
 */
#include "DeviceModel/parameters/NumericParameter.h"

#include "DeviceModel/parameters/NumberFormatting.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// An absolute tolerance, whatever the size of the limit: with a maximum of 10, 10.000005 is
// accepted and 10.0001 is not.
constexpr double RANGE_TOLERANCE = 0.00001;

// Throws for a negative index or one past the end of the chain and never returns null, so callers
// use the result directly.
CNumericRange* RangeAt(CNumericRange* first, LONG index)
{
    if (index < 0) {
        throw std::out_of_range("Range index out of range");
    }
    CNumericRange* range = first;
    for (LONG i = 0; range != nullptr && i < index; ++i) {
        range = range->GetNext();
    }
    if (range == nullptr) {
        throw std::out_of_range("Range index out of range");
    }
    return range;
}

} // namespace

// 2.5 gives trunc(3.0) = 3 and -2.5 gives trunc(-3.0) = -3. NaN stays NaN, which StoreInteger then
// refuses.
double RoundHalfAwayFromZero(double value)
{
    return std::trunc(value >= 0 ? value + 0.5 : value - 0.5);
}

CNumericParameter::CNumericParameter(IVirtualMemory* owner, LONG id)
    : CPrimitiveParameter(owner, id), m_rejectedInput(SharedTexts::Empty())
{
    SetByteOrder(0);
}

CNumericParameter::~CNumericParameter() = default;

DWORD CNumericParameter::GetSize()
{
    return GetWrapperSize();
}

const CNumericOptions& CNumericParameter::GetOptions() const
{
    // One block of defaults serves every parameter that has no options of its own, so a null
    // m_options is a normal state.
    static const CNumericOptions defaults;
    return m_options != nullptr ? *m_options : defaults;
}

CNumericOptions& CNumericParameter::EditOptions()
{
    // Copy on write: the copy gets its own range chain, so editing it cannot alter the other users
    // of the shared block. References taken from GetOptions earlier may refer to the old block
    // after this call.
    if (m_options == nullptr || m_optionsShared) {
        m_options =
            m_options != nullptr ? std::make_shared<CNumericOptions>(*m_options) : std::make_shared<CNumericOptions>();
        m_optionsShared = false;
    }
    // The parameter's own block, made above as a changeable one.
    return const_cast<CNumericOptions&>(*m_options);
}

void CNumericParameter::ShareOptions(std::shared_ptr<const CNumericOptions> options)
{
    // Must be set before the move below, which leaves options null. Passing null returns the
    // parameter to the defaults.
    m_optionsShared = options != nullptr;
    m_options = std::move(options);
}

void CNumericParameter::KeepFormattedDisplayFormat(const _bstr_t& format)
{
    // Compares string pointers, not text. The formatting functions replace the string only when
    // lower-casing changes it, so an unchanged format does not make a private copy of a shared
    // block.
    if (format.GetBSTR() != GetOptions().GetDisplayFormat().GetBSTR()) {
        EditOptions().KeepDisplayFormat(format);
    }
}

void CNumericParameter::ApplyDefaultValue()
{
    _bstr_t message = SharedTexts::Empty();
    // The default is an engineering value and takes the same path as input; the message of a
    // refusal is dropped.
    SetFromEngineeringNumber(GetDefaultValue(), message);
}

bool CNumericParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    double stored = 0.0;
    // StoreParsed runs only after a successful parse, since stored has no meaning otherwise.
    return ParseEngineeringText(text, message, stored) && StoreParsed(stored, message);
}

bool CNumericParameter::SetFromEngineeringNumber(double engineering, _bstr_t& message)
{
    if (!std::isfinite(engineering)) {
        // Refused with its text remembered, as typed.
        return SetFromEngineeringValue(CConversions::to_string(engineering), message);
    }
    // A finite number prints with enough digits to be read back as itself, so the parse would
    // give this number.
    return StoreParsed(AcceptEngineering(engineering), message);
}

void CNumericParameter::AddRange(CNumericRange* range)
{
    if (range == nullptr) {
        return;
    }
    CNumericOptions& options = EditOptions();
    if (options.Ranges() == nullptr) {
        // The options take ownership of the range, so the caller must pass one allocated with new
        // and not delete it.
        options.SetRanges(range);
        return;
    }
    CNumericRange* last = options.Ranges();
    while (last->GetNext() != nullptr) {
        last = last->GetNext();
    }
    last->SetNext(range);
}

void CNumericParameter::AddRange(double minimum, double maximum)
{
    AddRange(new CNumericRange(minimum, maximum));
}

void CNumericParameter::SetRange(CNumericRange* range)
{
    EditOptions().SetRanges(range);
    ReportAttributeChanged();
}

void CNumericParameter::SetMaximum(double value, LONG rangeIndex)
{
    CNumericOptions& options = EditOptions();
    if (options.Ranges() == nullptr) {
        // Without any range there is nothing to index, so rangeIndex is not used and a range open
        // at the lower end is created.
        options.SetRanges(new CNumericRange(NO_LOWER_LIMIT, value));
    } else {
        RangeAt(options.Ranges(), rangeIndex)->SetMaximum(value);
    }
    ReportAttributeChanged();
}

void CNumericParameter::SetMinimum(double value, LONG rangeIndex)
{
    CNumericOptions& options = EditOptions();
    if (options.Ranges() == nullptr) {
        options.SetRanges(new CNumericRange(value, NO_UPPER_LIMIT));
    } else {
        RangeAt(options.Ranges(), rangeIndex)->SetMinimum(value);
    }
    ReportAttributeChanged();
}

bool CNumericParameter::IsInRange(double value)
{
    // Without ranges everything passes, even NaN. With ranges NaN fails, as each comparison with
    // it is false.
    if (m_options == nullptr || m_options->GetRanges() == nullptr) {
        return true;
    }
    for (const CNumericRange* range = m_options->GetRanges(); range != nullptr; range = range->GetNext()) {
        const bool aboveMinimum =
            value >= range->GetMinimum() || std::fabs(range->GetMinimum() - value) <= RANGE_TOLERANCE;
        const bool belowMaximum =
            value <= range->GetMaximum() || std::fabs(value - range->GetMaximum()) <= RANGE_TOLERANCE;
        // Ranges are alternatives: with 1 to 5 and 10 to 20, the value 12 passes on the second
        // range and 7 fails both.
        if (aboveMinimum && belowMaximum) {
            return true;
        }
    }
    return false;
}

bool CNumericParameter::IsValueInRange()
{
    const double engineering = GetScale() * (GetValueWrapper()->GetDouble() + GetOffset());
    // Such values may be displayed as symbols that cannot be parsed back, so they are judged
    // directly.
    if (!std::isfinite(engineering)) {
        return IsInRange(engineering);
    }
    if (GetRanges() == nullptr) {
        // Every value is in range: the display is not made, only its format brought to lower
        // case as the display would.
        _bstr_t format = GetOptions().GetDisplayFormat();
        LowerCaseFormat(format);
        KeepFormattedDisplayFormat(format);
        return true;
    }
    // The value as displayed: a rounding display format rounds before the comparison. A display
    // with text around the number falls back to the value itself.
    try {
        // With the format "%.1f" and a maximum of 10, a value of 10.04 is displayed as 10.0 and
        // passes, although the value itself would fail.
        return IsInRange(CConversions::to_double(GetEngineeringValue().c_str()));
    } catch (const std::exception&) {
        return IsInRange(engineering);
    }
}

const CNumericRange* CNumericParameter::GetRanges() const
{
    return m_options != nullptr ? m_options->GetRanges() : nullptr;
}

void CNumericParameter::SetDisplayFormat(const _bstr_t& format)
{
    SetDisplayFormat(CSharedText(format));
}

void CNumericParameter::SetEditFormat(const _bstr_t& format)
{
    SetEditFormat(CSharedText(format));
}

void CNumericParameter::SetDisplayFormat(const CSharedText& format)
{
    EditOptions().SetDisplayFormat(format);
    ReportAttributeChanged();
}

void CNumericParameter::SetEditFormat(const CSharedText& format)
{
    EditOptions().SetEditFormat(format);
    ReportAttributeChanged();
}

void CNumericParameter::SetScale(double scale)
{
    EditOptions().SetScale(scale);
    ReportAttributeChanged();
}

double CNumericParameter::GetScale()
{
    return GetOptions().GetScale();
}

void CNumericParameter::SetOffset(double offset)
{
    EditOptions().SetOffset(offset);
    ReportAttributeChanged();
}

double CNumericParameter::GetOffset()
{
    return GetOptions().GetOffset();
}

void CNumericParameter::SetDefaultValue(double value)
{
    EditOptions().SetDefaultValue(value);
    ReportAttributeChanged();
}

double CNumericParameter::GetDefaultValue()
{
    return GetOptions().GetDefaultValue();
}

_bstr_t CNumericParameter::FormatNumber(double value)
{
    // A local copy, because formatting may lower-case it in place and the options block may be
    // shared.
    _bstr_t format = GetOptions().GetDisplayFormat();
    // Value types above 49 print as reals, 18 to 49 as signed integers and the rest as unsigned
    // integers.
    const _bstr_t text =
        GetValueType() > 49 ? FormatRealValue(value, format) : FormatIntegerValue(GetValueType() > 17, value, format);
    KeepFormattedDisplayFormat(format);
    return text;
}

_bstr_t CNumericParameter::GetEngineeringValue()
{
    const double engineering = GetScale() * (GetValueWrapper()->GetDouble() + GetOffset());
    if (GetValueType() >= 50) {
        if (std::isnan(engineering)) {
            return _bstr_t(L"-/-");
        }
        if (std::isinf(engineering)) {
            return _bstr_t(engineering > 0 ? L">>>" : L"<<<");
        }
    }
    return FormatNumber(engineering);
}

_bstr_t CNumericParameter::TypeLimitText(bool maximum) const
{
    // Value types not listed give an empty text, which FormatRangeError fills in for types 40 to
    // 43.
    switch (GetValueType()) {
    case 10:
    case 11:
    case 12:
    case 13:
        return maximum ? CConversions::to_string(static_cast<unsigned int>(GetTypeMaximum())) : _bstr_t(L"0");
    case 18:
    case 19:
    case 20:
    case 21:
        return CConversions::to_string(static_cast<int>(maximum ? GetTypeMaximum() : GetTypeMinimum()));
    case 50:
    case 51:
        return CConversions::to_string(maximum ? GetTypeMaximum() : GetTypeMinimum());
    default:
        return _bstr_t(L"");
    }
}

_bstr_t CNumericParameter::GetMinimumText()
{
    const CNumericRange* range = GetRanges();
    // Only the first range of the chain is looked at; an open lower end falls back to the type's
    // limit.
    if (range != nullptr && range->GetMinimum() != NO_LOWER_LIMIT) {
        return FormatNumber(range->GetMinimum() * GetScale());
    }
    return TypeLimitText(false);
}

_bstr_t CNumericParameter::GetMaximumText()
{
    const CNumericRange* range = GetRanges();
    if (range != nullptr && range->GetMaximum() != NO_UPPER_LIMIT) {
        return FormatNumber(range->GetMaximum() * GetScale());
    }
    return TypeLimitText(true);
}

_bstr_t CNumericParameter::GetLimitText(double limit, bool maximum)
{
    // Either sentinel means an open end; the flag, not the sentinel, decides which type limit is
    // shown.
    if (limit == NO_LOWER_LIMIT || limit == NO_UPPER_LIMIT)
        return TypeLimitText(maximum);
    return FormatNumber(limit * GetScale());
}

_bstr_t CNumericParameter::FormatRangeError()
{
    // Filled by checked substitution: the translated text is never used as a printf format.
    // Both placeholders are found in the translated text itself, so a limit text that happens to
    // contain "%s" is never taken for the second placeholder.
    const std::wstring text = GetLanguageText(L"EDMERROR_ENGINEERING_VALUE_OUT_OF_RANGE_FORMATTED").wstr();
    std::wstring values[2] = {GetMinimumText().wstr(), GetMaximumText().wstr()};
    // The index types show no limit texts; a message about a refused index still names the limits
    // of its width.
    if (GetValueType() >= 40 && GetValueType() <= 43) {
        for (int i = 0; i < 2; ++i) {
            if (values[i].empty()) {
                const double limit = i == 0 ? GetTypeMinimum() : GetTypeMaximum();
                values[i] = CConversions::to_string(static_cast<unsigned int>(limit)).wstr();
            }
        }
    }
    std::wstring result;
    size_t from = 0;
    // With limits 0 and 255, "from %s to %s" becomes "from 0 to 255". The search resumes after
    // each placeholder, and a text with fewer than two keeps its remainder through the append
    // below the loop.
    for (const std::wstring& value : values) {
        const size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos) {
            break;
        }
        result.append(text, from, at - from).append(value);
        from = at + 2;
    }
    result.append(text, from, std::wstring::npos);
    return _bstr_t(result);
}

_bstr_t CNumericParameter::GetInvalidFormatText()
{
    return GetLanguageText(L"EDMERROR_INVALID_NUMBER_FORMAT");
}

bool CNumericParameter::ValidateWithMessage(_bstr_t& message)
{
    // Checked first because rejected text never reached the stored value, which may still be in
    // range and would otherwise pass.
    if (m_inputRejected != 0) {
        message = GetInvalidFormatText();
        return false;
    }
    if (IsValueInRange()) {
        return Validate(message);
    }
    message = FormatRangeError();
    return false;
}

bool CNumericParameter::ParseEngineeringText(const _bstr_t& text, _bstr_t& message, double& stored)
{
    double engineering = 0.0;
    bool parsed = false;
    try {
        engineering = CConversions::to_double(text.c_str());
        // "nan" and "inf" are no values a user can set.
        parsed = std::isfinite(engineering);
    } catch (...) {
        parsed = false;
    }
    // On failure stored is left untouched and the text is kept, so that later validation still
    // reports the bad input.
    if (!parsed) {
        message = GetInvalidFormatText();
        m_inputRejected = 1;
        m_rejectedInput = _bstr_t(text.c_str());
        return false;
    }
    stored = AcceptEngineering(engineering);
    return true;
}

double CNumericParameter::AcceptEngineering(double engineering)
{
    // Cleared before the value is stored, so a number refused later for its range does not count
    // as a format error.
    m_rejectedInput = SharedTexts::Empty();
    m_inputRejected = 0;
    // The inverse of the display formula: with scale 0.5 and offset -10, a typed 5 gives 5 / 0.5 +
    // 10 = 20, and 0.5 * (20 - 10) shows 5 again.
    return engineering / GetScale() - GetOffset();
}

bool CNumericParameter::StoreInteger(double stored, _bstr_t& message, const std::function<void(double)>& store)
{
    const double rounded = RoundHalfAwayFromZero(stored);
    // The type limits are tested on the rounded value but the ranges on the unrounded one: with a
    // maximum of 10, 10.4 is refused although it rounds to 10. The negated form also refuses NaN,
    // for which both comparisons are false.
    if (!(rounded >= GetTypeMinimum() && rounded <= GetTypeMaximum()) || !IsInRange(stored)) {
        message = FormatRangeError();
        return false;
    }
    // Reached only when both checks pass, so a refusal never calls the writer.
    store(rounded);
    return true;
}

bool CNumericParameter::RangesAreTypeLimits()
{
    const CNumericRange* range = GetRanges();
    if (range == nullptr) {
        return true;
    }
    // An exact comparison without the tolerance. Two ranges that together span the whole type
    // still give false.
    return range->GetNext() == nullptr && range->GetMinimum() == GetTypeMinimum() &&
           range->GetMaximum() == GetTypeMaximum();
}
