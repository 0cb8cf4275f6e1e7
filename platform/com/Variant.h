// VARIANT, its type codes, the conversion functions and the holders _variant_t and CComVariant.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

struct IStream;

using VARTYPE = unsigned short;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_DECIMAL = 14;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_VOID = 24;
constexpr VARTYPE VT_HRESULT = 25;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// Flags of VariantChangeType: VARIANT_ALPHABOOL writes booleans as "True"/"False" instead of "-1"/"0".
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;

// A decimal number: the 96-bit magnitude Hi32:Lo64 divided by ten to the power scale (0 to 28),
// negative when sign is DECIMAL_NEG. In a VARIANT it fills the whole value, its first field
// taking the place of the type.
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};
constexpr BYTE DECIMAL_NEG = 0x80;

// A value of one of the VT_* types. Arrays are not supported here. A by-reference value
// (VT_BYREF with a scalar, VT_BSTR, VT_DISPATCH, VT_UNKNOWN or VT_VARIANT) points at a value that
// its owner keeps: clearing it releases nothing, copying it copies the pointer; it is how an event
// hands its sink an argument to change (a cancel flag, a key code).
struct VARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                ULONGLONG ullVal;
                LONG lVal;
                ULONG ulVal;
                INT intVal;
                UINT uintVal;
                SHORT iVal;
                USHORT uiVal;
                CHAR cVal;
                BYTE bVal;
                float fltVal;
                double dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                VARIANT_BOOL* pboolVal;
                SHORT* piVal;
                LONG* plVal;
                INT* pintVal;
                double* pdblVal;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                VARIANT* pvarVal;
                void* byref;
            };
        };
        DECIMAL decVal; // VT_DECIMAL: set decVal first, then vt
    };
};
static_assert(sizeof(VARIANT) == 16 && sizeof(DECIMAL) == 16);

using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

#define V_VT(v) ((v)->vt)
#define V_BSTR(v) ((v)->bstrVal)
#define V_I4(v) ((v)->lVal)
#define V_BOOL(v) ((v)->boolVal)

// Sets VT_EMPTY.
void VariantInit(VARIANTARG* v);
// The value a by-reference VARIANT points at, as a VARIANT that owns nothing (for reading only);
// a value that is not by reference is returned as it is. DISP_E_BADVARTYPE for a by-reference type
// that is not supported, E_POINTER for a null reference.
HRESULT VariantDereference(const VARIANTARG& v, VARIANT& value);
// Releases what the value owns (text, interface) and sets VT_EMPTY. DISP_E_BADVARTYPE for an
// unsupported type (the value is left as it is).
HRESULT VariantClear(VARIANTARG* v);
// Clears the destination, then copies the source (text copied, interface referenced again).
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// Converts the source to type vt into dest (dest may be the source); a by-reference source is read
// through its reference, and vt may not be by reference. Supports every scalar type
// to and from VT_BSTR and between the numeric types; DISP_E_TYPEMISMATCH when the value has no
// such form (VT_NULL, objects, a text that is not a number), DISP_E_OVERFLOW when it does not
// fit, DISP_E_BADVARTYPE for an unsupported type. On failure dest is unchanged.
// Text forms: integers in decimal; VT_BOOL "-1"/"0" ("True"/"False" with VARIANT_ALPHABOOL;
// both and any number are read back); VT_R4/VT_R8 the shortest text that reads back to the same
// value; VT_CY a decimal with up to four fraction digits; VT_DATE "YYYY-MM-DD HH:MM:SS" (the date
// alone at midnight); VT_DECIMAL a decimal with as many fraction digits as its scale (read back
// with up to 28, rounded half to even); VT_EMPTY the empty text.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt);

namespace platform {
// Reads the VARIANT stream form: 2 bytes VARTYPE, then the payload of the type. Object types are
// refused (E_FAIL): a stream never chooses a class to create.
HRESULT ReadVariantFromStream(IStream* stream, VARIANT* out);
// Writes the VARIANT stream form in one write; on failure the stream position is restored and
// nothing is left written for a value that cannot be converted.
HRESULT WriteVariantToStream(IStream* stream, const VARIANT& value);
// The bytes of the VARIANT stream form of a value; S_OK or the conversion's error, E_ACCESSDENIED
// for a text longer than a reader accepts.
HRESULT VariantToStreamBytes(const VARIANT& value, std::string* bytes);
} // namespace platform

