/*
 * Reads and writes fixed-size texts as raw bytes in a data set's buffers, in four encodings. Typed
 * input enters through a parameter's SetFromEngineeringValue, which checks it and answers false
 * with a message when it does not fit. Accepted text goes on to the parameter's value wrapper,
 * whose SetValueText encodes it and throws on bad input. StoreBytes then puts the bytes into the
 * working buffer and notifies the data set, and GetValueText decodes them again from that same
 * buffer. Each wrapper reserves its place when it is constructed, so the order in which parameters
 * are created sets the layout of the data set.
 */
#include "DeviceModel/parameters/StringParameter.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/TranslatedError.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"

#include <cwctype>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Changes only a to z, independent of the locale; a character such as ä passes through unchanged,
// so the later range checks still see it.
std::wstring UpperCase(const std::wstring& text)
{
    std::wstring upper = text;
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return upper;
}

// Packed ASCII: spaces up to a multiple of 4, upper case.
std::wstring NormalisePackedAscii(const std::wstring& text)
{
    // A text of 5 characters grows to 8. Packed ASCII lengths are multiples of 4, so this filling
    // cannot push a text that fits beyond the length. An empty text stays empty here and is filled
    // up by the wrapper.
    std::wstring normalised = text;
    while (normalised.size() % 4 != 0) {
        normalised.push_back(L' ');
    }
    return UpperCase(normalised);
}

// The range 0x20 to 0x5F holds 64 characters, as many as six bits can tell apart. Lower case lies
// above it, so callers that accept lower case must convert first.
bool IsPackedAsciiText(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c < 0x20 || c > 0x5F) {
            return false;
        }
    }
    return true;
}

// An empty text passes, so callers compare the length before they rely on this.
bool IsBitText(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c != L'0' && c != L'1') {
            return false;
        }
    }
    return true;
}

// Accepts upper-case digits only; callers pass the text through UpperCase first.
bool IsHexText(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

// The parameter base.
CStringParameter::CStringParameter(IVirtualMemory* owner, LONG id, DWORD length)
    : CPrimitiveParameter(owner, id), m_length(length)
{
}

// The size in stored bytes, which can differ from GetLength: a packed ASCII parameter of 8
// characters takes 6 bytes.
DWORD CStringParameter::GetSize()
{
    return GetWrapperSize();
}

void CStringParameter::ApplyDefaultValue()
{
    if (m_defaultText.length() != 0) {
        _bstr_t message = SharedTexts::Empty();
        // The result and the message are dropped, so a default text that is refused leaves the
        // value as it was.
        SetFromEngineeringValue(m_defaultText, message);
    }
}

_bstr_t CStringParameter::GetEngineeringValue()
{
    return CStringUtilities::Trim(GetValueWrapper()->GetValueText());
}

// Setting a password also marks the value secret, but clearing the password leaves the secret mark
// in place.
void CStringParameter::SetPassword(bool password)
{
    m_password = password;
    if (password) {
        SetSecret(true);
    }
}

// The number shown is m_length in the parameter's own unit, so an octet string reports bytes, not
// hexadecimal digits.
_bstr_t CStringParameter::LengthExceededText() const
{
    return CStringUtilities::Format(GetLanguageText(L"EDMERROR_ENGINEERING_VALUE_STRING_LENGTH_EXCEEDED"), L"%d",
                                    CConversions::to_string(static_cast<unsigned int>(m_length)));
}

// The wrappers' common raw handling.
CStringValueWrapper::CStringValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet, DWORD byteCount)
    : CValueWrapper(valueType, parameterId, dataSet), m_byteCount(byteCount)
{
    // Appends byteCount zero bytes to the data set's buffers and fixes m_position, which every
    // later read and write of the wrapper uses. It throws when the data set has no buffer.
    ReservePlace(byteCount);
}

std::vector<BYTE> CStringValueWrapper::StoredBytes() const
{
    const CBinaryBuffer& buffer = WorkingBuffer();
    // Always m_byteCount long, so StoreBytes can compare whole vectors. A wrapper of size zero
    // skips the read, as an empty vector need not have a valid data pointer.
    std::vector<BYTE> bytes(m_byteCount, 0);
    if (m_byteCount > 0) {
        buffer.Read(bytes.data(), m_byteCount, m_position);
    }
    return bytes;
}

void CStringValueWrapper::StoreBytes(const std::vector<BYTE>& bytes)
{
    // Writing the same text again neither touches the buffer nor triggers a notification.
    if (bytes == StoredBytes()) {
        return;
    }
    // Only the working buffer is written; the main buffer follows with CommitValue when the two
    // are separate. The notification comes last so that whoever reacts to it reads the new value.
    WorkingBuffer().WriteBytes(static_cast<DWORD>(bytes.size()), bytes.data(), m_position);
    NotifyChanged();
}

