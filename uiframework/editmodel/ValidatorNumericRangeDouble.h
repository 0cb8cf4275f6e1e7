// The floating-point range validator: a decimal number within the limits, with an absolute
// tolerance of 1e-05 on both. Messages are the control texts 20 (range) and 23 (no number).
#pragma once

#include "uiframework/editmodel/Validator.h"

class ITextResource;

class CValidatorNumericRange_double : public IValidator {
public:
    // Empty limit texts are minus and plus infinity; an empty number format prints the limits "%g".
    // A limit that is no number raises the conversion's error.
    CValidatorNumericRange_double(ITextResource* textResource, const _bstr_t& minimum, const _bstr_t& maximum,
                                  const _bstr_t& numberFormat);

    bool Validate(const VARIANT& value) override;
    _bstr_t GetMessage() const override { return m_message; }

    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }

private:
    _bstr_t FormatLimit(double value) const;

    double m_minimum;
    double m_maximum;
    _bstr_t m_message = L"";
    _bstr_t m_numberFormat;
    ITextResource* m_textResource;
};
