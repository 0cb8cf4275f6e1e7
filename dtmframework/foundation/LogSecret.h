// Values marked secret (passwords, PINs, write-protection codes) never reach the log in clear:
// every trace that prints a value or request bytes passes them through these functions with the
// value's secret mark.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

// The text written in place of a secret value; its length tells nothing about the value.
inline constexpr const wchar_t* kSecretMaskText = L"********";

// The mask text when secret is set, otherwise the value unchanged.
_bstr_t MaskSecret(const _bstr_t& value, bool secret);

// A hexadecimal byte text (two digits per byte, blanks between bytes allowed) with the digits of
// byteCount bytes from byteOffset on replaced by "*"; the rest, and the blanks, stay. A range
// beyond the text masks up to its end.
_bstr_t MaskSecretBytes(const _bstr_t& hexText, ULONG byteOffset, ULONG byteCount);
