/*
 * Pins down how VARIANT values are owned, converted and stored. The first tests cover init, copy
 * and clear and the conversions between numbers, dates, currency, decimals and text; the next
 * cover the holder classes with their exceptions and comparison. The rest cover the stream form,
 * where StreamFormOf writes a value into a new stream and ReadBack reads bytes into a holder. A
 * rule that runs through them is that a failed conversion or read leaves the destination as it
 * was, and a failed write leaves the stream as it was.
 */
#include "platform/com/Variant.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/Stream.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Takes each byte as unsigned char, because a negative char shifted right would index before the
// digit table. The bytes 03 and FF give "03 FF", with no space at the end.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Copies the converted text into a wstring before clearing the temporary, since VariantClear frees
// the BSTR it holds.
std::wstring TextOf(const VARIANT& value, USHORT flags = 0)
{
    VARIANT text;
    VariantInit(&text);
    const HRESULT hr = VariantChangeType(&text, &value, flags, VT_BSTR);
    EXPECT_EQ(hr, S_OK);
    std::wstring out = platform::ToWString(text.bstrVal);
    VariantClear(&text);
    return out;
}

// Converts from a separate source, so the caller's out is the pure destination and shows whether a
// failed conversion touched it.
HRESULT FromText(const wchar_t* text, VARTYPE vt, CComVariant& out)
{
    CComVariant source(text);
    return VariantChangeType(&out, &source, 0, vt);
}

// Builds the value (high * 2^64 + low) / 10^scale, so Decimal(1250, 2, true) is -12.50. The type
// is set by itself at the end because a DECIMAL occupies the whole VARIANT and its first word is
// the place of vt. The scale is not checked here, which lets a test build one that is out of
// range.
CComVariant Decimal(ULONGLONG low, BYTE scale, bool negative = false, ULONG high = 0)
{
    VARIANT value;
    VariantInit(&value);
    value.decVal.scale = scale;
    value.decVal.sign = negative ? DECIMAL_NEG : 0;
    value.decVal.Hi32 = high;
    value.decVal.Lo64 = low;
    value.vt = VT_DECIMAL;
    return CComVariant(value);
}

// Shows through an outside counter when the object is really destroyed. It holds only a reference
// to the counter, so the counter must outlive the object.
class CountedObject : public platform::ComObject<IUnknown> {
public:
    explicit CountedObject(int& alive) : alive_(alive) { ++alive_; }
    ~CountedObject() override { --alive_; }

private:
    int& alive_;
};

} // namespace

TEST(Variant, InitClearAndCopyManageOwnedValues)
{
    int alive = 0;
    IUnknown* object = nullptr;
    ASSERT_EQ(platform::CreateComObject<CountedObject>(&object, alive), S_OK);
    {
        // Both holders add a reference of their own. After the creator's reference is released two
        // remain and the object lives on; the end of the block drops both and the counter falls
        // back to 0.
        CComVariant a(object);
        CComVariant b(a);
        object->Release();
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(b.vt, VT_UNKNOWN);
        EXPECT_EQ(b.punkVal, a.punkVal);
    }
    EXPECT_EQ(alive, 0);

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"abc");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // A copied text is a new allocation, so clearing the source leaves the copy valid. A copied
    // object, by contrast, is the same pointer with one more reference.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(platform::ToWString(copy.bstrVal), L"abc");
    EXPECT_EQ(VariantClear(&text), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);
    VariantClear(&copy);

    VARIANT bad;
    VariantInit(&bad);
    // A type number that clear and copy must both refuse. The value owns nothing, so it needs no
    // release after the failed clear.
    bad.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
}

