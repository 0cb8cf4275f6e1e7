// Fixtures of the document tests: the test frame's schemas in the process-wide loader, golden
// files, language texts and a logger that keeps its records.
#pragma once

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace documents_test {

inline std::string DataFolder()
{
    const char* folder = std::getenv("ZELK_TEST_DATA");
    return folder ? folder : "";
}

// tools/testframe/schemas of the source tree (the data folder is dtmframework/documents/tests/data).
inline std::string SchemaFolder()
{
    return DataFolder() + "/../../../../tools/testframe/schemas";
}

// Adds the test frame's schemas to the process-wide loader once.
inline void LoadSchemas()
{
    static const bool loaded = GetXMLLoader()->AddSchemasFromFolder(_bstr_t(SchemaFolder().c_str()), false);
    ASSERT_TRUE(loaded) << SchemaFolder();
}

// Whether the loader holds a schema for the namespace (so that a validation really checks).
inline bool HasSchema(const wchar_t* namespaceUri)
{
    CComPtr<IXMLDOMSchemaCollection> cache = GetXMLLoader()->GetSchemaCache();
    if (!cache)
        return false;
    CComPtr<IXMLDOMNode> schema;
    cache->get(_bstr_t(namespaceUri).GetBSTR(), &schema);
    return schema != nullptr;
}

// Validates the text against the schemas; the failure's message when it does not validate.
inline ::testing::AssertionResult Validates(const _bstr_t& xml)
{
    try {
        GetXMLLoader()->Validate(L"test", xml, true);
        return ::testing::AssertionSuccess();
    } catch (const CBaseException& e) {
        return ::testing::AssertionFailure() << e.GetMessage().utf8();
    }
}

// The bytes of a data file as text (UTF-8).
inline _bstr_t ReadGolden(const std::string& name)
{
    std::ifstream file(DataFolder() + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    EXPECT_TRUE(file.good() || file.eof()) << name;
    return _bstr_t(content.str().c_str());
}

inline CLanguageSupportImpl& Language()
{
    return GetLanguageSupport();
}

// A DTM status that reports a fixed FDT version.
class FakeStatus : public IDTMStatus {
public:
    explicit FakeStatus(LONG version) : version_(version) {}
    void SetIsModifiedInDevice(bool) override {}
    LONG GetFdtVersion() override { return version_; }
    void SetDataSetState(LONG) override {}

private:
    LONG version_;
};

struct Record {
    LONG level;
    std::wstring location;
    std::wstring message;
};

// Keeps every record while it is installed.
class CapturingLogger : public CLogger {
public:
    CapturingLogger() { Testing::SetLoggerForTesting(this); }
    ~CapturingLogger() override { Testing::SetLoggerForTesting(nullptr); }
    CapturingLogger(const CapturingLogger&) = delete;
    CapturingLogger& operator=(const CapturingLogger&) = delete;

    bool LogDirect(const _bstr_t& message) override
    {
        records.push_back({LOG_LEVEL_INFO, L"", message.wstr()});
        return true;
    }
    bool Log(LogCategory, LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
             const _bstr_t& details) override
    {
        return Log(level, source, location, message, details);
    }
    bool Log(LogLevel level, const _bstr_t&, const _bstr_t& location, const _bstr_t& message, const _bstr_t&) override
    {
        records.push_back({level, location.wstr(), message.wstr()});
        return true;
    }
    bool Configure(const _bstr_t&) override { return true; }

    // The records of level 1 (errors).
    std::vector<Record> Errors() const
    {
        std::vector<Record> errors;
        for (const Record& r : records)
            if (r.level == LOG_LEVEL_ERROR)
                errors.push_back(r);
        return errors;
    }

    std::vector<Record> records;
};

// Runs the statement and answers the framework error it raised (code 0 when none).
template <class Statement> CBaseException CatchFramework(Statement statement)
{
    try {
        statement();
    } catch (const CBaseException& e) {
        return e;
    }
    return CBaseException();
}

} // namespace documents_test
