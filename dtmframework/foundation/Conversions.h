// Strict text and number conversions: the whole text must be a number, an empty text is an
// argument error, and an overflow is reported instead of clipped. Numbers are read and written in
// the "C" locale ("." as decimal point), whatever locale the process has set.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <cstdint>

// Errors: std::invalid_argument "Input is empty" (null or empty text), std::runtime_error "Input
// format is not valid" (characters left over, a sign where none belongs, an unknown boolean
// word, a hexadecimal pair that is not a number), std::runtime_error "Value is out of range".
class CConversions {
public:
    // Text to number. Leading white space and a leading "+" are accepted, trailing white space is not.
    // A base other than 0 or 2 to 36 is "Input format is not valid".
    static LONG to_long(const wchar_t* text, int base = 10);
    static int to_int(const wchar_t* text, int base = 10);
    // A "-" as first character is a format error; a "-" after leading white space negates, as the
    // standard conversion does (" -1" gives 0xFFFFFFFF).
    static ULONG to_ulong(const wchar_t* text, int base = 10);
    static UINT to_uint(const wchar_t* text, int base = 10);
    static USHORT to_ushort(const wchar_t* text, int base = 10);
    static BYTE to_byte(const wchar_t* text, int base = 10);
    static BYTE to_byte(const _bstr_t& text, int base = 10);
    // to_long, then a value outside -128 to 127 is "Value is out of range".
    static std::int8_t to_char(const wchar_t* text, int base = 10);
    // 64-bit decimal numbers: blanks, tabs, line feeds and carriage returns around the number are
    // removed, one leading "+" (or "-" for the signed reading) is allowed, then only digits. A text
    // of blanks is "Input is empty"; a "-" for the unsigned reading, any other character, a lone sign
    // and a value beyond the type are "Input format is not valid". No radix prefix, no exponent.
    static LONGLONG to_int64(const wchar_t* text);
    static ULONGLONG to_uint64(const wchar_t* text);
    // Subnormal values are accepted; an overflow or an underflow to zero is "Value is out of range".
    static double to_double(const wchar_t* text);
    // "0", "false" and the empty text give false, "1" and "true" give true; nothing else.
    static bool to_bool(const _bstr_t& text);

    // Number to text. long is 64 bits here: to_string(long) and to_string(unsigned long) are also
    // the overloads of LONGLONG and ULONGLONG.
    static _bstr_t to_string(bool value);                      // "1" / "0"
    static _bstr_t to_string(long value);                      // "%ld"
    static _bstr_t to_string(unsigned long value);             // "%lu"
    static _bstr_t to_string(int value);                       // "%d"
    static _bstr_t to_string(unsigned int value);              // "%u"
    static _bstr_t to_string(unsigned char value);             // "%d"
    static _bstr_t to_string(double value);                    // "%.18g"
    static _bstr_t variant_bool_to_string(VARIANT_BOOL value); // "VARIANT_TRUE" for -1, else "VARIANT_FALSE"

    // Upper-case hexadecimal, two characters per byte. std::invalid_argument "Input values are
    // inconsistent" for a null pointer with a length or a pointer with length 0.
    static _bstr_t to_hex_string(const unsigned char* data, ULONG length);
    // A new array (release with delete[]) of the hexadecimal pairs of the text; null and length 0
    // for an empty text. std::invalid_argument "Invalid argument at CConversions::to_byte_array"
    // for an odd number of characters; "Input format is not valid" for a pair that is not two
    // hexadecimal digits (a sign or a blank inside a pair included).
    static BYTE* to_byte_array(const _bstr_t& text, ULONG& length, bool removeBlanks);
    // The text without its blanks (U+0020); other white space stays.
    static _bstr_t remove_blanks(const _bstr_t& text);

    static VARIANT_BOOL ToVariantBool(bool value);
    static bool IsVariantTrue(VARIANT_BOOL value);
};
