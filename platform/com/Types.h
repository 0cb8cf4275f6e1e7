// Basic scalar types, result codes and text types of the COM and Win32 stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = int;
using UINT = unsigned int;
using BOOL = int;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using INT_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LCID = DWORD;
using LANGID = WORD;
using WCHAR = wchar_t;
using OLECHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPOLESTR = wchar_t*;
using LPCOLESTR = const wchar_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using VARIANT_BOOL = std::int16_t;
using DATE = double;

#ifndef TRUE
// Guarded, like FALSE below, so that a definition from another header stands.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Has all 16 bits set and so differs from TRUE, which is 1. Code that mixes the two must compare
// with VARIANT_FALSE or convert, not test for equality with TRUE.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The halves overlay QuadPart in this order only on a little-endian machine. HighPart is signed
// because it carries the sign of the whole value.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// The unsigned counterpart, used for sizes and absolute positions, where LARGE_INTEGER serves for
// moves that may go backwards.
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

struct CY {
    LONGLONG int64;
};

// Tests only the sign, which is the severity bit. S_FALSE is 1 and therefore a success, so this is
// not the same as comparing with S_OK.
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
// Drops severity and facility: E_INVALIDARG, 0x80070057, gives 0x57.
constexpr WORD HRESULT_CODE(HRESULT hr)
{
    return static_cast<WORD>(static_cast<DWORD>(hr) & 0xFFFFu);
}
// Only the code is masked. The severity has to be 0 or 1 and the facility must stay clear of the
// top bit, or the fields run into each other. Severity 1, facility 4 and code 0x200 give
// 0x80040200.
constexpr HRESULT MAKE_HRESULT(unsigned severity, unsigned facility, unsigned code)
{
    return static_cast<HRESULT>((static_cast<DWORD>(severity) << 31) | (static_cast<DWORD>(facility) << 16) |
                                static_cast<DWORD>(code & 0xFFFFu));
}
constexpr WORD LOWORD(DWORD v)
{
    return static_cast<WORD>(v & 0xFFFFu);
}
constexpr WORD HIWORD(DWORD v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFFu);
}
constexpr BYTE LOBYTE(DWORD v)
{
    return static_cast<BYTE>(v & 0xFFu);
}
// Takes bits 8 to 15, the upper byte of the low word, and not the top byte of the argument:
// 0x12345678 gives 0x56.
constexpr BYTE HIBYTE(DWORD v)
{
    return static_cast<BYTE>((v >> 8) & 0xFFu);
}

constexpr unsigned FACILITY_ITF = 4;
constexpr unsigned FACILITY_WIN32 = 7;
constexpr unsigned SEVERITY_ERROR = 1;

// The error constants below have the top bit set and exceed the signed range of HRESULT. The cast
// turns them negative, which FAILED relies on.
constexpr HRESULT hresult(DWORD v)
{
    return static_cast<HRESULT>(v);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002u);
constexpr HRESULT E_POINTER = hresult(0x80004003u);
constexpr HRESULT E_ABORT = hresult(0x80004004u);
constexpr HRESULT E_FAIL = hresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFFu);
// This one, E_HANDLE, E_OUTOFMEMORY and E_INVALIDARG carry the Win32 facility, so they equal what
// HRESULT_FROM_WIN32 makes of the same code: 5 gives E_ACCESSDENIED.
constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005u);
constexpr HRESULT E_HANDLE = hresult(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = hresult(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3u);
constexpr HRESULT RPC_E_CHANGED_MODE = hresult(0x80010106u);
constexpr HRESULT RPC_E_WRONG_THREAD = hresult(0x8001010Eu);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005u);
constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000Au);
constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008u);
constexpr HRESULT STG_E_INVALIDFUNCTION = hresult(0x80030001u);
constexpr HRESULT STG_E_MEDIUMFULL = hresult(0x80030070u);
constexpr HRESULT STG_E_READFAULT = hresult(0x8003001Eu);
constexpr HRESULT STG_E_WRITEFAULT = hresult(0x8003001Du);
constexpr HRESULT STG_E_INVALIDPOINTER = hresult(0x80030009u);
// Framework errors are reported as FACILITY_ITF results: this base plus the 16-bit error code.
constexpr HRESULT E_FRAMEWORK_BASE = hresult(0x80040000u);

// Zero has to stay S_OK, because the facility and severity bits would turn it into a failure.
// Error 2 becomes 0x80070002. Only the low 16 bits survive, so passing in an HRESULT of another
// facility loses that facility.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}
