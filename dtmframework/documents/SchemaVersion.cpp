/*
 * Orders versions of four numbers and fills them from a schema's version text. Both forms of
 * comparison end in the one that takes four numbers, so they cannot disagree. Parsing splits the
 * text at its first and last point, converts the part before the first as a whole number and reads
 * the rest one character at a time.
 */
#include "dtmframework/documents/SchemaVersion.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"

#include <string>

namespace {
constexpr FrameworkErrorCode kSchemaVersionError = 573;

int Difference(LONG a, LONG b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
} // namespace

void SchemaVersion::Set(LONG major, LONG minor, LONG release, LONG build)
{
    m_major = major;
    m_minor = minor;
    m_release = release;
    m_build = build;
}

int SchemaVersion::Compare(const SchemaVersion& other) const
{
    return Compare(other.m_major, other.m_minor, other.m_release, other.m_build);
}

int SchemaVersion::Compare(LONG major, LONG minor, LONG release, LONG build) const
{
    // The difference itself, as long as it fits; the sign is what callers rely on.
    const LONG mine[] = {m_major, m_minor, m_release, m_build};
    const LONG theirs[] = {major, minor, release, build};
    for (int i = 0; i < 4; ++i) {
        if (mine[i] != theirs[i]) {
            // Widened to 64 bits because two LONG values can differ by more than an int holds:
            // 2147483647 against -1 gives 2147483648, which is returned as 1.
            const long long difference = static_cast<long long>(mine[i]) - theirs[i];
            if (difference > 0x7FFFFFFFLL || difference < -0x7FFFFFFFLL)
                return Difference(mine[i], theirs[i]);
            return static_cast<int>(difference);
        }
    }
    return 0;
}

void SchemaVersion::Parse(const _bstr_t& text)
{
    try {
        const std::wstring value = text.wstr();
        const std::size_t first = value.find(L'.');
        if (first == std::wstring::npos)
            throw CBaseException(FRAMEWORK_LOCATION(L"SchemaVersion::Parse"), kSchemaVersionError, text);
        const LONG major = CConversions::to_long(value.substr(0, first).c_str(), 10);
        const std::wstring digits = value.substr(value.rfind(L'.') + 1);
        LONG* targets[] = {&m_minor, &m_release, &m_build};
        // Nothing is stored before this point, since the conversion and the substring above may
        // throw.
        m_major = major;
        for (std::size_t i = 0; i < 3 && i < digits.size(); ++i) {
            const wchar_t c = digits[i];
            *targets[i] = (c >= L'0' && c <= L'9') ? static_cast<LONG>(c - L'0') : 0;
        }
    }
    FRAMEWORK_CATCH_LOG(L"SchemaVersion::Parse")
}
