// The checksum of an offline data set file: a table-driven 32-bit register over the characters of
// the file's hexadecimal buffer text. It is not CRC-32 and only the digits "0" to "9" feed it
// ("A" to "F" count as 0), so it catches little more than a changed digit; it stays exactly as it
// is because every file written so far depends on it. It proves nothing about a file's origin:
// a file is outside input whatever its checksum says.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class COfflineDataSetChecksum {
public:
    COfflineDataSetChecksum();

    // Fills the table: entry i is the 8-bit bit reversal of i in bits 31 to 24. Always true.
    bool BuildCrcTable();
    // The checksum of the text as unsigned decimal text; the empty text for an empty text.
    _bstr_t ComputeChecksum(const _bstr_t& dataBuffer);
    // False for an empty buffer text; otherwise whether the checksum text (the framework's base-10
    // conversion to an unsigned 32-bit value) equals the checksum of the text. A checksum text
    // that the conversion refuses raises its error (std::invalid_argument "Input is empty",
    // std::runtime_error "Input format is not valid" or "Value is out of range").
    bool VerifyChecksum(const _bstr_t& dataBuffer, const _bstr_t& checksum);

private:
    DWORD Compute(const _bstr_t& dataBuffer);

    DWORD m_table[256];
};