// Packed ASCII.
CStringPackedAsciiValueWrapper::CStringPackedAsciiValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length)
    : CStringValueWrapper(EPackedAscii, parameterId, dataSet, length / 4 * 3), m_length(length)
{
}

// Unpacks each three bytes into four six-bit codes and cuts off the spaces that SetValueText
// filled in.
_bstr_t CStringPackedAsciiValueWrapper::GetValueText(WORD)
{
    std::vector<BYTE> bytes = StoredBytes();
    // The unpacking loop takes whole groups of three; the constructor's length / 4 * 3 gives such
    // a size.
    if (bytes.size() % 3 != 0) {
        throw std::runtime_error(TranslatedMessage(L"EDMERROR_INVALID_PACKED_ASCII_ARRAY_LENGTH"));
    }
    bool allZero = true;
    for (BYTE b : bytes) {
        allZero = allZero && b == 0;
    }
    // A place that was only reserved holds zeros, which would decode to a row of @. With 0xFF each
    // code becomes 0x3F, so it reads as question marks instead. Only the local copy changes, not
    // the buffer.
    if (allZero) {
        for (BYTE& b : bytes) {
            b = 0xFF;
        }
    }
    std::wstring text;
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        const BYTE codes[4] = {static_cast<BYTE>(bytes[i] >> 2),
                               static_cast<BYTE>(((bytes[i] & 0x03) << 4) | (bytes[i + 1] >> 4)),
                               static_cast<BYTE>(((bytes[i + 1] & 0x0F) << 2) | (bytes[i + 2] >> 6)),
                               static_cast<BYTE>(bytes[i + 2] & 0x3F)};
        for (BYTE code : codes) {
            // Codes below 0x20 stand for 0x40 to 0x5F, the others for themselves: 0x01 becomes A
            // (0x41), while 0x31 stays the digit 1.
            text.push_back(static_cast<wchar_t>(code < 0x20 ? code + 0x40 : code));
        }
    }
    return CStringUtilities::TrimRight(_bstr_t(text));
}

void CStringPackedAsciiValueWrapper::SetValueText(const _bstr_t& value, WORD)
{
    std::wstring text = value.wstr();
    if (text.size() > m_length || !IsPackedAsciiText(text)) {
        throw std::invalid_argument("Not a valid packed ascii string");
    }
    // Filling up to the full length overwrites the remains of a longer earlier text and makes the
    // byte count match the stored one.
    while (text.size() < m_length) {
        text.push_back(L' ');
    }
    // The loop below reads four characters at a time, so a length with a remainder would take it
    // past the end of the text.
    if (text.size() % 4 != 0) {
        throw std::runtime_error(TranslatedMessage(L"EDMERROR_INVALID_PACKED_ASCII_STRING_LENGTH"));
    }
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < text.size(); i += 4) {
        // Four six-bit codes form one 24-bit number, stored high byte first. ABCD gives the codes
        // 1, 2, 3 and 4, packed as 0x0420C4 and stored as 04 20 C4.
        const DWORD packed = ((static_cast<DWORD>(text[i]) & 0x3F) << 18) |
                             ((static_cast<DWORD>(text[i + 1]) & 0x3F) << 12) |
                             ((static_cast<DWORD>(text[i + 2]) & 0x3F) << 6) | (static_cast<DWORD>(text[i + 3]) & 0x3F);
        bytes.push_back(static_cast<BYTE>(packed >> 16));
        bytes.push_back(static_cast<BYTE>(packed >> 8));
        bytes.push_back(static_cast<BYTE>(packed));
    }
    StoreBytes(bytes);
}

// ASCII.
CStringAsciiValueWrapper::CStringAsciiValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length)
    : CStringValueWrapper(EAscii, parameterId, dataSet, length)
{
}

// Reads up to the first zero byte and skips 0xFF bytes on the way: 41 FF 42 00 43 reads as AB.
// Each other byte becomes the character with the same code.
_bstr_t CStringAsciiValueWrapper::GetValueText(WORD)
{
    std::wstring text;
    for (BYTE b : StoredBytes()) {
        if (b == 0) {
            break;
        }
        if (b != 0xFF) {
            text.push_back(static_cast<wchar_t>(b));
        }
    }
    return _bstr_t(text);
}

