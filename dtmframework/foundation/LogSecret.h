// Values marked secret (passwords, PINs, write-protection codes) never reach the log in clear:
// every trace that prints a value or the bytes of a request or reply that carries one passes it
// through MaskSecret with the secret mark.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

// The text written in place of a secret value; its length tells nothing about the value.
inline constexpr const wchar_t* kSecretMaskText = L"********";

// The mask text when secret is set, otherwise the value unchanged.
_bstr_t MaskSecret(const _bstr_t& value, bool secret);
