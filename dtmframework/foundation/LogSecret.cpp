/*
 * Replaces a value by a fixed mask when marked secret.
 */
#include "dtmframework/foundation/LogSecret.h"

_bstr_t MaskSecret(const _bstr_t& value, bool secret)
{
    return secret ? _bstr_t(kSecretMaskText) : value;
}