TEST(Variant, ValuesToText)
{
    struct Case {
        CComVariant value;
        const wchar_t* text;
    };
    // Currency counts ten-thousandths, so -123450 stands for -12.345.
    CY cy{-123450};
    // Mostly the limits of the integer types; the smallest ones are written as a subtraction
    // because their positive literal would not fit the type. True is stored as -1 and prints so.
    // Dates count days from 1899-12-30 with the time as fraction: 45000.5 is noon. In a negative
    // date the fraction still counts forward within the day, so -1.25 is one day back, 1899-12-29,
    // at 06:00.
    const std::vector<Case> cases = {
        {CComVariant(static_cast<char>(-5)), L"-5"},
        {CComVariant(static_cast<unsigned char>(200)), L"200"},
        {CComVariant(static_cast<short>(-32768)), L"-32768"},
        {CComVariant(static_cast<unsigned short>(65535)), L"65535"},
        {CComVariant(-2147483647 - 1), L"-2147483648"},
        {CComVariant(4294967295u), L"4294967295"},
        {CComVariant(7, VT_INT), L"7"},
        {CComVariant(8u, VT_UINT), L"8"},
        {CComVariant(-9223372036854775807LL - 1), L"-9223372036854775808"},
        {CComVariant(18446744073709551615ULL), L"18446744073709551615"},
        {CComVariant(true), L"-1"},
        {CComVariant(false), L"0"},
        {CComVariant(0.1f), L"0.1"},
        {CComVariant(0.1), L"0.1"},
        {CComVariant(-1.5e300), L"-1.5e+300"},
        {CComVariant(cy), L"-12.345"},
        {CComVariant(45000.0, VT_DATE), L"2023-03-15"},
        {CComVariant(45000.5, VT_DATE), L"2023-03-15 12:00:00"},
        {CComVariant(-1.25, VT_DATE), L"1899-12-29 06:00:00"},
        {CComVariant(), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(c.value), c.text) << "type " << c.value.vt;
    // With this flag a boolean gives a word instead of its number.
    EXPECT_EQ(TextOf(CComVariant(true), VARIANT_ALPHABOOL), L"True");
}

TEST(Variant, TextToValuesReadsBackWhatWasWritten)
{
    CY cy{123456789};
    // The limits of float and the smallest double are here because they come back equal only if
    // the text carries enough digits and the parser accepts the whole range, down to the denormal
    // numbers.
    const std::vector<CComVariant> values = {
        CComVariant(static_cast<char>(-128)),
        CComVariant(static_cast<unsigned char>(255)),
        CComVariant(static_cast<short>(-1234)),
        CComVariant(static_cast<unsigned short>(4321)),
        CComVariant(-7),
        CComVariant(4000000000u),
        CComVariant(-3, VT_INT),
        CComVariant(3u, VT_UINT),
        CComVariant(-1234567890123LL),
        CComVariant(12345678901234ULL),
        CComVariant(true),
        CComVariant(false),
        CComVariant(3.14159f),
        CComVariant(std::numeric_limits<float>::max()),
        CComVariant(-std::numeric_limits<float>::max()),
        CComVariant(std::numeric_limits<float>::denorm_min()),
        CComVariant(1.0 / 3.0),
        CComVariant(5e-324),
        CComVariant(cy),
        CComVariant(45000.75, VT_DATE),
        CComVariant(-700.5, VT_DATE),
        CComVariant(static_cast<int>(E_FAIL), VT_ERROR),
    };
    // The type is not part of the text, so the way back takes it from the original value. The
    // comparison covers type and value, so a result of another type fails too.
    for (const CComVariant& value : values) {
        const std::wstring text = TextOf(value);
        CComVariant back;
        ASSERT_EQ(FromText(text.c_str(), value.vt, back), S_OK) << "text " << platform::ToUtf8(text);
        EXPECT_TRUE(back == value) << "text " << platform::ToUtf8(text);
    }
}

TEST(Variant, TextThatIsNoValueOfTheType)
{
    struct Case {
        const wchar_t* text;
        VARTYPE vt;
        HRESULT expected;
    };
    // Separates two kinds of failure: text that does not read as the type is a mismatch, while a
    // readable number outside the range is an overflow. "12x" is the first kind for a byte and
    // "256" the second. 3.4028236e+38 lies just above the largest float, and February 30 has the
    // form of a date but is none.
    const Case cases[] = {
        {L"", VT_I4, DISP_E_TYPEMISMATCH},          {L"abc", VT_I4, DISP_E_TYPEMISMATCH},
        {L"12x", VT_UI1, DISP_E_TYPEMISMATCH},      {L"256", VT_UI1, DISP_E_OVERFLOW},
        {L"-1", VT_UI4, DISP_E_OVERFLOW},           {L"32768", VT_I2, DISP_E_OVERFLOW},
        {L"1e400", VT_I8, DISP_E_OVERFLOW},         {L"yes", VT_BOOL, DISP_E_TYPEMISMATCH},
        {L"1e39", VT_R4, DISP_E_OVERFLOW},          {L"2023-02-30", VT_DATE, DISP_E_TYPEMISMATCH},
        {L"3.4028236e+38", VT_R4, DISP_E_OVERFLOW}, {L"x", VT_CY, DISP_E_TYPEMISMATCH},
        {L"1.5", VT_ERROR, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        // Starts with a value that none of the failing conversions could produce, so any write to
        // the destination shows.
        CComVariant out(5);
        EXPECT_EQ(FromText(c.text, c.vt, out), c.expected) << platform::ToUtf8(c.text);
        EXPECT_EQ(out.vt, VT_I4) << "destination unchanged on failure";
        EXPECT_EQ(out.lVal, 5);
    }
    struct Accepted {
        const wchar_t* text;
        VARTYPE vt;
        CComVariant expected;
    };
    // Blanks around a number and a leading plus are accepted. Halves go to the even neighbour: 2.5
    // gives 2 and 3.5 gives 4. A time alone falls on day zero, so 12:30 is 12.5 / 24. Currency
    // keeps four places, so 1.23456 becomes 12346 ten-thousandths.
    const Accepted accepted[] = {
        {L" 42 ", VT_I4, CComVariant(42)},
        {L"+7", VT_I2, CComVariant(static_cast<short>(7))},
        {L"2.5", VT_I4, CComVariant(2)},
        {L"3.5", VT_I4, CComVariant(4)},
        {L"true", VT_BOOL, CComVariant(true)},
        {L"False", VT_BOOL, CComVariant(false)},
        {L"2", VT_BOOL, CComVariant(true)},
        {L"12:30", VT_DATE, CComVariant(12.5 / 24.0, VT_DATE)},
        {L"1.23456", VT_CY, CComVariant(CY{12346})},
    };
    for (const Accepted& c : accepted) {
        CComVariant out;
        ASSERT_EQ(FromText(c.text, c.vt, out), S_OK) << platform::ToUtf8(c.text);
        EXPECT_TRUE(out == c.expected) << platform::ToUtf8(c.text);
    }
}

TEST(Variant, NullAndObjectsHaveNoText)
{
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    // The cast picks the object constructor. Even a null object pointer keeps its object type and
    // is not taken as an empty value that would have the text "".
    CComVariant object(static_cast<IUnknown*>(nullptr));
    EXPECT_EQ(VariantChangeType(&out, &object, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(out.vt, VT_EMPTY);
}

TEST(Variant, NumericConversionsRoundAndCheckRange)
{
    // 300 does not fit a byte. The failed change must leave the holder with its integer, as the
    // next conversion starts from it and expects 300.0.
    CComVariant value(300);
    EXPECT_EQ(value.ChangeType(VT_UI1), DISP_E_OVERFLOW);
    EXPECT_EQ(value.ChangeType(VT_R8), S_OK);
    EXPECT_EQ(value.dblVal, 300.0);
    CComVariant real(2.5);
    EXPECT_EQ(real.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(real.lVal, 2);
    // NaN has no integer value and is reported as out of range, not as a wrong type.
    CComVariant nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.ChangeType(VT_I4), DISP_E_OVERFLOW);
    // 25000 ten-thousandths are 2.5, which rounds to the even 2.
    CComVariant currency(CY{25000});
    EXPECT_EQ(currency.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(currency.lVal, 2);
}

TEST(Variant, DecimalsConvertToAndFromTextAndNumbers)
{
    // The scale decides the number of printed places, so 1250 with scale 2 keeps its last zero,
    // and reading the text back must restore the same scale. Zero prints without a sign even if
    // the sign is set, and the zero read back still compares equal to it. The long whole number
    // has all 96 bits set, the largest a decimal can hold.
    const struct {
        CComVariant value;
        const wchar_t* text;
    } texts[] = {
        {Decimal(1234, 2), L"12.34"},
        {Decimal(1250, 2, true), L"-12.50"},
        {Decimal(5, 3), L"0.005"},
        {Decimal(0, 1, true), L"0.0"},
        {Decimal(42, 0), L"42"},
        {Decimal(~0ULL, 0, false, ~0U), L"79228162514264337593543950335"},
        {Decimal(1, 28), L"0.0000000000000000000000000001"},
    };
    for (const auto& c : texts) {
        EXPECT_EQ(TextOf(c.value), c.text);
        CComVariant back;
        ASSERT_EQ(FromText(c.text, VT_DECIMAL, back), S_OK) << platform::ToUtf8(c.text);
        EXPECT_EQ(back.vt, VT_DECIMAL);
        EXPECT_EQ(back.decVal.scale, c.value.decVal.scale) << platform::ToUtf8(c.text);
        EXPECT_TRUE(back == c.value) << platform::ToUtf8(c.text);
    }

    // Fraction digits beyond 28 round half to even; a whole part beyond 96 bits overflows.
    CComVariant rounded;
    // In units of the 28th place this is 2.5, so the even 2 remains.
    ASSERT_EQ(FromText(L"0.00000000000000000000000000025", VT_DECIMAL, rounded), S_OK);
    EXPECT_EQ(TextOf(rounded), L"0.0000000000000000000000000002");
    ASSERT_EQ(FromText(L"1e3", VT_DECIMAL, rounded), S_OK);
    EXPECT_TRUE(rounded == Decimal(1000, 0));
    CComVariant out(5);
    // One more than the largest 96-bit number, so it must be refused instead of wrapping to 0.
    EXPECT_EQ(FromText(L"79228162514264337593543950336", VT_DECIMAL, out), DISP_E_OVERFLOW);
    EXPECT_EQ(FromText(L"1.2.3", VT_DECIMAL, out), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(out.vt, VT_I4);

    // Numbers: half to even into integers, exact into currency and back.
    CComVariant half = Decimal(25, 1);
    // 25 with scale 1 is 2.5 and goes to the even 2; the -3.5 below goes to the even -4.
    EXPECT_EQ(half.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(half.lVal, 2);
    CComVariant negative = Decimal(35, 1, true);
    EXPECT_EQ(negative.ChangeType(VT_I2), S_OK);
    EXPECT_EQ(negative.iVal, -4);
    CComVariant real = Decimal(1234, 2);
    EXPECT_EQ(real.ChangeType(VT_R8), S_OK);
    EXPECT_DOUBLE_EQ(real.dblVal, 12.34);
    // 1.23456 needs a fifth place that currency lacks, so it rounds to 1.2346. Going back to a
    // decimal then loses nothing more: 12346 with scale 4.
    CComVariant currency = Decimal(123456, 5);
    EXPECT_EQ(currency.ChangeType(VT_CY), S_OK);
    EXPECT_EQ(currency.cyVal.int64, 12346);
    EXPECT_EQ(currency.ChangeType(VT_DECIMAL), S_OK);
    EXPECT_TRUE(currency == Decimal(12346, 4));
    // The double nearest to 0.1 is not exactly 0.1; the conversion must give the short decimal and
    // not the long binary expansion.
    CComVariant tenth(0.1);
    EXPECT_EQ(tenth.ChangeType(VT_DECIMAL), S_OK);
    EXPECT_TRUE(tenth == Decimal(1, 1));
    // 1e30 is above the 96-bit limit of about 7.9e28.
    CComVariant huge(1e30);
    EXPECT_EQ(huge.ChangeType(VT_DECIMAL), DISP_E_OVERFLOW);
    // 28 is the highest scale a decimal may have, so a scale of 29 is an invalid argument and not
    // a matter of rounding.
    EXPECT_EQ(Decimal(1, 29).ChangeType(VT_BSTR), E_INVALIDARG);
}

TEST(VariantHolder, VariantTRaisesComErrorOnFailedConversion)
{
    // The holder reports a failure by exception where CComVariant returns the code, and the text
    // it held must survive the throw.
    _variant_t text(L"not a number");
    EXPECT_THROW(text.ChangeType(VT_I4), _com_error);
    EXPECT_EQ(text.vt, VT_BSTR);
    _variant_t number(12);
    EXPECT_EQ(static_cast<_bstr_t>(number), _bstr_t(L"12"));
    try {
        // 70000 is above 32767, the limit of the 16-bit type. The exception must carry the code of
        // the failed conversion, and FAIL covers the case that nothing is thrown.
        _variant_t big(70000);
        big.ChangeType(VT_I2);
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_OVERFLOW);
    }
}

TEST(VariantHolder, AssignmentMoveAndComparison)
{
    _variant_t a(L"abc");
    _variant_t b;
    b = a;
    EXPECT_TRUE(a == b);
    // Equal texts in separate allocations show that assignment copied the string.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    // Moving hands the string over and leaves the source empty, so only one holder frees it.
    _variant_t c(std::move(a));
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_TRUE(c == b);
    // A default _bstr_t holds a null pointer, while the literal below allocates an empty string.
    // The two differ in memory but compare equal.
    CComVariant nullText(_bstr_t{});
    CComVariant emptyText(L"");
    EXPECT_EQ(nullText.bstrVal, nullptr);
    EXPECT_TRUE(nullText == emptyText) << "a null text equals the empty text";
    EXPECT_FALSE(CComVariant(1) == CComVariant(1u)) << "different types differ";
}

// --- the VARIANT stream form ---

namespace {
// Returns everything the stream holds, so a byte written beyond the value's form would show in the
// comparison.
std::string StreamFormOf(const VARIANT& value)
{
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(platform::WriteVariantToStream(stream, value), S_OK);
    return platform::GetMemoryStreamBytes(stream);
}

// Reads from position 0 of a stream over exactly these bytes. The caller's holder is the
// destination, which lets tests check what a failed read leaves in it.
HRESULT ReadBack(const std::string& bytes, CComVariant& out)
{
    CComPtr<IStream> stream;
    EXPECT_EQ(platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream), S_OK);
    return out.ReadFromStream(stream);
}
} // namespace

// Fixes the stored layout so that data written earlier stays readable: a two-byte type, then the
// value, low byte first. Text has a four-byte length ahead of it that counts bytes with the
// terminator, so "abc" has (3 + 1) * 2 = 8. The empty value and decimals are stored as their text:
// "-12.50" takes (6 + 1) * 2 = 14, written 0E.
TEST(VariantStreamForm, GoldenBytes)
{
    struct Case {
        CComVariant value;
        const char* bytes;
    };
    // A null text is stored with length 0 and no characters, whereas the empty text has length 2
    // for its terminator.
    CComVariant nullText(_bstr_t{});
    const std::vector<Case> cases = {
        {CComVariant(5), "03 00 05 00 00 00"},
        {CComVariant(static_cast<char>(-1)), "10 00 FF"},
        {CComVariant(static_cast<unsigned char>(0x7F)), "11 00 7F"},
        {CComVariant(static_cast<short>(0x1234)), "02 00 34 12"},
        {CComVariant(true), "0B 00 FF FF"},
        {CComVariant(1.0f), "04 00 00 00 80 3F"},
        {CComVariant(1.0), "05 00 00 00 00 00 00 00 F0 3F"},
        {CComVariant(0x0102030405060708LL), "14 00 08 07 06 05 04 03 02 01"},
        {CComVariant(CY{10000}), "06 00 10 27 00 00 00 00 00 00"},
        {CComVariant(L"IStream"), "08 00 10 00 00 00 49 00 53 00 74 00 72 00 65 00 61 00 6D 00 00 00"},
        {CComVariant(L"abc"), "08 00 08 00 00 00 61 00 62 00 63 00 00 00"},
        {CComVariant(L""), "08 00 02 00 00 00 00 00"},
        {nullText, "08 00 00 00 00 00"},
        {CComVariant(), "00 00 02 00 00 00 00 00"},
        {CComVariant(L"\U0001F600"), "08 00 06 00 00 00 3D D8 00 DE 00 00"},
        {Decimal(1250, 2, true), "0E 00 0E 00 00 00 2D 00 31 00 32 00 2E 00 35 00 30 00 00 00"},
    };
    for (const Case& c : cases) {
        const std::string bytes = StreamFormOf(c.value);
        EXPECT_EQ(Hex(bytes), c.bytes) << "type " << c.value.vt;
        CComVariant back;
        // The same bytes are read back, so writer and reader cannot drift apart while the literals
        // still match.
        ASSERT_EQ(ReadBack(bytes, back), S_OK) << c.bytes;
        EXPECT_TRUE(back == c.value) << c.bytes;
    }
}

TEST(VariantStreamForm, ValuesWithoutStreamFormWriteNothing)
{
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // Puts a good value in first, 2 bytes of type and 4 of number. The refused values after it
    // must leave both these 6 bytes and the position behind them alone.
    ASSERT_EQ(CComVariant(1).WriteToStream(stream), S_OK);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    // The two refusals have different codes: VT_NULL fails like a conversion to text, an object
    // pointer as a type that cannot be stored.
    EXPECT_EQ(platform::WriteVariantToStream(stream, null), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(CComVariant(static_cast<IUnknown*>(nullptr)).WriteToStream(stream), DISP_E_BADVARTYPE);
    EXPECT_EQ(Hex(platform::GetMemoryStreamBytes(stream)), "03 00 01 00 00 00");
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    stream->Seek(zero, STREAM_SEEK_CUR, &position);
    EXPECT_EQ(position.QuadPart, 6u);
}

TEST(VariantStreamForm, TextsLongerThanAReaderAcceptsAreNotWritten)
{
    // The longest text a reader accepts: 0x100000 bytes with the terminator.
    const std::wstring longest(0x7FFFF, L'x');
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(CComVariant(longest.c_str()).WriteToStream(stream), S_OK);
    // One more character makes 0x100002 bytes. The writer has to refuse it, or it would produce a
    // stream its own reader rejects.
    EXPECT_EQ(CComVariant((longest + L"x").c_str()).WriteToStream(stream), E_ACCESSDENIED);
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream).size(), 2u + 4u + 0x100000u) << "the refused text left nothing";
    LARGE_INTEGER zero{};
    // The position stands behind the written text, so reading needs a rewind first.
    ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
    CComVariant back;
    ASSERT_EQ(back.ReadFromStream(stream), S_OK);
    EXPECT_EQ(SysStringLen(back.bstrVal), longest.size());
}

TEST(VariantStreamForm, FailedOrShortWriteLeavesStreamAsItWas)
{
    // A full medium can show in two ways: a short write that still answers S_OK, or an error code.
    // The writer must notice both, so checking the result alone is not enough.
    for (const HRESULT shortResult : {S_OK, STG_E_MEDIUMFULL}) {
        CComPtr<IStream> stream;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
        ASSERT_EQ(CComVariant(1).WriteToStream(stream), S_OK);
        platform::MemoryStreamFaults faults;
        // 6 bytes are present and the text needs 2 + 4 + 8 = 14 more. With a limit of 10 it breaks
        // off partway, and what did get written must be taken back.
        faults.sizeLimit = 10;
        faults.shortWriteResult = shortResult;
        ASSERT_EQ(platform::SetMemoryStreamFaults(stream, faults), S_OK);
        EXPECT_TRUE(FAILED(CComVariant(L"abc").WriteToStream(stream)));
        EXPECT_EQ(Hex(platform::GetMemoryStreamBytes(stream)), "03 00 01 00 00 00");
        LARGE_INTEGER zero{};
        ULARGE_INTEGER position{};
        // The position must return together with the contents; otherwise the next write would
        // begin behind a gap.
        stream->Seek(zero, STREAM_SEEK_CUR, &position);
        EXPECT_EQ(position.QuadPart, 6u);
    }
}

TEST(VariantStreamForm, MalformedStreamsAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT expected;
    };
    // Lengths are passed to std::string because the data contains zeros. The byte 1 and 3 lengths
    // cannot hold whole two-byte characters, and 0x100002 is just over the limit and refused
    // before any text is there to read. Type 0x4003 is an integer by reference, which is not a
    // stored form. The one accepted case gives the empty type with the text "A": the text is
    // ignored.
    const std::vector<Case> cases = {
        {"empty stream", std::string(), E_FAIL},
        {"half a type", std::string("\x03", 1), E_FAIL},
        {"short payload", std::string("\x03\x00\x05\x00", 4), E_FAIL},
        {"text length 1", std::string("\x08\x00\x01\x00\x00\x00\x00", 7), E_FAIL},
        {"odd text length", std::string("\x08\x00\x03\x00\x00\x00\x41\x00\x00", 9), E_FAIL},
        {"text length too large", std::string("\x08\x00\x02\x00\x10\x00", 6), E_ACCESSDENIED},
        {"text longer than stream", std::string("\x08\x00\x10\x00\x00\x00\x41\x00", 8), E_FAIL},
        {"missing terminator", std::string("\x08\x00\x04\x00\x00\x00\x41\x00\x42\x00", 10), E_FAIL},
        {"object", std::string("\x0D\x00", 2) + std::string(16, '\0'), E_FAIL},
        {"dispatch object", std::string("\x09\x00", 2) + std::string(16, '\x11'), E_FAIL},
        {"unknown type", std::string("\xFF\x0F\x00\x00", 4), DISP_E_BADVARTYPE},
        {"by reference", std::string("\x03\x40\x00\x00\x00\x00", 6), DISP_E_BADVARTYPE},
        {"text not of type", std::string("\x00\x00\x04\x00\x00\x00\x41\x00\x00\x00", 10), S_OK},
        {"null type", std::string("\x01\x00\x02\x00\x00\x00\x00\x00", 8), DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        // Holds a text beforehand, so the checks below can tell that a failed read neither cleared
        // nor replaced it.
        CComVariant out(L"kept");
        EXPECT_EQ(ReadBack(c.bytes, out), c.expected) << c.name;
        if (FAILED(c.expected)) {
            EXPECT_EQ(out.vt, VT_BSTR) << c.name;
            EXPECT_EQ(platform::ToWString(out.bstrVal), L"kept") << c.name;
        }
    }
}

TEST(VariantStreamForm, StreamFailuresPassOn)
{
    CComPtr<IStream> stream;
    const std::string bytes = StreamFormOf(CComVariant(L"abc"));
    ASSERT_EQ(platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream), S_OK);
    platform::MemoryStreamFaults faults;
    // Two reads succeed and the third fails, so the fault comes when part of the value has already
    // been read. The stream's own code must reach the caller and the holder must stay empty.
    faults.readsBeforeFailure = 2;
    faults.readResult = STG_E_READFAULT;
    ASSERT_EQ(platform::SetMemoryStreamFaults(stream, faults), S_OK);
    CComVariant out;
    EXPECT_EQ(out.ReadFromStream(stream), STG_E_READFAULT);
    EXPECT_EQ(out.vt, VT_EMPTY);

    faults = {};
    // S_FALSE counts as success for the FAILED macro. The reader turns it into E_FAIL, so its
    // caller does not take an incomplete value for a good one.
    faults.readResult = S_FALSE;
    ASSERT_EQ(platform::SetMemoryStreamFaults(stream, faults), S_OK);
    EXPECT_EQ(out.ReadFromStream(stream), E_FAIL);
}
