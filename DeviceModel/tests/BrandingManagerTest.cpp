/*
 * Checks how the branding manager answers from an XML file: DTM information, identification
 * documents, picture paths and the supported device types. The tests write small files from string
 * builders into a folder of their own, load them and compare the answers together with what was
 * logged, because a missing item has to answer empty and leave a trace. One test reads the
 * installed file instead and compares it with the files beside it. The last test covers several
 * managers that share one loaded document.
 */
#include "DeviceModel/BrandingManager.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Serves as the bus category expected in the installed information and as the protocol id in the
// identification tests.
const wchar_t* const kHart = L"036D1498-387B-11D4-86E1-00E0987270B9";

// The result ends with a separator; the tests append relative paths to it directly.
std::wstring ModuleFolder()
{
    return GetModuleFolderPath(GetFrameworkModule()).wstr();
}

// A null node or a null string gives an empty text, since building a wstring from a null pointer
// is undefined. The CComBSTR frees the string that get_xml hands over.
std::wstring Xml(IXMLDOMNode* node)
{
    CComBSTR xml;
    if (node)
        node->get_xml(&xml);
    return xml.m_str ? std::wstring(xml.m_str) : std::wstring();
}

std::wstring Attribute(IXMLDOMNode* node, const wchar_t* query, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(node, query, name, false).wstr();
}

// The names of the version information of the device types of a DTM information copy, in order.
std::vector<std::wstring> DeviceTypeNames(IXMLDOMNode* information)
{
    std::vector<std::wstring> names;
    CComPtr<IXMLDOMNodeList> list;
    // The path starts at the element that contains DtmInfo, which is what the manager hands out,
    // and not at the root of the file.
    information->selectNodes(CComBSTR(L"./DtmInfo/DtmDeviceTypes/fdt:DtmDeviceType"), &list);
    LONG length = 0;
    list->get_length(&length);
    for (LONG i = 0; i < length; ++i) {
        CComPtr<IXMLDOMNode> item;
        list->get_item(i, &item);
        names.push_back(Attribute(item, L"fdt:VersionInformation", L"name"));
    }
    return names;
}

// The element declares its own prefix, so the fragment can be placed anywhere in a file. The name
// goes unescaped into single quotes, so a caller has to write an apostrophe as an entity.
std::wstring DeviceType(const std::wstring& versionName)
{
    return L"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:VersionInformation name='" +
           versionName + L"'/></fdt:DtmDeviceType>";
}

// The version 3.1 written here is what the manager reports as DTM version in the tests below.
std::wstring Information(const std::wstring& dtmInfoContent)
{
    return L"<DTMInformationXML><FDT xmlns='x-schema:DTMInformationSchema.xml' "
           L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmInfo><fdt:VersionInformation name='DTM' "
           L"version='3.1'/>" +
           dtmInfoContent + L"</DtmInfo></FDT></DTMInformationXML>";
}

// A supported device type entry with its device type element and the given further content.
std::wstring Entry(const std::wstring& nameAttribute, const std::wstring& versionName, const std::wstring& content)
{
    return L"<DeviceType name=" + nameAttribute + L"><DeviceTypeInfoXML>" + DeviceType(versionName) +
           L"</DeviceTypeInfoXML>" + content + L"</DeviceType>";
}

// Gives each test a folder, a log capture and a manager that has not loaded anything yet.
class BrandingManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep test processes that run at the same time out of each
        // other's files.
        folder = fs::temp_directory_path() / ("branding-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes the file (UTF-8) and returns its path as a path text.
    _bstr_t Write(const std::wstring& content, const char* name = "DTMInfo.xml")
    {
        const fs::path path = folder / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a manager reads it. Writing to the same name again replaces the
        // content.
        std::ofstream(path, std::ios::binary) << _bstr_t(content).utf8();
        return _bstr_t(platform::FromSystemPath(path.string()));
    }
    // Wraps the body in the root element the manager expects; tests of another root or of broken
    // XML call Write themselves.
    bool Load(const std::wstring& body)
    {
        return manager.Initialize(Write(L"<?xml version='1.0'?><DTMBrandingData>" + body + L"</DTMBrandingData>"));
    }

    fs::path folder;
    Testing::ScopedCapturingLogger log;
    CBrandingManager manager;
};

