// GUIDs with their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include "platform/com/Types.h"

#include <cstring>
#include <functional>
#include <string>

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool IsEqualIID(REFIID a, REFIID b)
{
    return IsEqualGUID(a, b);
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b)
{
    return !IsEqualGUID(a, b);
}
inline bool operator<(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace platform {

constexpr unsigned hex_digit(char c)
{
    return (c >= '0' && c <= '9')   ? static_cast<unsigned>(c - '0')
           : (c >= 'a' && c <= 'f') ? static_cast<unsigned>(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? static_cast<unsigned>(c - 'A' + 10)
                                    : throw "invalid hex digit in GUID literal";
}

constexpr unsigned long long hex_field(const char* s, int count)
{
    unsigned long long v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 4) | hex_digit(s[i]);
    return v;
}

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (without braces) at compile time.
constexpr GUID make_guid(const char (&s)[37])
{
    GUID g{};
    g.Data1 = static_cast<DWORD>(hex_field(s, 8));
    g.Data2 = static_cast<WORD>(hex_field(s + 9, 4));
    g.Data3 = static_cast<WORD>(hex_field(s + 14, 4));
    g.Data4[0] = static_cast<BYTE>(hex_field(s + 19, 2));
    g.Data4[1] = static_cast<BYTE>(hex_field(s + 21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<BYTE>(hex_field(s + 24 + 2 * i, 2));
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::wstring GuidToString(REFGUID g);
// Accepts the text with or without braces, either case; false when it is not a GUID text.
bool GuidFromString(const wchar_t* text, GUID* out);

struct GuidHash {
    std::size_t operator()(REFGUID g) const noexcept
    {
        std::size_t h = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(&g);
        for (std::size_t i = 0; i < sizeof(GUID); ++i)
            h = h * 131 + p[i];
        return h;
    }
};

} // namespace platform

// Writes the braced text into buffer (at least 39 characters); returns the characters written
// including the terminator, 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
HRESULT IIDFromString(LPCOLESTR text, IID* out);

using RPC_STATUS = long;
constexpr RPC_STATUS RPC_S_OK = 0;
// A random (version 4) UUID.
RPC_STATUS UuidCreate(UUID* out);
// The text without braces, lower case as RPC writes it; free with RpcStringFreeW.
RPC_STATUS UuidToStringW(const UUID* uuid, wchar_t** out);
RPC_STATUS RpcStringFreeW(wchar_t** text);
