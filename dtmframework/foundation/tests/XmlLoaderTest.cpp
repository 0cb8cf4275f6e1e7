// The namespace managers and the XML loader with its schema cache.
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoaderImpl.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/ComError.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>

namespace {

// Reads back the prefix declarations stored on a document; the tests expect an empty text where
// none were set.
std::wstring Property(IXMLDOMDocument2* doc)
{
    CComVariant value;
    doc->getProperty(CComBSTR(L"SelectionNamespaces"), &value);
    return platform::ToWString(value.bstrVal);
}

// Creates the document without the XML loader, so the namespace manager tests do not depend on it.
CComPtr<IXMLDOMDocument2> Parse(const wchar_t* xml)
{
    CComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(S_OK, platform::xml::CreateDOMDocument(&doc));
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(S_OK, doc->loadXML(CComBSTR(xml), &ok));
    return doc;
}

// Returns "!" when the query itself is refused and an empty text when it runs but finds nothing.
// The tests need the difference to tell an undeclared prefix from a missing node. A node without
// text also gives an empty result.
std::wstring SelectValue(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    if (FAILED(node->selectSingleNode(CComBSTR(query), &found)))
        return L"!";
    if (!found)
        return L"";
    CComBSTR text;
    found->get_text(&text);
    return platform::ToWString(text);
}

// Binds the data types schema to the prefix dt, while the framework's own prefix for it is fdt. An
// fdt query can therefore match only if prefixes are resolved through their namespace.
const wchar_t* const kOtherPrefix = L"<FDT xmlns:dt='x-schema:FDTDataTypesSchema.xml'><dt:DtmDeviceType>"
                                    L"<dt:VersionInformation name='Pelto'/></dt:DtmDeviceType></FDT>";

TEST(NamespaceManagers, NullManagerLeavesNamesAsWritten)
{
    CComPtr<IXMLDOMDocument2> doc = Parse(kOtherPrefix);
    g_NullNamespaceManager.ApplyTo(doc);
    // The null manager must ignore additions: it is a shared global, and an entry kept here would
    // reach the other users of it.
    g_NullNamespaceManager.AddNamespace(L"fdt", L"x-schema:FDTDataTypesSchema.xml");
    g_NullNamespaceManager.ApplyTo(doc);
    EXPECT_EQ(L"", Property(doc));
    // Prefixes then match the names as written in the document.
    EXPECT_EQ(L"Pelto", SelectValue(doc, L"//dt:DtmDeviceType/dt:VersionInformation/@name"));
    // With no declarations set, an unknown prefix is no error; it simply matches no name, hence
    // the empty text and not "!".
    EXPECT_EQ(L"", SelectValue(doc, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name"));
}

TEST(NamespaceManagers, OwnManagerSetsItsEntriesOnly)
{
    CComPtr<IXMLDOMDocument2> doc = Parse(kOtherPrefix);
    // A declaration put there beforehand shows whether an empty manager leaves the property alone
    // or overwrites it with nothing.
    ASSERT_EQ(S_OK, doc->setProperty(CComBSTR(L"SelectionNamespaces"), CComVariant(L"xmlns:x='urn:x' ")));
    CNamespaceManager empty;
    empty.ApplyTo(doc);
    EXPECT_EQ(L"xmlns:x='urn:x' ", Property(doc)); // nothing was set

    CNamespaceManager manager;
    manager.AddNamespace(L"devList", L"x-schema:DTMDeviceListSchema.xml");
    // Applying replaces the whole property, so the earlier declaration of x is gone afterwards.
    manager.ApplyTo(doc);
    EXPECT_EQ(L"xmlns:devList='x-schema:DTMDeviceListSchema.xml' ", Property(doc));
    // A null document must be accepted without a crash or an exception.
    manager.ApplyTo(nullptr);

    CNamespaceManager two;
    two.AddNamespace(L"a", L"urn:a");
    two.AddNamespace(L"b", L"urn:b");
    // Entries come out in the order they were added, each with a trailing space, the last one
    // included.
    EXPECT_EQ(L"xmlns:a='urn:a' xmlns:b='urn:b' ", two.GetDeclarations().wstr());
}

TEST(NamespaceManagers, RefusedDeclarationsAreIgnored)
{
    CComPtr<IXMLDOMDocument2> doc = Parse(kOtherPrefix);
    CNamespaceManager broken;
    broken.AddNamespace(L"q", L"it's"); // the apostrophe ends the value early
    // The text handed over is xmlns:q='it's', which the document refuses. ApplyTo must neither
    // throw nor leave a part of it behind.
    broken.ApplyTo(doc);
    EXPECT_EQ(L"", Property(doc));
}

TEST(NamespaceManagers, FdtCommonManagerHasTheFixedPrefixes)
{
    std::wstring expected = L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                            L"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' "
                            L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
                            L"xmlns:func='x-schema:DTMFunctionsSchema.xml' "
                            L"xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' ";
    // The fixed set must not grow. This object is global as well, and the checks below compare its
    // full text.
    g_FdtCommonNamespaceManager.AddNamespace(L"extra", L"urn:extra");
    EXPECT_EQ(expected, g_FdtCommonNamespaceManager.GetDeclarations().wstr());
    CComPtr<IXMLDOMDocument2> doc = Parse(kOtherPrefix);
    g_FdtCommonNamespaceManager.ApplyTo(doc);
    EXPECT_EQ(expected, Property(doc));
    EXPECT_EQ(L"Pelto", SelectValue(doc, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name"));
    // Once declarations are set, a prefix missing from them makes the query fail, unlike the case
    // without declarations. It also confirms that the added entry was dropped.
    EXPECT_EQ(L"!", SelectValue(doc, L"//extra:Thing"));
}

// ---------------------------------------------------------------------------------------------

const char* const kSchema =
    "<Schema xmlns='urn:schemas-microsoft-com:xml-data' xmlns:dt='urn:schemas-microsoft-com:datatypes'>"
    "<AttributeType name='schemaVersion' dt:type='string' default='1.2.1.0'/>"
    "<ElementType name='ConnectRequest' content='empty'/>"
    "<ElementType name='FDT' content='eltOnly'><attribute type='schemaVersion'/>"
    "<element type='ConnectRequest' minOccurs='0'/></ElementType></Schema>";

// Owns a uniquely named folder for the life of one test and deletes it with all its content at the
// end.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/xmlloadertestXXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    void Write(const std::string& name, const std::string& text) const
    {
        // Creates the folders in between, so names such as "sub/Nested.xml" can be written
        // directly.
        std::filesystem::create_directories((path_ / name).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a loader opens it.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    _bstr_t Path() const { return _bstr_t(path_.string().c_str()); }
    _bstr_t Path(const char* sub) const { return _bstr_t((path_ / sub).string().c_str()); }

private:
    std::filesystem::path path_;
};

// Gives each test a new loader without a schema cache and an empty folder. The log is declared
// first, so it is built before the loader and destroyed after it.
class XmlLoader : public ::testing::Test {
protected:
    // Schemas are looked up under "x-schema:" followed by the file name as written on disk,
    // without its folder. A loader that has no cache yet counts as not holding the schema.
    bool Cached(const wchar_t* name)
    {
        CComPtr<IXMLDOMSchemaCollection> cache = loader.GetSchemaCache();
        if (!cache)
            return false;
        CComPtr<IXMLDOMNode> schema;
        cache->get(CComBSTR((std::wstring(L"x-schema:") + name).c_str()), &schema);
        return schema != nullptr;
    }

    Testing::ScopedCapturingLogger log;
    CXMLLoaderImpl loader;
    TempFolder folder;
};

// Returns a copy of the exception, so a test can go on examining it after the catch block. If the
// text loads, the failure is recorded and a default exception returned, since ASSERT and FAIL
// cannot be used in a function with a result.
CBaseException LoadFailure(CXMLLoader& loader, const _bstr_t& xml)
{
    try {
        loader.LoadFromString(xml, false, &g_NullNamespaceManager);
    } catch (const CBaseException& e) {
        return e;
    }
    ADD_FAILURE() << "the text loaded";
    return CBaseException();
}

TEST_F(XmlLoader, ParseErrorReportHasTheFixedLayout)
{
    CBaseException error = LoadFailure(loader, L"<a>\n<b>\n</a>");
    EXPECT_EQ(526, error.GetErrorCode());
    std::wstring report = error.GetMessage().wstr();
    // Line number and source text are fixed by the input. Code, positions and reason come from the
    // parser, so only their form is checked. The whole report must match, so a text load may not
    // add a document URL line.
    std::wregex layout(L"Error #: [0-9a-f]+\n Line #: 3\n LinePos #: [0-9]+\n Position in File #: [0-9]+\n"
                       L" Reason in File #: [^\n]+\n Source Text #: </a>");
    EXPECT_TRUE(std::regex_match(report, layout)) << platform::ToUtf8(report);
    EXPECT_EQ(report, loader.GetLastErrorText().wstr());

    // A later successful load keeps the report; resetting the cache clears it.
    CComPtr<IXMLDOMDocument2> doc = loader.LoadFromString(L"<ok/>", false, &g_NullNamespaceManager);
    EXPECT_NE(nullptr, doc.p);
    EXPECT_EQ(report, loader.GetLastErrorText().wstr());
    loader.ResetSchemaCache();
    EXPECT_EQ(L"", loader.GetLastErrorText().wstr());
}

TEST_F(XmlLoader, FileLoadsReportTheUrl)
{
    folder.Write("bad.xml", "<a>");
    folder.Write("good.xml", "<a k='v'/>");
    CComPtr<IXMLDOMDocument2> doc = loader.LoadFromFile(folder.Path("good.xml"), false, &g_NullNamespaceManager);
    EXPECT_EQ(L"v", SelectValue(doc, L"/a/@k"));
    try {
        loader.LoadFromFile(folder.Path("bad.xml"), false, &g_NullNamespaceManager);
        FAIL() << "the file loaded";
    } catch (const CBaseException& e) {
        EXPECT_EQ(526, e.GetErrorCode());
        // Only the part with the URL is compared; a file load adds this line to the report.
        EXPECT_NE(std::wstring::npos,
                  e.GetMessage().wstr().find(L"\n Document URL #: " + folder.Path("bad.xml").wstr()));
    }
    // A file that does not exist is reported by the same exception type as a malformed one.
    EXPECT_THROW(loader.LoadFromFile(folder.Path("missing.xml"), false, &g_NullNamespaceManager), CBaseException);
    CComPtr<IXMLDOMDocument2> out;
    loader.LoadFromFile(out, folder.Path("good.xml"), false, &g_NullNamespaceManager);
    EXPECT_NE(nullptr, out.p);
}

TEST_F(XmlLoader, ValidatingLoadWithoutCacheWarnsOncePerLoad)
{
    // Neither load may throw: without a cache the text is loaded unvalidated and a warning is
    // logged. The second round shows that the warning is not held back after its first appearance.
    for (int i = 0; i < 2; ++i)
        loader.LoadFromString(L"<a/>", true, &g_NullNamespaceManager);
    auto records = log.Records();
    ASSERT_EQ(2u, records.size());
    for (const auto& r : records) {
        EXPECT_EQ(LOG_LEVEL_WARNING, r.level);
        EXPECT_EQ(L"", r.source);
        EXPECT_EQ(L"XML validation not possible. Schema cache is not available yet!", r.message);
        EXPECT_NE(std::wstring::npos, r.location.find(L"CXMLLoaderImpl::LoadFromString"));
    }
}

TEST_F(XmlLoader, AddSchemasKeepsGoodFilesAndLogsBadOnes)
{
    folder.Write("FDTHARTCommunicationSchema.xml", kSchema);
    folder.Write("Broken.xml", "<NotASchema/>");
    std::vector<_bstr_t> names{L"FDTHARTCommunicationSchema.xml", L"Broken.xml"};
    // One added schema is enough for true; the broken file neither stops the call nor turns the
    // result to false.
    EXPECT_TRUE(loader.AddSchemas(folder.Path(), names));
    EXPECT_TRUE(Cached(L"FDTHARTCommunicationSchema.xml"));
    EXPECT_FALSE(Cached(L"Broken.xml"));
    auto records = log.Records();
    // The broken file yields two records: an error in the default category, then its full path as
    // a direct message.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(LOG_LEVEL_ERROR, records[0].level);
    EXPECT_EQ(LOG_CATEGORY_DEFAULT, records[0].category);
    EXPECT_EQ(LOG_CATEGORY_DIRECT, records[1].category);
    EXPECT_EQ(CombinePath(folder.Path(), L"Broken.xml").wstr(), records[1].message);
    EXPECT_FALSE(loader.AddSchemas(folder.Path(), {L"FDTHARTCommunicationSchema.xml"})); // already there
}

TEST_F(XmlLoader, ValidatingLoadFillsInSchemaDefaults)
{
    folder.Write("FDTHARTCommunicationSchema.xml", kSchema);
    ASSERT_TRUE(loader.AddSchemas(folder.Path(), {L"FDTHARTCommunicationSchema.xml"}));
    const wchar_t* request = L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml'"
                             L" xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><ConnectRequest/></FDT>";
    CComPtr<IXMLDOMDocument2> doc = loader.LoadFromString(request, true, &g_FdtCommonNamespaceManager);
    // The request does not carry this attribute. Its value is the default from the schema's
    // AttributeType and is filled in by validation alone, as the plain load below confirms.
    EXPECT_EQ(L"1.2.1.0", SelectValue(doc, L"//FDT/@schemaVersion"));
    CComPtr<IXMLDOMDocument2> plain = loader.LoadFromString(request, false, &g_FdtCommonNamespaceManager);
    EXPECT_EQ(L"", SelectValue(plain, L"//FDT/@schemaVersion"));
    // A schema violation fails the validating load.
    EXPECT_THROW(loader.LoadFromString(L"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml'>x</FDT>", true,
                                       &g_NullNamespaceManager),
                 CBaseException);
    // The rejected text must be reported by its exception only, without a log record besides.
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(XmlLoader, FolderScanTakesXmlFilesAndSkipsDotNames)
{
    // The extension is compared without regard to case, but the cache keeps the name as spelled
    // here.
    folder.Write("Upper.XML", kSchema);
    folder.Write("lower.xml", kSchema);
    folder.Write("other.txt", kSchema);
    folder.Write(".hidden.xml", kSchema);
    folder.Write("sub/Nested.xml", kSchema);
    // The file name is ordinary here; the folder's leading dot must keep the scan out of it.
    folder.Write(".git/Inside.xml", kSchema);
    EXPECT_TRUE(loader.AddSchemasFromFolder(folder.Path(), false));
    EXPECT_TRUE(Cached(L"Upper.XML"));
    EXPECT_TRUE(Cached(L"lower.xml"));
    EXPECT_FALSE(Cached(L"Nested.xml"));
    // Upper.XML and lower.xml are cached already, so true can only come from Nested.xml, which the
    // recursive scan reaches.
    EXPECT_TRUE(loader.AddSchemasFromFolder(folder.Path(), true));
    EXPECT_TRUE(Cached(L"Nested.xml"));
    EXPECT_FALSE(Cached(L"other.txt"));
    EXPECT_FALSE(Cached(L".hidden.xml"));
    EXPECT_FALSE(Cached(L"Inside.xml"));
    // A repeated scan finds nothing new and returns false, just as a missing folder does. Neither
    // counts as an error, so the log stays empty.
    EXPECT_FALSE(loader.AddSchemasFromFolder(folder.Path(), true));
    EXPECT_FALSE(loader.AddSchemasFromFolder(folder.Path("missing"), true));
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(XmlLoader, FirstSchemaOfANameWins)
{
    folder.Write("a/Same.xml", kSchema);
    folder.Write("b/Same.xml", "<NotASchema/>");
    EXPECT_TRUE(loader.AddSchemas(folder.Path("a"), {L"Same.xml"}));
    // The cache key holds no folder, so this file collides with the one from folder a. Had it been
    // parsed, its bad content would have left log records.
    EXPECT_FALSE(loader.AddSchemas(folder.Path("b"), {L"Same.xml"}));
    EXPECT_TRUE(log.Records().empty()); // the second was never read
}

TEST_F(XmlLoader, ValidateAndIsValid)
{
    try {
        loader.Validate(L"CCaller::Method", L"<a><b></a>", true);
        FAIL() << "the text validated";
    } catch (const CBaseException& e) {
        EXPECT_EQ(526, e.GetErrorCode());
        // Position 0 means the message starts with this text: the context line comes first and the
        // usual parse report follows it.
        EXPECT_EQ(0u, e.GetMessage().wstr().find(L"XML validation at -->CCaller::Method<-- failed!\nError #: "));
    }
    // Discards whatever Validate logged, so the counts below belong to IsValid alone.
    log.Clear();
    EXPECT_TRUE(loader.IsValid(L"ctx", L"<a/>", false));
    EXPECT_TRUE(log.Records().empty());
    EXPECT_FALSE(loader.IsValid(L"ctx", L"<a>", false));
    auto records = log.Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(LOG_LEVEL_WARNING, records[0].level);
    // The record's message is the general text for error 526, while the context and the parse
    // report go into the details.
    EXPECT_EQ(CBaseException(L"", 526, L"").GetErrorText().wstr(), records[0].message);
    EXPECT_EQ(0u, records[0].details.find(L"XML validation at -->ctx<-- failed!\nError #: "));
    EXPECT_NE(std::wstring::npos, records[0].location.find(L"CXMLLoaderImpl::IsValid"));
}

TEST_F(XmlLoader, CheckNamespace)
{
    CComPtr<IXMLDOMDocument2> doc = loader.LoadFromString(L"<TopologyScan xmlns='x-schema:DTMTopologyScanSchema.xml'/>",
                                                          false, &g_NullNamespaceManager);
    EXPECT_NO_THROW(loader.CheckNamespace(doc, L"x-schema:DTMTopologyScanSchema.xml"));
    try {
        loader.CheckNamespace(doc, L"x-schema:Other.xml");
        FAIL() << "the namespace was found";
    } catch (const CBaseException& e) {
        EXPECT_EQ(526, e.GetErrorCode());
        // The message is the bare name of the namespace that was not found, without further
        // wording.
        EXPECT_EQ(L"x-schema:Other.xml", e.GetMessage().wstr());
    }
    try {
        loader.CheckNamespace(nullptr, L"x");
        FAIL() << "a null document passed";
    } catch (const _com_error& e) {
        // A null document is a caller's mistake and gets a different exception type from a missing
        // namespace, so a handler for CBaseException does not catch it.
        EXPECT_EQ(E_POINTER, e.Error());
    }
}

TEST_F(XmlLoader, FilesWithExternalEntitiesAndDtdsLoadUnresolved)
{
    folder.Write("secret.txt", "SECRET");
    // If this DTD were read, the element a would gain a default attribute, which the query for
    // injected would find.
    folder.Write("defaults.dtd", "<!ATTLIST a injected CDATA 'DEFAULTED'>");
    folder.Write("entity.xml", "<!DOCTYPE a [<!ENTITY ext SYSTEM 'secret.txt'>]><a>&ext;</a>");
    folder.Write("dtd.xml", "<!DOCTYPE a SYSTEM 'defaults.dtd'><a/>");
    // Even with resolving switched on, the loader must not pull in the external files.
    loader.SetResolveExternals(true);
    // No schema cache is set, so the validating round loads unvalidated with a warning; external
    // content must stay out on that path too.
    for (bool validate : {false, true}) {
        CComPtr<IXMLDOMDocument2> entity =
            loader.LoadFromFile(folder.Path("entity.xml"), validate, &g_NullNamespaceManager);
        CComBSTR text;
        // The serialized document is searched, so the secret text would be noticed wherever an
        // expanded entity put it.
        entity->get_xml(&text);
        EXPECT_EQ(std::wstring::npos, platform::ToWString(text).find(L"SECRET"));
        CComPtr<IXMLDOMDocument2> dtd = loader.LoadFromFile(folder.Path("dtd.xml"), validate, &g_NullNamespaceManager);
        EXPECT_EQ(L"", SelectValue(dtd, L"/a/@injected"));
        EXPECT_EQ(L"", SelectValue(dtd, L"/a"));
    }
    loader.SetResolveExternals(false);
}

TEST_F(XmlLoader, SchemaCacheCanBeReplaced)
{
    EXPECT_EQ(nullptr, loader.GetSchemaCache().p);
    CComPtr<IXMLDOMSchemaCollection> cache;
    ASSERT_EQ(S_OK, platform::xml::CreateSchemaCache(&cache));
    loader.SetSchemaCache(cache);
    // The loader must hold the very cache it was given and not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(cache.p, loader.GetSchemaCache().p);
    loader.ResetSchemaCache();
    EXPECT_EQ(nullptr, loader.GetSchemaCache().p);
}

TEST_F(XmlLoader, DocumentCreationFailureRaises534)
{
    // The switch belongs to the platform layer and not to this loader, so it stays on until it is
    // reset at the end of the test.
    platform::xml::Testing::SetCreationFails(true);
    try {
        loader.LoadFromString(L"<a/>", false, &g_NullNamespaceManager);
        // ADD_FAILURE lets the test run on. FAIL would return at once, skip the reset below and
        // make document creation fail in later tests.
        ADD_FAILURE() << "the document was made";
    } catch (const CBaseException& e) {
        EXPECT_EQ(534, e.GetErrorCode());
        EXPECT_EQ(L"CLSID_DOMDocument30", e.GetMessage().wstr());
    }
    // The folder scan must answer with false here and not throw as the load does.
    EXPECT_FALSE(loader.AddSchemasFromFolder(folder.Path(), false));
    platform::xml::Testing::SetCreationFails(false);
}

// A logger that, while it holds its own lock, makes sure another thread can take the loader's
// lock: the loader must never hold its lock while it writes a record.
class LockProbingLogger : public Testing::CCapturingLogger {
public:
    explicit LockProbingLogger(CXMLLoader& loader) : loader_(loader) {}
    bool Log(LogLevel level, const _bstr_t& source, const _bstr_t& location, const _bstr_t& message,
             const _bstr_t& details) override
    {
        std::lock_guard lock(own_);
        // The question has to come from another thread: if the lock were recursive, the logging
        // thread itself would get it even while holding it.
        auto probe = std::async(std::launch::async, [this] { return loader_.GetLastErrorText(); });
        if (probe.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            blocked = true;
        return CCapturingLogger::Log(level, source, location, message, details);
    }
    // Once set it stays set, so one bad record among several is enough to fail the test.
    bool blocked = false;

private:
    CXMLLoader& loader_;
    std::mutex own_;
};

TEST(XmlLoaderLocking, RecordsAreWrittenWithoutTheLoaderLock)
{
    CXMLLoaderImpl loader;
    LockProbingLogger probe(loader);
    Testing::SetLoggerForTesting(&probe);
    // The two calls log from different places, the first while loading and the second after a
    // failed validation.
    loader.LoadFromString(L"<a/>", true, &g_NullNamespaceManager); // the missing-cache warning
    loader.IsValid(L"ctx", L"<a>", false);                         // the failure warning
    // The probe is a local object, so it must be detached before it goes out of scope.
    Testing::SetLoggerForTesting(nullptr);
    // The count proves that both records went through the probe; without it, an unused probe would
    // also report no blocking.
    EXPECT_EQ(2u, probe.Records().size());
    EXPECT_FALSE(probe.blocked);
}

} // namespace
