// Texts of numeric values: the default number text and the display formats of the numeric
// parameters. A display format holds at most one conversion; it is checked before use and the
// argument always matches its conversion, so no format text can make the formatting misbehave.
#pragma once

#include "platform/com/Bstr.h"

// Values above 1e9 or below -1e9 with "%G", others with "%01.2f" ("-0.00" becomes "0.00").
_bstr_t FormatDisplayNumber(double value);
// Brings a display format to lower case in place, as the two functions below do before use.
void LowerCaseFormat(_bstr_t& format);
// The display of float and double values. The format is lower-cased in place and applied in
// lower case; an empty or unusable format gives FormatDisplayNumber.
_bstr_t FormatRealValue(double value, _bstr_t& format);
// The display of integer values. The format is lower-cased in place and applied in lower case;
// an empty or unusable format gives "%d" (signed, 32 bits) or "%u" (unsigned, low 32 bits).
_bstr_t FormatIntegerValue(bool isSigned, double value, _bstr_t& format);
