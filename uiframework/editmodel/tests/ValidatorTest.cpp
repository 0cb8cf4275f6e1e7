// The numeric-range validators that the factory makes from a ControlData's Validator element: which
// one a type chooses, what passes and which message a refused text gets.
#include "uiframework/editmodel/Validator.h"
#include "uiframework/editmodel/CustomValidatorFactory.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/editmodel/ValidatorNumericRange.h"
#include "uiframework/editmodel/ValidatorNumericRangeDouble.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// The English control texts, or texts without placeholders as a translation may have them.
class Texts : public ITextResource {
public:
    // The flag picks the table that GetText(int) reads: true gives the English texts with {min},
    // {max} and {step}, false the German ones without them.
    explicit Texts(bool placeholders = true) : m_placeholders(placeholders) {}
    _bstr_t GetText(const _bstr_t& key) override { return L"##" + key; }
    // A number that is in neither table comes back as "##UI_TEXT_" plus the number, so a validator
    // that asks for an unexpected text fails the message comparison visibly instead of showing an
    // empty message.
    _bstr_t GetText(int number) override
    {
        const std::map<int, const wchar_t*> english = {
            {20, L"Numeric value must be within {min} and {max}"},
            {22, L"Input is not a valid whole number"},
            {23, L"Input is not a valid floating number"},
            {24, L"Input value must be divisible by {step}"},
        };
        const std::map<int, const wchar_t*> plain = {
            {20, L"Wert außerhalb des Bereichs"},
            {22, L"Keine ganze Zahl"},
            {23, L"Keine Zahl"},
            {24, L"Schrittweite verletzt"},
        };
        const auto& table = m_placeholders ? english : plain;
        const auto found = table.find(number);
        return found == table.end() ? _bstr_t(L"##UI_TEXT_" + std::to_wstring(number)) : _bstr_t(found->second);
    }

private:
    bool m_placeholders;
};

// Parses the XML, hands its root element to the factory and takes ownership of the raw pointer
// that comes back. Null means either that the factory chose no validator or that the XML did not
// load; the second case also records a test failure, so a typo in a row is not mistaken for
// "none".
std::unique_ptr<IValidator> Make(const std::wstring& controlData, ITextResource* texts,
                                 ICustomValidatorFactory* fallback = nullptr)
{
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(controlData));
    EXPECT_TRUE(document) << _bstr_t(controlData).utf8();
    if (!document)
        return nullptr;
    // The document and its root are released when this function returns, while the validator lives
    // on in the caller.
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(&root);
    return std::unique_ptr<IValidator>(CValidatorFactory::Instance().CreateValidator(root, texts, fallback));
}

// The parent attributes are appended directly to the element name, so a caller must begin them
// with a space: " valueType='EInt16'" gives <ControlData valueType='EInt16'>. Neither argument is
// escaped, and the values use single quotes to stay readable inside C++ literals.
std::wstring ControlData(const std::wstring& validator, const std::wstring& parentAttributes = L"")
{
    return L"<ControlData" + parentAttributes + L"><Validator " + validator + L"/></ControlData>";
}

