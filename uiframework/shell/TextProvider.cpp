/*
 * Finds user interface texts, first through the language service of the DTM and then, for numbered
 * texts, in a built-in English table. LookupText does the service call and decides whether the
 * answer is a real text; both GetText overloads build on it. TranslateText asks the service
 * directly and falls back to its own input. Without a service the numbered texts still work from
 * the table.
 */
#include "uiframework/shell/TextProvider.h"

#include <cstdint>
#include <cwchar>
#include <iterator>

namespace {

struct BuiltIn {
    int number;
    const wchar_t* text;
};

// The built-in English texts; 2 and 12 have none. Placeholders in braces are filled by the
// validators of the edit model.
constexpr BuiltIn kBuiltInTexts[] = {
    {0, L"Connected"},
    {1, L"Disconnected"},
    {3, L"ValidModified"},
    {4, L"InvalidModified"},
    {5, L"AllDataLoaded"},
    {6, L"Default"},
    {7, L"Communication with device is in progress"},
    {8, L"Data set"},
    {9, L"Data set locked"},
    {10, L"Device"},
    {11, L"Device locked"},
    {13, L"Failure"},
    {14, L"Functional check"},
    {15, L"Off specification"},
    {16, L"Maintenance required"},
    {17, L"OK"},
    {18, L"Diagnosis deactivated"},
    {19, L"Unknown validation error"},
    {20, L"Numeric value must be within {min} and {max}"},
    {21, L"String length must be within {min} and {max}"},
    {22, L"Input is not a valid whole number"},
    {23, L"Input is not a valid floating number"},
    {24, L"Input value must be divisible by {step}"},
    {25, L"Data modified in device"},
    {26, L"Direct mode"},
    {27, L"This button is currently disabled!"},
    {28, L"Value is not available!"},
    {29, L"This value is read from device periodically!"},
    {30, L"This value is modified!"},
    {31, L"Collapse"},
    {32, L"Expand"},
    {33, L"Device/Data set"},
    {34, L"Device/Data set locked"},
    {35, L"Invalid modified"},
    {36, L"Data set value"},
    {37, L"Insecure value"},
    {38, L"Cyclic refresh"},
    {39, L"Modified"},
    {40, L"Instance data set not equal device data set"},
    {41, L"Connecting"},
    {42, L"Disconnecting"},
    {43, L"Stand by"},
    {44, L"Disturbed"},
    {45, L"Observer"},
    {46, L"Operator"},
    {47, L"Maintenance personnel"},
    {48, L"Planning Engineer"},
    {49, L"Administrator"},
    {50, L"OEM Service"},
};

const wchar_t kNotFound[] = L"##";

} // namespace

// Searches by number rather than by position, since the numbering has gaps. Null means the table
// has no such text.
const wchar_t* CTextProvider::BuiltInText(int number)
{
    for (const BuiltIn& entry : kBuiltInTexts)
        if (entry.number == number)
            return entry.text;
    return nullptr;
}

void CTextProvider::SetDtmBaseServices(IDTMBaseServices* services)
{
    m_services = services;
}

// The result tells whether a real text was found; out is filled either way. For the key UI_TEXT_5
// it starts as ##UI_TEXT_5 and keeps that value when there is no service or the call fails.
bool CTextProvider::LookupText(const _bstr_t& key, _bstr_t& out)
{
    const _bstr_t notFound = _bstr_t(kNotFound) + key;
    out = notFound;
    if (m_services) {
        BSTR text = nullptr;
        if (SUCCEEDED(m_services->GetLanguageText(key.GetBSTR(), &text)))
            out = _bstr_t(text, false);
        else if (text)
            SysFreeString(text);
    }
    // A DTM whose language has dropped the "##" marker answers a key it lacks with the key itself.
    return out != notFound && out != key;
}

_bstr_t CTextProvider::GetText(const _bstr_t& key)
{
    _bstr_t out;
    LookupText(key, out);
    return out;
}

_bstr_t CTextProvider::GetText(int number)
{
    wchar_t key[32];
    // The number is written unsigned, so -1 asks for UI_TEXT_4294967295. These 18 characters fit
    // the buffer.
    std::swprintf(key, std::size(key), L"UI_TEXT_%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(number)));
    _bstr_t out;
    if (LookupText(key, out))
        return out;
    if (const wchar_t* builtIn = BuiltInText(number))
        return _bstr_t(builtIn);
    // Reached for a number that neither source knows: 2 gives ##UI_TEXT_2. Here the number is
    // signed, so -1 gives ##UI_TEXT_-1.
    std::swprintf(key, std::size(key), L"##UI_TEXT_%d", number);
    return _bstr_t(key);
}

_bstr_t CTextProvider::TranslateText(const _bstr_t& text)
{
    if (!m_services)
        return text;
    BSTR translated = nullptr;
    if (FAILED(m_services->GetLanguageText(text.GetBSTR(), &translated))) {
        // A failing lookup gives the text as it came.
        if (translated)
            SysFreeString(translated);
        return text;
    }
    const _bstr_t result(translated, false);
    // Any answer starting with the marker counts as not found, so Pressure answered by ##Pressure
    // comes back as Pressure. The length test comes first because an empty _bstr_t can hold a null
    // pointer, which wcsncmp must not read.
    if (result.length() >= 2 && std::wcsncmp(static_cast<const wchar_t*>(result), kNotFound, 2) == 0)
        return text;
    return result;
}
