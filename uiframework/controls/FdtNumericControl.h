// The entry field of a numeric parameter: the text control, right-aligned, that takes only the
// characters that can still become a number of its value type or edit format. The whole text is
// checked again with every state evaluation; a text that breaks the edit format shows the error
// state. A hexadecimal edit format sends the typed number in decimal.
#pragma once

#include "platform/com/AtlRegExp.h"
#include "uiframework/controls/FdtTextControl.h"

enum class NumericFormatKind { None, FixedPoint, Decimal, Hexadecimal };
enum class NumericValueClass { None, Unsigned, Signed, Real };

class CFdtNumericControl : public CFdtTextControl {
public:
    BEGIN_MSG_MAP(CFdtNumericControl)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    CHAIN_MSG_MAP(CFdtTextControl)
    END_MSG_MAP()

    CFdtNumericControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                       bool showInstanceDatasetIcon);
    ~CFdtNumericControl() override;

    void Create() override;
    _bstr_t GetTypeName() override { return L"FdtNumericControl"; }
    // Shows the value trimmed (the node itself is left as it is), then takes the value type and the
    // edit format of the node, in this order, and updates as the text control.
    bool Update(IXMLDOMNode* controlData) override;

    // One of "EUInt8" to "EDouble" sets the pattern, the value class and the longest text; any
    // other name changes nothing.
    void SetValueType(const _bstr_t& valueType);
    // "%[W][.P]f", "%[W]d", "%[W]x" or "%[W]X" sets the format kind, the widths it gives and the
    // pattern; any other format changes nothing.
    void SetEditFormat(const _bstr_t& format);
    // True when the text breaks the pattern or a length limit.
    bool CheckText(const _bstr_t& text) const;
    // The characters that start a negative number or an exponent, which the pattern alone refuses,
    // typed at the caret of the text: an exponent letter only after the digits of a number without
    // exponent, its minus only right after it.
    bool AcceptsKeyOutright(const std::wstring& text, wchar_t character, size_t caret) const;

    bool Validate() override;
    _bstr_t GetValidationMessage() override;
    bool SendValue() override;

    NumericFormatKind GetFormatKind() const { return m_formatKind; }
    NumericValueClass GetValueClass() const { return m_valueClass; }
    unsigned GetMaxTextLength() const { return m_maxTextLength; }
    unsigned GetDigitWidth() const { return m_digitWidth; }
    unsigned GetIntegerWidth() const { return m_integerWidth; }
    unsigned GetPrecision() const { return m_precision; }
    _bstr_t GetEditFormatMessage() const { return m_editFormatMessage; }

private:
    LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL& handled);
    void SetPattern(const wchar_t* pattern);

    NumericFormatKind m_formatKind = NumericFormatKind::None;
    NumericValueClass m_valueClass = NumericValueClass::None;
    unsigned m_maxTextLength = 0;
    unsigned m_digitWidth = 0;
    unsigned m_integerWidth = 0;
    unsigned m_precision = 0;
    CAtlRegExp<> m_pattern;
    _bstr_t m_editFormatMessage = L"";
};
