// The version of an FDT XML schema as four numbers (major, minor, release, build).
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class SchemaVersion {
public:
    SchemaVersion() = default;
    SchemaVersion(const SchemaVersion&) = default;
    SchemaVersion& operator=(const SchemaVersion&) = default;
    virtual ~SchemaVersion() = default;

    void Set(LONG major, LONG minor, LONG release, LONG build);
    // This minus the other at the first number that differs (major first); 0 when equal.
    int Compare(const SchemaVersion& other) const;
    int Compare(LONG major, LONG minor, LONG release, LONG build) const;
    // Reads a schema's version text: the number before the first point is major; the text after
    // the last point gives minor, release and build digit by digit ("1.21" is 1.2.1.0). A number
    // without a character keeps its value; a non-digit gives 0. Never throws: a text without a
    // point (error 573) or with a major that is no number is logged and changes nothing.
    void Parse(const _bstr_t& text);

    LONG GetMajor() const { return m_major; }
    LONG GetMinor() const { return m_minor; }
    LONG GetRelease() const { return m_release; }
    LONG GetBuild() const { return m_build; }

private:
    LONG m_major = 0;
    LONG m_minor = 0;
    LONG m_release = 0;
    LONG m_build = 0;
};
