/*
 * Turns GUIDs into text and back and makes random ones. GuidToString and GuidFromString hold the
 * one formatter and the one parser, and the global functions wrap them with argument checks,
 * length rules and status codes. Text from UuidToStringW must go back through RpcStringFreeW,
 * since the two pair new[] with delete[].
 */
#include "platform/com/Guid.h"

#include "platform/win32/NumberText.h"

#include <cwctype>
#include <random>

namespace platform {

std::wstring GuidToString(REFGUID g)
{
    wchar_t buf[40];
    platform::SwPrintF(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                       static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1],
                       g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

bool GuidFromString(const wchar_t* text, GUID* out)
{
    if (!text || !out)
        return false;
    std::wstring s(text);
    // 38 characters can only be the braced form; cutting the braces off lets one set of offsets
    // serve both forms.
    if (s.size() == 38) {
        if (s.front() != L'{' || s.back() != L'}')
            return false;
        s = s.substr(1, 36);
    }
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        // Dashes belong at exactly these four places and hex digits everywhere else, so field can
        // convert without checking again.
        const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
        if (dash ? s[i] != L'-' : !std::iswxdigit(s[i]))
            return false;
    }
    // Reads count digits from pos, highest first: "1F" gives 1, then (1 << 4) | 15 = 31.
    auto field = [&](std::size_t pos, int count) {
        unsigned long long v = 0;
        for (int i = 0; i < count; ++i) {
            const wchar_t c = s[pos + i];
            const unsigned d = (c >= L'0' && c <= L'9') ? c - L'0' : (std::towlower(c) - L'a' + 10);
            v = (v << 4) | d;
        }
        return v;
    };
    // Filled in a local and copied at the end, so out is untouched when the text is refused.
    GUID g{};
    g.Data1 = static_cast<DWORD>(field(0, 8));
    g.Data2 = static_cast<WORD>(field(9, 4));
    g.Data3 = static_cast<WORD>(field(14, 4));
    g.Data4[0] = static_cast<BYTE>(field(19, 2));
    g.Data4[1] = static_cast<BYTE>(field(21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<BYTE>(field(24 + 2 * i, 2));
    *out = g;
    return true;
}

} // namespace platform

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size)
{
    // 38 characters of braced text plus the terminator make 39.
    if (!buffer || size < 39)
        return 0;
    const std::wstring s = platform::GuidToString(guid);
    std::wmemcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size() + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out)
{
    if (!out)
        return E_INVALIDARG;
    // The length test keeps out the form without braces, which GuidFromString alone would accept.
    if (!text || std::wcslen(text) != 38 || !platform::GuidFromString(text, out))
        return CO_E_CLASSSTRING;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* out)
{
    return CLSIDFromString(text, out);
}

RPC_STATUS UuidCreate(UUID* out)
{
    if (!out)
        return 1;
    // One engine per thread, seeded on its first call, so no lock is needed.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    const std::uint64_t a = engine();
    const std::uint64_t b = engine();
    std::memcpy(out, &a, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(out) + 8, &b, 8);
    // The top four bits of Data3 carry version 4 (0xABCD becomes 0x4BCD), the top two of Data4[0]
    // the variant 10 (0xFF becomes 0xBF).
    out->Data3 = static_cast<WORD>((out->Data3 & 0x0FFF) | 0x4000);
    out->Data4[0] = static_cast<BYTE>((out->Data4[0] & 0x3F) | 0x80);
    return RPC_S_OK;
}

RPC_STATUS UuidToStringW(const UUID* uuid, wchar_t** out)
{
    if (!uuid || !out)
        return 1;
    std::wstring s = platform::GuidToString(*uuid).substr(1, 36);
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    auto* buf = new wchar_t[s.size() + 1];
    std::wmemcpy(buf, s.c_str(), s.size() + 1);
    *out = buf;
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(wchar_t** text)
{
    // Clearing the pointer makes a second call harmless, as delete[] ignores null.
    if (text) {
        delete[] * text;
        *text = nullptr;
    }
    return RPC_S_OK;
}
