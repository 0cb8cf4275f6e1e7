// A language text for a method body, copied into a byte buffer of the body.
#pragma once

#include "DeviceModel/methods/BuiltInBasicBase.h"

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class CBuiltInGetDictionaryString : public CBuiltInBasicBase {
public:
    explicit CBuiltInGetDictionaryString(const _bstr_t& key);

    // The language text of the key (for a missing key: the missing-text prefix and the key).
    _bstr_t GetText() const;
    // Whether the language holds the key.
    bool Exists() const;
    // Sets the first size bytes of the buffer to 0 and writes the text into them in UTF-8, as many
    // whole characters as fit; a text that fills all size bytes leaves no terminating 0. Nothing
    // for a null buffer.
    void CopyTo(BYTE* buffer, LONG size) const;

private:
    _bstr_t m_strKey;
};