void CStringAsciiValueWrapper::SetValueText(const _bstr_t& value, WORD)
{
    const std::wstring text = value.wstr();
    if (text.size() > m_byteCount) {
        throw std::invalid_argument("Not a valid ascii string");
    }
    // The rest stays zero and ends the text when it is read: AB in four bytes is stored as 41 42
    // 00 00. A text of full length has no zero byte after it.
    std::vector<BYTE> bytes(m_byteCount, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned long>(text[i]) > 0xFF) {
            // Nothing is stored until every character has passed, so a throw in mid-text leaves
            // the old value whole.
            throw std::invalid_argument("Not a valid ascii string");
        }
        bytes[i] = static_cast<BYTE>(text[i]);
    }
    StoreBytes(bytes);
}

// Bit string.
CStringBitStringValueWrapper::CStringBitStringValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length)
    : CStringValueWrapper(EBitString, parameterId, dataSet, length / 8), m_length(length)
{
}

// The highest bit of each byte comes first, so 0xA0 reads as 10100000. SetValueText uses the same
// order.
_bstr_t CStringBitStringValueWrapper::GetValueText(WORD)
{
    std::wstring text;
    for (BYTE b : StoredBytes()) {
        for (int bit = 7; bit >= 0; --bit) {
            text.push_back((b >> bit) & 1 ? L'1' : L'0');
        }
    }
    return _bstr_t(text);
}

void CStringBitStringValueWrapper::SetValueText(const _bstr_t& value, WORD)
{
    const std::wstring text = value.wstr();
    if (text.size() != m_length) {
        throw std::invalid_argument(TranslatedMessage(L"EDMERROR_ENGINEERING_VALUE_STRING_LENGTH_MISMATCH"));
    }
    if (!IsBitText(text)) {
        throw std::invalid_argument("not a valid string for ff bit string");
    }
    std::vector<BYTE> bytes(m_byteCount, 0);
    // Character i goes to byte i / 8 under the mask 0x80 >> (i % 8): 10000001 sets 0x80 and 0x01
    // and is stored as 0x81. The length check above keeps text[i] within the text.
    for (DWORD i = 0; i < m_byteCount * 8; ++i) {
        if (text[i] == L'1') {
            bytes[i / 8] = static_cast<BYTE>(bytes[i / 8] | (0x80 >> (i % 8)));
        }
    }
    StoreBytes(bytes);
}

// Octet string.
CStringFFOctetValueWrapper::CStringFFOctetValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length)
    : CStringValueWrapper(EOctetString, parameterId, dataSet, length)
{
}

_bstr_t CStringFFOctetValueWrapper::GetValueText(WORD)
{
    const std::vector<BYTE> bytes = StoredBytes();
    return bytes.empty() ? _bstr_t(L"") : CConversions::to_hex_string(bytes.data(), static_cast<ULONG>(bytes.size()));
}

void CStringFFOctetValueWrapper::SetValueText(const _bstr_t& value, WORD)
{
    // Two digits make one byte, so a wrapper of 2 bytes takes exactly 4 characters. Whether they
    // are hexadecimal digits is checked by the parameter before it calls this.
    if (value.length() != 2 * m_byteCount) {
        throw std::invalid_argument("Length of strings does not match.");
    }
    ULONG length = 0;
    std::unique_ptr<BYTE[]> converted(CConversions::to_byte_array(value, length, false));
    std::vector<BYTE> bytes(m_byteCount, 0);
    // Bounded by both the converted length and the stored size; bytes the conversion does not
    // deliver stay zero.
    for (ULONG i = 0; i < length && i < m_byteCount; ++i) {
        bytes[i] = converted[i];
    }
    StoreBytes(bytes);
}

// The members.
CStringPackedAsciiParameter::CStringPackedAsciiParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name,
                                                         DWORD length)
    : CStringParameter(dataSet, id, length)
{
    // Refused before the wrapper is created, so a bad length reserves no place in the data set.
    if (length % 4 != 0) {
        throw std::range_error(TranslatedMessage(L"EDMERROR_INVALID_PACKED_ASCII_STRING_LENGTH"));
    }
    SetValueType(EPackedAscii);
    SetName(name);
    EmplaceValueWrapper<CStringPackedAsciiValueWrapper>(id, dataSet, length);
}

// With length 8, abc becomes "ABC " here and the wrapper adds four more spaces. The checks mirror
// those of the wrapper, so a user's mistake ends as a message instead of an exception.
bool CStringPackedAsciiParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    const std::wstring normalised = NormalisePackedAscii(text.wstr());
    if (normalised.size() > GetLength()) {
        message = LengthExceededText();
        return false;
    }
    if (!IsPackedAsciiText(normalised)) {
        message = GetLanguageText(L"EDMERROR_INVALID_PACKED_ASCII_STRING");
        return false;
    }
    GetValueWrapper()->SetValueText(_bstr_t(normalised));
    return true;
}

