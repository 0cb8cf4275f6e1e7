// String parameters: texts of a fixed size in the data set. HART packed ASCII (four characters in
// three bytes), ISO 8859-1 ASCII, bit strings written as 0 and 1, and octet strings written as
// hexadecimal text. Refused texts leave the value unchanged.
#pragma once

#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"

class CStringParameter : public CPrimitiveParameter {
public:
    DWORD GetSize() override;
    // Applies a non-empty default text as typed input.
    void ApplyDefaultValue() override;
    // The text without white space at both ends.
    _bstr_t GetEngineeringValue() override;

    virtual void SetDefaultValue(const _bstr_t& text) = 0;
    virtual _bstr_t GetDefaultValue() const { return m_defaultText; }

    // A password is also a secret value: it is masked wherever values are traced.
    void SetPassword(bool password);
    bool IsPassword() const { return m_password; }
    // Characters, bits or bytes, by member.
    DWORD GetLength() const { return m_length; }

protected:
    CStringParameter(IVirtualMemory* owner, LONG id, DWORD length);
    void StoreDefaultText(const _bstr_t& text) { m_defaultText = text; }
    // The translated length-exceeded message with the length filled in.
    _bstr_t LengthExceededText() const;

private:
    DWORD m_length;
    _bstr_t m_defaultText{L""};
    bool m_password = false;
};

// The common raw handling of the string wrappers: a fixed number of bytes at the wrapper's place.
class CStringValueWrapper : public CValueWrapper {
public:
    DWORD GetSize(WORD = WHOLE_VALUE) const override { return m_byteCount; }

protected:
    CStringValueWrapper(LONG valueType, LONG parameterId, IVirtualMemory* dataSet, DWORD byteCount);
    // The stored bytes of buffer 1 (zero past the end of the buffer).
    std::vector<BYTE> StoredBytes() const;
    // Writes the bytes and notifies, unless they equal the stored ones.
    void StoreBytes(const std::vector<BYTE>& bytes);

    DWORD m_byteCount;
};

class CStringPackedAsciiValueWrapper : public CStringValueWrapper {
public:
    // length in characters, a multiple of 4.
    CStringPackedAsciiValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    // Characters 0x20 to 0x5F; the text is filled up with spaces to the length.
    void SetValueText(const _bstr_t& text, WORD index = WHOLE_VALUE) override;

private:
    DWORD m_length;
};

class CStringAsciiValueWrapper : public CStringValueWrapper {
public:
    CStringAsciiValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    void SetValueText(const _bstr_t& text, WORD index = WHOLE_VALUE) override;
};

class CStringBitStringValueWrapper : public CStringValueWrapper {
public:
    // length in bits; whole bytes are stored.
    CStringBitStringValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    void SetValueText(const _bstr_t& text, WORD index = WHOLE_VALUE) override;

private:
    DWORD m_length;
};

class CStringFFOctetValueWrapper : public CStringValueWrapper {
public:
    CStringFFOctetValueWrapper(LONG parameterId, IVirtualMemory* dataSet, DWORD length);
    _bstr_t GetValueText(WORD index = WHOLE_VALUE) override;
    void SetValueText(const _bstr_t& text, WORD index = WHOLE_VALUE) override;
};

class CStringPackedAsciiParameter : public CStringParameter {
public:
    // A length that is not a multiple of 4 throws std::range_error.
    CStringPackedAsciiParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, DWORD length);
    // Lower case is upper-cased and the text filled up with spaces to a multiple of 4.
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;
    void SetDefaultValue(const _bstr_t& text) override;
};

class CStringAsciiParameter : public CStringParameter {
public:
    CStringAsciiParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, DWORD length);
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;
    void SetDefaultValue(const _bstr_t& text) override { StoreDefaultText(text); }
};

class CStringBitStringParameter : public CStringParameter {
public:
    CStringBitStringParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, DWORD length);
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;
    void SetDefaultValue(const _bstr_t& text) override;
};

class COctetStringParameter : public CStringParameter {
public:
    COctetStringParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, DWORD length);
    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override;
    void SetDefaultValue(const _bstr_t& text) override;
};
