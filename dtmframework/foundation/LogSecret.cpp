#include "dtmframework/foundation/LogSecret.h"

#include <string>

_bstr_t MaskSecret(const _bstr_t& value, bool secret)
{
    return secret ? _bstr_t(kSecretMaskText) : value;
}

_bstr_t MaskSecretBytes(const _bstr_t& hexText, ULONG byteOffset, ULONG byteCount)
{
    std::wstring text = hexText.wstr();
    const unsigned long long end = static_cast<unsigned long long>(byteOffset) + byteCount;
    unsigned long long digit = 0;
    for (wchar_t& c : text) {
        if (c == L' ')
            continue;
        const unsigned long long byte = digit / 2;
        if (byte >= byteOffset && byte < end)
            c = L'*';
        ++digit;
    }
    return _bstr_t(text);
}