// Unlike typed input, the default is not upper-cased: a lower-case text throws. It is only stored
// here and reaches the buffer through ApplyDefaultValue.
void CStringPackedAsciiParameter::SetDefaultValue(const _bstr_t& text)
{
    if (text.length() > GetLength() || !IsPackedAsciiText(text.wstr())) {
        throw std::invalid_argument("Not a valid packed ascii string");
    }
    StoreDefaultText(text);
}

// No default text is stored, so ApplyDefaultValue does nothing until SetDefaultValue supplies a
// non-empty one.
CStringAsciiParameter::CStringAsciiParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, DWORD length)
    : CStringParameter(dataSet, id, length)
{
    SetValueType(EAscii);
    SetName(name);
    EmplaceValueWrapper<CStringAsciiValueWrapper>(id, dataSet, length);
}

bool CStringAsciiParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    const std::wstring value = text.wstr();
    if (value.size() > GetLength()) {
        message = LengthExceededText();
        return false;
    }
    for (wchar_t c : value) {
        // The cast to an unsigned type also refuses characters that would be negative where
        // wchar_t is signed.
        if (static_cast<unsigned long>(c) > 0xFF) {
            message = GetLanguageText(L"EDMERROR_INVALID_ASCII_STRING");
            return false;
        }
    }
    GetValueWrapper()->SetValueText(text);
    return true;
}

CStringBitStringParameter::CStringBitStringParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name,
                                                     DWORD length)
    : CStringParameter(dataSet, id, length)
{
    // Only whole bytes are stored, so a length with spare bits could never take its own value back.
    if (length % 8 != 0) {
        throw std::range_error(TranslatedMessage(L"EDMERROR_ENGINEERING_VALUE_STRING_LENGTH_MISMATCH"));
    }
    SetValueType(EBitString);
    SetName(name);
    // The all-zero default has exactly the required length, so ApplyDefaultValue can reset the
    // value with it.
    StoreDefaultText(_bstr_t(std::wstring(length, L'0')));
    EmplaceValueWrapper<CStringBitStringValueWrapper>(id, dataSet, length);
}

bool CStringBitStringParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    // The length must match exactly; a shorter text is refused with the same message, not filled
    // up.
    if (text.length() != GetLength()) {
        message = LengthExceededText();
        return false;
    }
    if (!IsBitText(text.wstr())) {
        message = GetLanguageText(L"EDMERROR_INVALID_BIT_STRING_FORMAT");
        return false;
    }
    GetValueWrapper()->SetValueText(text);
    return true;
}

void CStringBitStringParameter::SetDefaultValue(const _bstr_t& text)
{
    if (text.length() != GetLength() || !IsBitText(text.wstr())) {
        throw std::invalid_argument("not a valid string for ff bit string");
    }
    StoreDefaultText(text);
}

COctetStringParameter::COctetStringParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, DWORD length)
    : CStringParameter(dataSet, id, length)
{
    SetValueType(EOctetString);
    SetName(name);
    std::wstring zeros;
    // Two digits for each byte: a length of 2 gives the default 0000.
    for (DWORD i = 0; i < length; ++i) {
        zeros += L"00";
    }
    StoreDefaultText(_bstr_t(zeros));
    SetConstantUnit(L"hex");
    EmplaceValueWrapper<CStringFFOctetValueWrapper>(id, dataSet, length);
}

bool COctetStringParameter::SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message)
{
    // Lower-case digits are accepted and handed on in upper case, as IsHexText knows only A to F.
    const std::wstring upper = UpperCase(text.wstr());
    if (upper.size() != 2 * static_cast<size_t>(GetLength())) {
        message = LengthExceededText();
        return false;
    }
    if (!IsHexText(upper)) {
        message = GetLanguageText(L"FF_OCTET_PARAMETER_INVALID_FORMAT");
        return false;
    }
    GetValueWrapper()->SetValueText(_bstr_t(upper));
    return true;
}

void COctetStringParameter::SetDefaultValue(const _bstr_t& text)
{
    // The upper-cased copy serves the check only; the text is stored as given and converted when
    // ApplyDefaultValue applies it.
    if (text.length() != 2 * GetLength() || !IsHexText(UpperCase(text.wstr()))) {
        throw std::invalid_argument("not a valid ff octet string");
    }
    StoreDefaultText(text);
}