TEST_F(BrandingManager, InstalledFileDescribesThisDevice)
{
    const fs::path files = fs::path(ZELK_SOURCE_DIR) / "dtmcore" / "files";
    ASSERT_TRUE(manager.Initialize(_bstr_t(platform::FromSystemPath((files / "XML" / "DTMInfo.xml").string()))));

    // The DTM information validates against the FDT schemas the frame uses.
    const std::wstring schemas =
        platform::FromSystemPath((fs::path(ZELK_SOURCE_DIR) / "tools/testframe/schemas").string());
    // The schemas have to be registered before the validating load below, which would otherwise
    // have nothing to validate against.
    GetXMLLoader()->AddSchemasFromFolder(_bstr_t(schemas), false);
    CComPtr<IXMLDOMNode> information = manager.GetDTMInformation();
    ASSERT_TRUE(information);
    EXPECT_NO_THROW(GetXMLLoader()->LoadFromString(_bstr_t(Xml(information)), true, &g_NullNamespaceManager));
    EXPECT_EQ(std::vector<std::wstring>{L"PELTO"}, DeviceTypeNames(information));
    EXPECT_EQ(L"107", Attribute(information, L"./DtmInfo/DtmDeviceTypes/fdt:DtmDeviceType", L"manufacturerId"));
    EXPECT_EQ(L"233", Attribute(information, L"./DtmInfo/DtmDeviceTypes/fdt:DtmDeviceType", L"deviceTypeId"));
    EXPECT_EQ(kHart, Attribute(information, L".//fdt:BusCategory", L"busCategory"));
    EXPECT_EQ(L"ZELK PELTO DTM", Attribute(information, L"./DtmInfo/fdt:VersionInformation", L"name"));
    EXPECT_EQ(L"1.0.0.0", manager.GetDTMVersion().wstr());
    EXPECT_TRUE(manager.IsDeviceTypeSupported(L"PELTO"));

    // The identification document carries the identity the device model expects.
    CComPtr<IXMLDOMNode> identification = manager.GetDeviceIdentInformation(L"PELTO", kHart);
    ASSERT_TRUE(identification);
    EXPECT_EQ(L"107", Attribute(identification, L"DeviceIdentification", L"manufacturerId"));
    EXPECT_EQ(L"233", Attribute(identification, L"DeviceIdentification", L"deviceTypeId"));
    EXPECT_EQ(L"2", Attribute(identification, L"DeviceIdentification", L"deviceRevision"));

    // Every picture the file names is installed with it.
    const std::wstring module = ModuleFolder();
    // The manager answers with paths in the library's folder, while the pictures are looked up in
    // the source tree. So the folder is checked as a prefix and cut off, and the rest is searched
    // under the installed files.
    for (const _bstr_t& path : {manager.GetCompanyLogoPath(), manager.GetDevicePicturePath(L"PELTO"),
                                manager.GetLargeDevicePicturePath(L""), manager.GetDeviceIconPath(L"PELTO")}) {
        ASSERT_EQ(0u, path.wstr().rfind(module, 0)) << path.wstr();
        const std::wstring relative = path.wstr().substr(module.size());
        EXPECT_TRUE(fs::is_regular_file(files / platform::ToSystemPath(relative))) << path.wstr();
    }
    EXPECT_FALSE(manager.GetCompanyHomePageURL().wstr().empty());
    // Checked last, so it covers every query above: a complete file gives no cause for a log
    // entry.
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(BrandingManager, UnusableFileLeavesEveryQueryEmpty)
{
    struct Case {
        const char* what;
        std::wstring content; // empty: no file
        bool logged;
    };
    // The first two cannot be parsed and log one error. The third is well-formed XML with a
    // foreign root, which is refused without a log entry.
    const std::vector<Case> cases = {
        {"missing file", L"", true},
        {"malformed file", L"<DTMBrandingData><CompanyLogo path='x'>", true},
        {"other root", L"<Branding><CompanyLogo path='x' homePage='y'/></Branding>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        const _bstr_t path =
            c.content.empty() ? _bstr_t(platform::FromSystemPath((folder / "none.xml").string())) : Write(c.content);
        // A new manager for each case, so no answer can stem from a file loaded earlier.
        CBrandingManager unusable;
        EXPECT_FALSE(unusable.Initialize(path));
        const std::vector<Testing::LogRecord> records = log.Records();
        if (c.logged) {
            ASSERT_EQ(1u, records.size());
            EXPECT_EQ(LOG_LEVEL_ERROR, records[0].level);
            EXPECT_EQ(L"Invalid XML format", records[0].message);
        } else {
            EXPECT_TRUE(records.empty());
        }
        // Separates the log of the loading from that of the queries: after a failed load they
        // answer empty and stay silent, even where a loaded file would log the missing item.
        log.Clear();
        EXPECT_FALSE(unusable.GetDTMInformation());
        EXPECT_FALSE(unusable.GetDeviceIdentInformation(L"PELTO", kHart));
        EXPECT_EQ(L"", unusable.GetDTMVersion().wstr());
        EXPECT_FALSE(unusable.IsDeviceTypeSupported(L"PELTO"));
        EXPECT_EQ(L"", unusable.GetCompanyLogoPath().wstr());
        EXPECT_EQ(L"", unusable.GetDevicePicturePath(L"PELTO").wstr());
        EXPECT_EQ(L"", unusable.GetLargeDevicePicturePath(L"").wstr());
        EXPECT_EQ(L"", unusable.GetDeviceIconPath(L"PELTO").wstr());
        EXPECT_EQ(L"", unusable.GetCompanyHomePageURL().wstr());
        EXPECT_TRUE(log.Records().empty());
    }
}

TEST_F(BrandingManager, DeviceTypesFollowThoseTheInformationHolds)
{
    ASSERT_TRUE(Load(Information(L"<DtmDeviceTypes>" + DeviceType(L"own1") + DeviceType(L"own2") + DeviceType(L"own3") +
                                 L"</DtmDeviceTypes>") +
                     L"<SupportedDeviceTypes>" + Entry(L"'A'", L"A", L"") + Entry(L"'B'", L"B", L"") +
                     L"</SupportedDeviceTypes>"));
    CComPtr<IXMLDOMNode> information = manager.GetDTMInformation();
    ASSERT_TRUE(information);
    // The three types already in the information keep their place, and the supported entries
    // follow in the order of the file.
    EXPECT_EQ((std::vector<std::wstring>{L"own1", L"own2", L"own3", L"A", L"B"}), DeviceTypeNames(information));
    // The copy is detached: a second call builds the same document again.
    EXPECT_EQ(Xml(information), Xml(manager.GetDTMInformation()));
    EXPECT_EQ(L"3.1", manager.GetDTMVersion().wstr());
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(BrandingManager, MissingDeviceTypeListIsCreatedInTheInformationNamespace)
{
    ASSERT_TRUE(
        Load(Information(L"") + L"<SupportedDeviceTypes>" + Entry(L"'A'", L"A", L"") + L"</SupportedDeviceTypes>"));
    CComPtr<IXMLDOMNode> information = manager.GetDTMInformation();
    ASSERT_TRUE(information);
    CComPtr<IXMLDOMNode> list;
    information->selectSingleNode(CComBSTR(L"./DtmInfo/DtmDeviceTypes"), &list);
    ASSERT_TRUE(list);
    // A created element does not take over its parent's default namespace by itself; without the
    // right one a schema-aware reader would not recognise the list.
    CComBSTR uri;
    list->get_namespaceURI(&uri);
    EXPECT_EQ(std::wstring(L"x-schema:DTMInformationSchema.xml"), std::wstring(uri.m_str));
    EXPECT_EQ(std::vector<std::wstring>{L"A"}, DeviceTypeNames(information));
}

TEST_F(BrandingManager, BrokenInformationIsLoggedAndAnswersWhatWasBuilt)
{
    // An entry without its device type element stops the list there.
    ASSERT_TRUE(Load(Information(L"") + L"<SupportedDeviceTypes>" + Entry(L"'A'", L"A", L"") +
                     L"<DeviceType name='broken'/>" + Entry(L"'C'", L"C", L"") + L"</SupportedDeviceTypes>"));
    CComPtr<IXMLDOMNode> information = manager.GetDTMInformation();
    ASSERT_TRUE(information);
    // A was added before the broken entry was met, and C behind it is not reached. The caller
    // still gets the part built so far, with one log entry.
    EXPECT_EQ(std::vector<std::wstring>{L"A"}, DeviceTypeNames(information));
    EXPECT_EQ(1u, log.Records().size());

    // Without the information element there is nothing to answer.
    log.Clear();
    // A second manager with a file of its own name, so the file behind the first one stays as it
    // is.
    CBrandingManager noInformation;
    ASSERT_TRUE(
        noInformation.Initialize(Write(L"<DTMBrandingData><SupportedDeviceTypes/></DTMBrandingData>", "b.xml")));
    // Here the result is null rather than partial, since there is no element to copy and extend.
    EXPECT_FALSE(noInformation.GetDTMInformation());
    ASSERT_EQ(1u, log.Records().size());
    EXPECT_EQ(L"COM exception", log.Records()[0].message);
    EXPECT_FALSE(noInformation.IsDeviceTypeSupported(L"A"));
}

TEST_F(BrandingManager, IdentificationDocumentIsChosenByProtocol)
{
    const std::wstring hart = kHart;
    ASSERT_TRUE(
        Load(Information(L"") + L"<SupportedDeviceTypes>" +
             Entry(L"'A'", L"A",
                   L"<DTMDeviceIdentInfoXML><FDT which='no protocol'/></DTMDeviceIdentInfoXML>"
                   L"<DTMDeviceIdentInfoXML protocolId='" +
                       hart +
                       L"'><FDT which='hart'/></DTMDeviceIdentInfoXML>"
                       L"<DTMDeviceIdentInfoXML protocolId='" +
                       hart +
                       L"'><FDT which='second'/></DTMDeviceIdentInfoXML>"
                       L"<DTMDeviceIdentInfoXML protocolId='P2'/>"
                       L"<DTMDeviceIdentInfoXML protocolId='P2'><FDT which='late'/></DTMDeviceIdentInfoXML>") +
             Entry(L"'A'", L"A", L"<DTMDeviceIdentInfoXML protocolId='P3'><FDT which='p3'/></DTMDeviceIdentInfoXML>") +
             L"</SupportedDeviceTypes>"));
    struct Case {
        const wchar_t* name;
        std::wstring protocol;
        const wchar_t* which; // empty: no document
    };
    // Protocol ids are compared without regard to case, so the lower-case form must find the same
    // document.
    std::wstring lower = hart;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    // The first of two entries for the same protocol wins. P3 stands in a second entry also named
    // A, so the search goes on across entries of equal name. A trailing space, an empty protocol,
    // an unknown name and an empty name find nothing; in particular, an empty protocol does not
    // match the element without a protocol id.
    const std::vector<Case> cases = {
        {L"A", hart, L"hart"},    {L"A", lower, L"hart"},
        {L"A", hart + L" ", L""}, {L"A", L"P2", L""}, // the first entry of a protocol wins even without a document
        {L"A", L"P3", L"p3"},     {L"A", L"", L""},
        {L"B", hart, L""},        {L"", hart, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(_bstr_t(c.name).utf8()) + " / " + _bstr_t(c.protocol).utf8());
        CComPtr<IXMLDOMNode> document = manager.GetDeviceIdentInformation(c.name, _bstr_t(c.protocol));
        if (*c.which) {
            ASSERT_TRUE(document);
            EXPECT_EQ(c.which, Attribute(document, L"", L"which"));
        } else {
            EXPECT_FALSE(document);
        }
    }
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(BrandingManager, PathsAreResolvedAgainstTheLibraryFolder)
{
    ASSERT_TRUE(Load(L"<CompanyLogo path='C:\\Logos\\zelk.png'/>" + Information(L"") + L"<SupportedDeviceTypes>" +
                     Entry(L"'A'", L"A",
                           L"<DevicePicture path='Images\\a.png'/><LargeDevicePicture path='/opt/pictures/a.png'/>"
                           L"<DeviceIcon path=''/>") +
                     Entry(L"'B'", L"B", L"<LargeDevicePicture path='\\srv\\b.png'/>") + L"</SupportedDeviceTypes>"));
    const std::wstring module = ModuleFolder();
    // Paths that start with a drive, a slash or a backslash are returned unchanged; the others are
    // appended to the library's folder.
    EXPECT_EQ(L"C:\\Logos\\zelk.png", manager.GetCompanyLogoPath().wstr());
    EXPECT_EQ(module + L"Images\\a.png", manager.GetDevicePicturePath(L"A").wstr());
    // The path attribute is present but empty, so the answer is the bare folder. This differs from
    // a missing element, which answers empty and is logged.
    EXPECT_EQ(module, manager.GetDeviceIconPath(L"A").wstr());
    EXPECT_EQ(L"/opt/pictures/a.png", manager.GetLargeDevicePicturePath(L"A").wstr());
    EXPECT_EQ(L"\\srv\\b.png", manager.GetLargeDevicePicturePath(L"B").wstr());
    // No home page: empty, without a log.
    EXPECT_EQ(L"", manager.GetCompanyHomePageURL().wstr());
    EXPECT_TRUE(log.Records().empty());

    // Missing elements and attributes are logged and answer empty.
    EXPECT_EQ(L"", manager.GetDevicePicturePath(L"B").wstr());
    EXPECT_EQ(L"", manager.GetDeviceIconPath(L"B").wstr());
    EXPECT_EQ(L"", manager.GetDevicePicturePath(L"").wstr());
    EXPECT_EQ(L"", manager.GetDeviceIconPath(L"unknown").wstr());
    // One entry for each of the four queries above: two elements missing from B, an empty name and
    // an unknown name.
    EXPECT_EQ(4u, log.Records().size());
}

TEST_F(BrandingManager, LargePictureFallsBackToTheDefaultNameThenToTheFirstPicture)
{
    ASSERT_TRUE(Load(L"<CompanyLogo path='logo.png' homePage='https://zelk.example/'/>" + Information(L"") +
                     L"<SupportedDeviceTypes>" + Entry(L"'A'", L"A", L"") +
                     Entry(L"'B'", L"B", L"<LargeDevicePicture path='b.png'/>") +
                     Entry(L"'C'", L"C", L"<LargeDevicePicture path='c.png'/>") + L"</SupportedDeviceTypes>"));
    const std::wstring module = ModuleFolder();
    // A has no large picture, so without a default name the first one in the file is that of B.
    EXPECT_EQ(module + L"b.png", manager.GetLargeDevicePicturePath(L"").wstr());
    manager.SetDefaultDeviceTypeName(L"C");
    EXPECT_EQ(module + L"c.png", manager.GetLargeDevicePicturePath(L"").wstr());
    // A name given by the caller takes precedence over the default.
    EXPECT_EQ(module + L"b.png", manager.GetLargeDevicePicturePath(L"B").wstr());
    // The default name serves the large picture alone.
    EXPECT_EQ(L"", manager.GetDevicePicturePath(L"").wstr());
    EXPECT_EQ(L"https://zelk.example/", manager.GetCompanyHomePageURL().wstr());
    // A is a known type without a large picture. Once a default name is set, the search ends with
    // it and does not fall back to b.png.
    manager.SetDefaultDeviceTypeName(L"A");
    // The query with the empty name above has left an entry of its own, which must not be counted
    // below.
    log.Clear();
    EXPECT_EQ(L"", manager.GetLargeDevicePicturePath(L"").wstr());
    EXPECT_EQ(1u, log.Records().size());
}

TEST_F(BrandingManager, DeviceTypeNamesAreComparedAsValues)
{
    // Names with quotes and brackets, written with the XML escapes of the file.
    ASSERT_TRUE(Load(Information(L"") + L"<SupportedDeviceTypes>" +
                     Entry(L"\"it's [1]\"", L"it&apos;s [1]", L"<DevicePicture path='quote.png'/>") +
                     Entry(L"'say &quot;x&quot;]'", L"say &quot;x&quot;]", L"<DevicePicture path='double.png'/>") +
                     Entry(L"''", L"", L"<DevicePicture path='empty.png'/>") +
                     Entry(L"'plain'", L"plain", L"<DevicePicture path='plain.png'/>") +
                     L"<DeviceType><DeviceTypeInfoXML>" + DeviceType(L"nameless") +
                     L"</DeviceTypeInfoXML><DevicePicture path='nameless.png'/></DeviceType>"
                     L"</SupportedDeviceTypes>"));
    const std::wstring module = ModuleFolder();
    struct Case {
        const wchar_t* name;
        const wchar_t* picture; // empty: none
    };
    // Several names contain characters that have a meaning in an XPath query. They have to be
    // compared as plain text, so the name that reads like a condition matches nothing, and neither
    // does the asterisk. Case and trailing spaces count too.
    const std::vector<Case> cases = {
        {L"it's [1]", L"quote.png"},
        {L"say \"x\"]", L"double.png"},
        {L"", L"empty.png"}, // an empty name is the entry whose name is empty, not one without a name
        {L"plain", L"plain.png"},
        {L"plain' or @name='it's [1]", L""},
        {L"Plain", L""},
        {L"plain ", L""},
        {L"*", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(_bstr_t(c.name).utf8());
        log.Clear();
        const std::wstring expected = *c.picture ? module + c.picture : std::wstring();
        EXPECT_EQ(expected, manager.GetDevicePicturePath(c.name).wstr());
        // A hit stays silent and a miss logs once. The count is taken before the next query, so it
        // belongs to the picture lookup alone.
        EXPECT_EQ(*c.picture ? 0u : 1u, log.Records().size());
        EXPECT_EQ(*c.picture != 0, manager.IsDeviceTypeSupported(c.name));
    }
    EXPECT_TRUE(manager.IsDeviceTypeSupported(L"it's [1]"));
    EXPECT_TRUE(manager.IsDeviceTypeSupported(L"say \"x\"]"));
    // Names are compared with regard to case, unlike the protocol ids.
    EXPECT_FALSE(manager.IsDeviceTypeSupported(L"PLAIN"));
}

// A branding file may name a device type by a text key; the core asks with the name the frame
// was handed, which is the key's text.
TEST_F(BrandingManager, DeviceTypesNamedByATextKeyAreFoundByTheirText)
{
    // The text table is reached through a global accessor and outlasts this test, so the key is
    // one that no other test here uses.
    GetLanguageSupport().AddText(L"BRANDING_TEST_TYPE_NAME", L"PELTO 3000");
    ASSERT_TRUE(Load(Information(L"") + L"<SupportedDeviceTypes>" +
                     Entry(L"'{BRANDING_TEST_TYPE_NAME}'", L"{BRANDING_TEST_TYPE_NAME}",
                           L"<DTMDeviceIdentInfoXML protocolId='" + std::wstring(kHart) +
                               L"'><FDT><DeviceIdentification/></FDT></DTMDeviceIdentInfoXML>"
                               L"<DevicePicture path='key.png'/><LargeDevicePicture path='keylarge.png'/>"
                               L"<DeviceIcon path='key.ico'/>") +
                     L"</SupportedDeviceTypes>"));
    const std::wstring module = ModuleFolder();
    // Both the text and the key in braces, as the file writes it, must find the entry, and each
    // kind of query has to accept both.
    for (const wchar_t* name : {L"PELTO 3000", L"{BRANDING_TEST_TYPE_NAME}"}) {
        SCOPED_TRACE(_bstr_t(name).utf8());
        EXPECT_EQ(module + L"key.png", manager.GetDevicePicturePath(name).wstr());
        EXPECT_EQ(module + L"keylarge.png", manager.GetLargeDevicePicturePath(name).wstr());
        EXPECT_EQ(module + L"key.ico", manager.GetDeviceIconPath(name).wstr());
        EXPECT_NE(manager.GetDeviceIdentInformation(name, kHart), nullptr);
    }
    EXPECT_EQ(L"", manager.GetDeviceIconPath(L"PELTO 4000").wstr());
    // The key without its braces is neither the stored name nor its text, so it finds nothing.
    EXPECT_EQ(L"", manager.GetDeviceIconPath(L"BRANDING_TEST_TYPE_NAME").wstr());
}

TEST_F(BrandingManager, ManagersOfOneFileShareItAndNoCopyTheyHandOutReachesIt)
{
    const std::wstring hart = kHart;
    // Builds the same file for any version by replacing the three characters 3.1 in the
    // information. With 4.0 the file keeps its length, so a changed content cannot be recognised
    // by size.
    const auto body = [&](const std::wstring& version) {
        return L"<?xml version='1.0'?><DTMBrandingData><CompanyLogo path='logo.png'/>" +
               Information(L"").replace(Information(L"").find(L"3.1"), 3, version) + L"<SupportedDeviceTypes>" +
               Entry(L"'A'", L"A",
                     L"<DTMDeviceIdentInfoXML protocolId='" + hart + L"'><FDT which='hart'/></DTMDeviceIdentInfoXML>") +
               L"</SupportedDeviceTypes></DTMBrandingData>";
    };
    const _bstr_t path = Write(body(L"3.1"));
    ASSERT_TRUE(manager.Initialize(path));
    CBrandingManager second;
    ASSERT_TRUE(second.Initialize(path));
    // Both managers loaded the same path with the same content, so they use one document between
    // them.
    EXPECT_TRUE(second.SharesDocumentWith(manager));

    // Changing what one manager handed out changes no later answer of either.
    CComPtr<IXMLDOMNode> information = manager.GetDTMInformation();
    ASSERT_TRUE(information);
    CXMLUtilities::SetAttributeValue(information, L"./DtmInfo/fdt:VersionInformation", L"version", L"9.9");
    CComPtr<IXMLDOMNode> identification = manager.GetDeviceIdentInformation(L"A", kHart);
    ASSERT_TRUE(identification);
    CXMLUtilities::SetAttributeValue(identification, L"", L"which", L"changed");
    CComPtr<IXMLDOMNode> parent;
    identification->get_parentNode(&parent);
    // The copy has no parent, so a caller cannot climb from it into the shared document.
    EXPECT_FALSE(parent);
    // Both managers are asked, since a change that leaked into the shared document would show in
    // either of them.
    for (CBrandingManager* reader : {&manager, &second}) {
        EXPECT_EQ(L"3.1", reader->GetDTMVersion().wstr());
        EXPECT_EQ(L"hart", Attribute(reader->GetDeviceIdentInformation(L"A", kHart), L"", L"which"));
        EXPECT_EQ(Xml(manager.GetDTMInformation()), Xml(reader->GetDTMInformation()));
    }
    // Proves that the change did take effect on the copy; otherwise the checks above would pass
    // without testing anything.
    EXPECT_EQ(L"9.9", Attribute(information, L"./DtmInfo/fdt:VersionInformation", L"version"));

    // The same path with another content is read again; the managers of the old content keep it.
    Write(body(L"4.0"));
    CBrandingManager third;
    ASSERT_TRUE(third.Initialize(path));
    EXPECT_FALSE(third.SharesDocumentWith(manager));
    EXPECT_EQ(L"4.0", third.GetDTMVersion().wstr());
    // The older managers keep the document they loaded, even though its file has been overwritten.
    EXPECT_EQ(L"3.1", second.GetDTMVersion().wstr());
    CBrandingManager fourth;
    ASSERT_TRUE(fourth.Initialize(path));
    // After the reload the new content is the one that is shared, so a later manager joins the
    // third and not the first.
    EXPECT_TRUE(fourth.SharesDocumentWith(third));
    EXPECT_TRUE(log.Records().empty());
}

} // namespace
