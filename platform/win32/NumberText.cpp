/*
 * Runs the C runtime's number parsing, white-space test and wide formatting under the "C" locale.
 * A ClassicScope in each call switches the calling thread only and puts its former locale back on
 * return, so other threads notice nothing; SwPrintF gets its scope from VswPrintF.
 */
#include "platform/win32/NumberText.h"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <stdlib.h>
#include <wchar.h>
#include <wctype.h>

namespace platform {
namespace {
locale_t ClassicLocale()
{
    // Created at the first use and kept. If newlocale fails this is null, and ClassicScope then
    // leaves the thread's locale alone.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Makes the "C" locale the calling thread's own while it lives.
class ClassicScope {
public:
    // uselocale returns the locale it replaces, which may be the marker for the global locale;
    // restoring that lets the thread follow the process again.
    ClassicScope() : m_previous(ClassicLocale() ? uselocale(ClassicLocale()) : static_cast<locale_t>(0)) {}
    ~ClassicScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    ClassicScope(const ClassicScope&) = delete;
    ClassicScope& operator=(const ClassicScope&) = delete;

private:
    locale_t m_previous;
};
} // namespace

double WcsToD(const wchar_t* text, wchar_t** end)
{
    ClassicScope scope;
    return std::wcstod(text, end);
}

double StrToD(const char* text, char** end)
{
    ClassicScope scope;
    return std::strtod(text, end);
}

long double StrToLD(const char* text, char** end)
{
    ClassicScope scope;
    return std::strtold(text, end);
}

long long WcsToLL(const wchar_t* text, wchar_t** end, int base)
{
    ClassicScope scope;
    return std::wcstoll(text, end, base);
}

unsigned long long WcsToULL(const wchar_t* text, wchar_t** end, int base)
{
    ClassicScope scope;
    return std::wcstoull(text, end, base);
}

bool IsWSpace(wchar_t c)
{
    ClassicScope scope;
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

int SwPrintF(wchar_t* buffer, std::size_t size, const wchar_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const int written = VswPrintF(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

int VswPrintF(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list arguments)
{
    ClassicScope scope;
    // A text that does not fit gives a negative result, not the needed length as vsnprintf would.
    return std::vswprintf(buffer, size, format, arguments);
}
} // namespace platform
