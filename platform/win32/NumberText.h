// Number conversions of the C runtime in the "C" locale, whatever locale the process or the
// thread has set: a frame that sets a locale with a decimal comma changes no value that is read
// or written.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace platform {
// wcstod, strtod and strtold: "." is the decimal point, leading white space is ASCII only.
double WcsToD(const wchar_t* text, wchar_t** end);
double StrToD(const char* text, char** end);
long double StrToLD(const char* text, char** end);
// wcstoll and wcstoull.
long long WcsToLL(const wchar_t* text, wchar_t** end, int base);
unsigned long long WcsToULL(const wchar_t* text, wchar_t** end, int base);
// iswspace.
bool IsWSpace(wchar_t c);
// swprintf and vswprintf: floating-point numbers with "." and without digit grouping.
int SwPrintF(wchar_t* buffer, std::size_t size, const wchar_t* format, ...);
int VswPrintF(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list arguments);
} // namespace platform
