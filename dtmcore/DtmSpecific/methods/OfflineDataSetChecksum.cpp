/*
 * Folds a text character by character into a 32-bit register through a 256-entry table, and either
 * returns the result as decimal text or compares it with a given one.
 */
#include "dtmcore/DtmSpecific/methods/OfflineDataSetChecksum.h"

#include "dtmframework/foundation/Conversions.h"

#include <string>

COfflineDataSetChecksum::COfflineDataSetChecksum()
{
    BuildCrcTable();
}

bool COfflineDataSetChecksum::BuildCrcTable()
{
    for (DWORD i = 0; i < 256; ++i) {
        DWORD reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 0 goes to bit 7, bit 1 to bit 6 and so on: 6 (bits 1 and 2) becomes 0x60, stored
            // as 0x60000000.
            if ((i & (1u << bit)) != 0)
                reversed |= 0x80u >> bit;
        }
        m_table[i] = reversed << 24;
    }
    return true;
}

DWORD COfflineDataSetChecksum::Compute(const _bstr_t& dataBuffer)
{
    BuildCrcTable();
    DWORD crc = 0xFFFFFFFFu;
    for (wchar_t character : dataBuffer.wstr()) {
        // Only the decimal digits feed the register; every other character counts as 0.
        const DWORD value = (character >= L'0' && character <= L'9') ? static_cast<DWORD>(character - L'0') : 0u;
        // For the text "1" the index is 0xFF ^ 1 = 0xFE, whose entry is 0x7F000000. The register
        // becomes 0x7FFFFFFF, and the final inversion gives 0x80000000, or 2147483648.
        crc = (crc >> 8) ^ m_table[(crc ^ value) & 0xFFu];
    }
    return crc ^ 0xFFFFFFFFu;
}

_bstr_t COfflineDataSetChecksum::ComputeChecksum(const _bstr_t& dataBuffer)
{
    if (dataBuffer.length() == 0)
        return _bstr_t(L"");
    return CConversions::to_string(static_cast<unsigned int>(Compute(dataBuffer)));
}

bool COfflineDataSetChecksum::VerifyChecksum(const _bstr_t& dataBuffer, const _bstr_t& checksum)
{
    if (dataBuffer.length() == 0)
        return false;
    const DWORD computed = Compute(dataBuffer);
    return CConversions::to_ulong(checksum.wstr().c_str(), 10) == computed;
}
