/*
 * Feeds arbitrary bytes through the VARIANT reader and checks that each value read survives a
 * round trip in both its binary and its text form. The value is written, reread from a second
 * stream and written again; the two byte strings must agree before the text check runs. The result
 * is empty when everything holds and otherwise describes the first failure.
 */
#include "platform/com/fuzz/VariantStreamFuzzEntry.h"

#include "platform/com/Stream.h"
#include "platform/com/Text.h"
#include "platform/com/Variant.h"

namespace platform::com::fuzz {

namespace {

// More values than this in one input add nothing new.
constexpr int kMaxValues = 64;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The unsigned type keeps a byte such as 0xAF from giving a negative index; it becomes "AF".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string TextOf(const VARIANT& value)
{
    // Other types give "?", so bstrVal is read only when it is the active member.
    return value.vt == VT_BSTR ? platform::ToUtf8(platform::ToWString(value.bstrVal)) : std::string("?");
}

// The text form of a value converts back to the value's type, to a value of the same text.
std::string CheckTextForm(const VARIANT& value)
{
    CComVariant text;
    // A type without a text form is no failure.
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return {};
    CComVariant back;
    const HRESULT hr = VariantChangeType(&back, &text, 0, value.vt);
    if (FAILED(hr))
        return "type " + std::to_string(value.vt) + " refuses its own text \"" + TextOf(text) + "\"";
    CComVariant again;
    // Texts are compared, not values, so precision lost in the first conversion is accepted.
    if (FAILED(VariantChangeType(&again, &back, 0, VT_BSTR)) || TextOf(again) != TextOf(text))
        return "type " + std::to_string(value.vt) + " text \"" + TextOf(text) + "\" reads back as \"" + TextOf(again) +
               "\"";
    return {};
}

} // namespace

std::string VariantStreamFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    CComPtr<IStream> stream;
    if (FAILED(platform::CreateMemoryStreamOnBytes(data, size, &stream)))
        return "no stream";
    for (int i = 0; i < kMaxValues; ++i) {
        CComVariant value;
        // Refusal, including at the end of the input, ends the run normally.
        if (FAILED(platform::ReadVariantFromStream(stream, &value)))
            break;
        std::string written;
        HRESULT hr = platform::VariantToStreamBytes(value, &written);
        if (FAILED(hr))
            return "a value of type " + std::to_string(value.vt) + " that was read does not write";
        CComPtr<IStream> copy;
        if (FAILED(platform::CreateMemoryStreamOnBytes(written.data(), written.size(), &copy)))
            return "no stream";
        CComVariant reread;
        if (FAILED(platform::ReadVariantFromStream(copy, &reread)))
            return "written form does not read back: " + Hex(written);
        std::string rewritten;
        // The comparison is with the first written form, since the input may encode the same value
        // differently.
        if (FAILED(platform::VariantToStreamBytes(reread, &rewritten)) || rewritten != written)
            return "written form changes when read back: " + Hex(written) + " | " + Hex(rewritten);
        std::string problem = CheckTextForm(value);
        if (!problem.empty())
            return problem;
    }
    return {};
}

} // namespace platform::com::fuzz