// VARIANT holder that raises _com_error on failures (as the compiler's COM support does).
class _variant_t : public VARIANT {
public:
    _variant_t() noexcept;
    _variant_t(const VARIANT& other);
    _variant_t(const _variant_t& other);
    _variant_t(_variant_t&& other) noexcept;
    _variant_t(const VARIANT* other);
    _variant_t(bool value);
    _variant_t(short value, VARTYPE type = VT_I2); // VT_I2 or VT_BOOL
    // LONG and ULONG are int and unsigned int here: they become VT_I4 and VT_UI4.
    _variant_t(int value, VARTYPE type = VT_I4);           // VT_I4, VT_INT or VT_ERROR
    _variant_t(unsigned int value, VARTYPE type = VT_UI4); // VT_UI4 or VT_UINT
    _variant_t(long value);                                // 64 bits here: VT_I8
    _variant_t(unsigned long value);                       // VT_UI8
    _variant_t(unsigned short value);
    _variant_t(char value);
    _variant_t(unsigned char value);
    _variant_t(long long value);
    _variant_t(unsigned long long value);
    _variant_t(float value);
    _variant_t(double value, VARTYPE type = VT_R8); // VT_R8 or VT_DATE
    _variant_t(const CY& value);
    _variant_t(const wchar_t* text);
    _variant_t(const char* utf8);
    _variant_t(const _bstr_t& text);
    _variant_t(IUnknown* object, bool addRef = true);
    _variant_t(IDispatch* object, bool addRef = true);
    ~_variant_t();

    _variant_t& operator=(const VARIANT& other);
    _variant_t& operator=(const _variant_t& other);
    _variant_t& operator=(_variant_t&& other) noexcept;

    bool operator==(const VARIANT& other) const noexcept;
    // Same-type comparisons pick this overload, so that no reversed candidate competes in C++20.
    bool operator==(const _variant_t& other) const noexcept { return *this == static_cast<const VARIANT&>(other); }
    bool operator!=(const VARIANT& other) const noexcept { return !(*this == other); }

    void Clear();
    // Converts in place (or from source into this); raises _com_error on failure.
    void ChangeType(VARTYPE type, const _variant_t* source = nullptr);
    void Attach(VARIANT& other);
    VARIANT Detach();

    // The value as text (VariantChangeType to VT_BSTR); raises _com_error.
    operator _bstr_t() const;
};

// VARIANT holder that reports failures as HRESULTs, with the VARIANT stream form.
class CComVariant : public VARIANT {
public:
    CComVariant() noexcept;
    CComVariant(const VARIANT& other);
    CComVariant(const CComVariant& other);
    CComVariant(CComVariant&& other) noexcept;
    CComVariant(bool value);
    // LONG and ULONG are int and unsigned int here: they become VT_I4 and VT_UI4.
    CComVariant(int value, VARTYPE type = VT_I4);           // VT_I4, VT_INT or VT_ERROR
    CComVariant(unsigned int value, VARTYPE type = VT_UI4); // VT_UI4 or VT_UINT
    CComVariant(long value);                                // 64 bits here: VT_I8
    CComVariant(unsigned long value);                       // VT_UI8
    CComVariant(short value);
    CComVariant(unsigned short value);
    CComVariant(char value);
    CComVariant(unsigned char value);
    CComVariant(long long value);
    CComVariant(unsigned long long value);
    CComVariant(float value);
    CComVariant(double value, VARTYPE type = VT_R8);
    CComVariant(const CY& value);
    CComVariant(const wchar_t* text);
    CComVariant(const char* utf8);
    CComVariant(const _bstr_t& text);
    CComVariant(const CComBSTR& text);
    CComVariant(IUnknown* object);
    CComVariant(IDispatch* object);
    ~CComVariant();

    CComVariant& operator=(const VARIANT& other);
    CComVariant& operator=(const CComVariant& other);
    CComVariant& operator=(CComVariant&& other) noexcept;

    bool operator==(const VARIANT& other) const noexcept;
    bool operator==(const CComVariant& other) const noexcept { return *this == static_cast<const VARIANT&>(other); }
    bool operator!=(const VARIANT& other) const noexcept { return !(*this == other); }

    HRESULT Clear();
    HRESULT Copy(const VARIANT* source);
    HRESULT CopyTo(BSTR* out) const;
    HRESULT Attach(VARIANT* source);
    HRESULT Detach(VARIANT* dest);
    HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr);

    // The VARIANT stream form (see platform::ReadVariantFromStream / WriteVariantToStream).
    HRESULT WriteToStream(IStream* stream) const;
    HRESULT ReadFromStream(IStream* stream);
};