TEST(Validators, EachTypeChoosesItsValidator)
{
    Texts texts;
    struct Case {
        std::wstring controlData;
        const char* chosen; // the class, or "none"
    };
    // The type is matched with its case, so "NumericRange_hex" and "numericrange" choose nothing.
    // Plain "numericRange" is refined by the parent's attributes: editFormat '%b' gives base 2, an
    // unsigned valueType the unsigned range, and no valueType the signed one. A limit that cannot
    // be read, such as 'ten' or 'inf', yields no validator at all rather than a range without that
    // limit.
    const Case cases[] = {
        {ControlData(L"type='numericRange' min='0x0' max='0xF' step='4'", L" editFormat='%b' valueType='EUInt8'"),
         "base2"},
        {ControlData(L"type='numericRange' min='0' max='100'", L" valueType='EUInt32'"), "unsigned"},
        {ControlData(L"type='numericRange' min='-10' max='10'", L" valueType='EInt16'"), "signed"},
        {ControlData(L"type='numericRange'"), "signed"},
        {ControlData(L"type='numericRange_double' min='0' max='1'"), "double"},
        {ControlData(L"type='numericRange_Hexa' max='255'"), "base16"},
        {ControlData(L"type='numericRange_hex' max='255'"), "base16"},
        {ControlData(L"type='numericRange_bin' max='0b1'"), "none"}, // a limit that is no number
        {ControlData(L"type='numericRange_bin' max='7'"), "base2"},
        {ControlData(L"type='NumericRange_hex' max='255'"), "none"},
        {ControlData(L"type='numericrange'"), "none"},
        {ControlData(L"type=''"), "none"},
        {ControlData(L"type='numericRange' min='ten'"), "none"},
        {ControlData(L"type='numericRange_double' max='inf'"), "none"},
        {L"<ControlData/>", "none"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<IValidator> v = Make(c.controlData, &texts);
        std::string chosen = "none";
        // A dynamic_cast also succeeds for a base class, so a derived class has to be tested
        // before any class it derives from; keep that in mind when adding a branch. A null
        // validator fails each cast and leaves "none".
        if (dynamic_cast<CValidatorNumericRangeBase2*>(v.get()))
            chosen = "base2";
        else if (dynamic_cast<CValidatorNumericRangeBase16*>(v.get()))
            chosen = "base16";
        else if (dynamic_cast<CValidatorNumericRangeUnsigned*>(v.get()))
            chosen = "unsigned";
        else if (dynamic_cast<CValidatorNumericRange*>(v.get()))
            chosen = "signed";
        else if (dynamic_cast<CValidatorNumericRange_double*>(v.get()))
            chosen = "double";
        EXPECT_EQ(chosen, c.chosen) << _bstr_t(c.controlData).utf8();
    }
    // Without control data the factory returns null instead of reading the missing node.
    EXPECT_EQ(CValidatorFactory::Instance().CreateValidator(nullptr, &texts, nullptr), nullptr);
}

TEST(Validators, TypedTextsAgainstTheRanges)
{
    struct Case {
        std::wstring controlData;
        const wchar_t* typed;
        const char* message; // "" when the text passes
    };
    // The limits are written in hexadecimal but the typed text is read in base 2: 1010 is 10 and
    // passes, 10000 is 16 and exceeds 15. The step is not applied here, since 10 is no multiple of
    // 3 and still passes. The message prints the limits in decimal.
    const std::wstring binary =
        ControlData(L"type='numericRange' min='0x0' max='0xF' step='3'", L" editFormat='%b' valueType='EUInt8'");
    // The step applies to this range: 12 leaves 2 when divided by 5 and is refused. A minus sign
    // already fails the reading as an unsigned number, so -5 gets the whole-number message and not
    // the range message.
    const std::wstring stepped =
        ControlData(L"type='numericRange' min='0' max='100' step='5'", L" valueType='EUInt32'");
    // A negative step refuses nothing: 1 lies 11 above the minimum and is itself no multiple of 3,
    // yet it passes. The limits still hold, as -11 shows.
    const std::wstring negativeStep =
        ControlData(L"type='numericRange' min='-10' max='10' step='-3'", L" valueType='EInt16'");
    // Typed digits are hexadecimal in either case while max is decimal: FF is 255 and passes as
    // the limit itself, 100 is 256 and is refused.
    const std::wstring hex = ControlData(L"type='numericRange_hex' max='255'");
    // Both limits have a small tolerance: 1.000005 is 0.000005 too high and passes, 1.00002 is
    // 0.00002 too high and is refused.
    const std::wstring unit = ControlData(L"type='numericRange_double' min='0' max='1'");
    // Without limits very large finite numbers pass, but infinity and NaN are still refused as no
    // number.
    const std::wstring open = ControlData(L"type='numericRange_double'");
    // Without limits the whole signed 64-bit range is open. One above its maximum overflows and
    // counts as no whole number, not as out of range.
    const std::wstring signedDefault = ControlData(L"type='numericRange'");
    // 101 in the stepped range breaks both the limit and the step and gets the range message, so
    // the range is checked first. Each range used here must accept 0, because the loop below
    // validates "0" after every row.
    const Case cases[] = {
        {binary, L"1010", ""},
        {binary, L"102", "Input is not a valid whole number"},
        {binary, L"10000", "Numeric value must be within 0 and 15"},
        {stepped, L"10", ""},
        {stepped, L"12", "Input value must be divisible by 5"},
        {stepped, L"101", "Numeric value must be within 0 and 100"},
        {stepped, L"-5", "Input is not a valid whole number"},
        {stepped, L"", "Input is not a valid whole number"},
        {stepped, L"1e1", "Input is not a valid whole number"},
        {negativeStep, L"-10", ""},
        {negativeStep, L"-7", ""},
        {negativeStep, L"1", ""},
        {negativeStep, L"10", ""},
        {negativeStep, L"-11", "Numeric value must be within -10 and 10"},
        {hex, L"FF", ""},
        {hex, L"ff", ""},
        {hex, L"100", "Numeric value must be within 0 and 255"},
        {hex, L"FG", "Input is not a valid whole number"},
        {unit, L"1.000005", ""},
        {unit, L"1.00002", "Numeric value must be within 0 and 1"},
        {unit, L"-0.000005", ""},
        {unit, L"-0.5", "Numeric value must be within 0 and 1"},
        {unit, L"0.5", ""},
        {unit, L"inf", "Input is not a valid floating number"},
        {unit, L"nan", "Input is not a valid floating number"},
        {unit, L"0x1p3", "Input is not a valid floating number"},
        {unit, L"0.5 V", "Input is not a valid floating number"},
        {open, L"-1e300", ""},
        {open, L"1e300", ""},
        {open, L"INF", "Input is not a valid floating number"},
        {open, L"NaN", "Input is not a valid floating number"},
        {signedDefault, L"-9223372036854775808", ""},
        {signedDefault, L"9223372036854775807", ""},
        {signedDefault, L"9223372036854775808", "Input is not a valid whole number"},
    };
    Texts texts;
    for (const Case& c : cases) {
        const std::unique_ptr<IValidator> v = Make(c.controlData, &texts);
        ASSERT_TRUE(v) << _bstr_t(c.controlData).utf8();
        EXPECT_EQ(v->GetMessage().utf8(), "") << "no message before any check";
        const bool passes = v->Validate(_variant_t(c.typed));
        // The expected message doubles as the expected result: an empty one means that the text
        // must pass.
        EXPECT_EQ(passes, *c.message == '\0') << _bstr_t(c.typed).utf8() << " in " << _bstr_t(c.controlData).utf8();
        EXPECT_EQ(v->GetMessage().utf8(), c.message) << _bstr_t(c.typed).utf8();
        // A success afterwards clears the message.
        EXPECT_TRUE(v->Validate(_variant_t(L"0")));
        EXPECT_EQ(v->GetMessage().utf8(), "");
    }
}

TEST(Validators, MessagesWithoutPlaceholdersOrWithoutTexts)
{
    struct Case {
        std::wstring controlData;
        const wchar_t* typed;
        const char* message;
    };
    const Case cases[] = {
        {ControlData(L"type='numericRange' min='0' max='100' step='5'"), L"101", "Wert außerhalb des Bereichs"},
        {ControlData(L"type='numericRange' min='0' max='100' step='5'"), L"12", "Schrittweite verletzt"},
        {ControlData(L"type='numericRange' min='0' max='100' step='5'"), L"x", "Keine ganze Zahl"},
        {ControlData(L"type='numericRange_double' min='0' max='1'"), L"2", "Wert außerhalb des Bereichs"},
        {ControlData(L"type='numericRange_double' min='0' max='1'"), L"nan", "Keine Zahl"},
    };
    Texts translated(false);
    for (const Case& c : cases) {
        const std::unique_ptr<IValidator> v = Make(c.controlData, &translated);
        ASSERT_TRUE(v);
        EXPECT_FALSE(v->Validate(_variant_t(c.typed)));
        EXPECT_EQ(v->GetMessage().utf8(), c.message);

        // The same row without a text source: the refusal must not depend on having a message to
        // show.
        const std::unique_ptr<IValidator> silent = Make(c.controlData, nullptr);
        ASSERT_TRUE(silent);
        EXPECT_FALSE(silent->Validate(_variant_t(c.typed))) << "without texts a refusal has no message";
        EXPECT_EQ(silent->GetMessage().utf8(), "");
    }
}

TEST(Validators, TheDoubleLimitsPrintWithTheirFormat)
{
    Texts texts;
    // 3 lies above 2.25, and the refusal prints both limits through the given format, so 0.5
    // becomes 0.500.
    CValidatorNumericRange_double fixed(&texts, L"0.5", L"2.25", L"%.3f");
    EXPECT_FALSE(fixed.Validate(_variant_t(L"3")));
    EXPECT_EQ(fixed.GetMessage().utf8(), "Numeric value must be within 0.500 and 2.250");
    // A format that is not one floating-point conversion prints with "%g".
    CValidatorNumericRange_double wrong(&texts, L"0.5", L"2.25", L"%s %n");
    EXPECT_FALSE(wrong.Validate(_variant_t(L"3")));
    EXPECT_EQ(wrong.GetMessage().utf8(), "Numeric value must be within 0.5 and 2.25");
}

TEST(Validators, AnUnknownTypeAsksTheFallback)
{
    // Stands in for a factory of custom validators. It records that it was asked with a real node
    // and answers with a range from 1 to 2, which the test can recognise by its behaviour.
    class Fallback : public ICustomValidatorFactory {
    public:
        IValidator* CreateValidator(IXMLDOMNode* controlData, ITextResource*) override
        {
            asked = controlData != nullptr;
            // The raw pointer passes through the main factory to Make, whose unique_ptr deletes
            // it.
            return CValidatorFactory::CreateNumericRange(nullptr, L"1", L"2", L"");
        }
        bool asked = false;
    };
    Texts texts;
    Fallback fallback;
    const std::unique_ptr<IValidator> v = Make(ControlData(L"type='ipAddress'"), &texts, &fallback);
    EXPECT_TRUE(fallback.asked);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->Validate(_variant_t(L"2")));
    // A second object is needed because the first one's flag is already set.
    Fallback unused;
    EXPECT_TRUE(Make(ControlData(L"type='numericRange'"), &texts, &unused));
    EXPECT_FALSE(unused.asked) << "a known type never reaches the fallback";
}

} // namespace
