/*
 * Checks the helpers that join paths, locate modules and files, and build or recognise
 * communication error documents. Path tests compare Windows-style texts and then use them to find
 * real files, which ties the joining, module and existence helpers together. Error documents are
 * loaded into a DOM and compared by node, attribute and namespace, so the checks do not depend on
 * how the XML is escaped.
 */
#include "dtmframework/foundation/FrameworkUtilities.h"

#include "dtmframework/foundation/tests/VersionRecordFiles.h"

#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <cstdlib>
#include <string>

namespace {

// Shared by both joining tests: folder and name go in, path is the expected result.
struct CombineCase {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* path;
};

// An empty folder stands for the current one and becomes ".", and a backslash at the folder's end
// is not doubled. So "" with "a.xml" gives ".\a.xml", and "C:\Zelk\" with "a.xml" gives
// "C:\Zelk\a.xml".
TEST(FrameworkUtilities, CombinePathJoinsWithOneBackslash)
{
    const CombineCase cases[] = {
        {L"", L"DTMSettings.xml", L".\\DTMSettings.xml"},
        {L"C:\\Program Files\\Zelk", L"XML\\DTMSettings.xml", L"C:\\Program Files\\Zelk\\XML\\DTMSettings.xml"},
        {L"C:\\Zelk\\", L"a.xml", L"C:\\Zelk\\a.xml"},
        {L"\\opt\\zelk\\", L"", L"\\opt\\zelk\\"},
        {L"folder", L"\\name", L"folder\\\\name"}, // the name is not inspected
        {L"\\", L"a", L"\\a"},
    };
    for (const CombineCase& c : cases)
        EXPECT_EQ(std::wstring(c.path), CombinePath(_bstr_t(c.folder), _bstr_t(c.name)).wstr()) << c.folder;
    EXPECT_EQ(L".\\x", CombinePath(_bstr_t(), _bstr_t(L"x")).wstr());
}

// Unlike CombinePath, an empty folder gets no dot here: "" with "x" gives "/x". The slash is added
// even before an empty name, so "a" becomes "a/".
TEST(FrameworkUtilities, CombineUrlPathJoinsWithOneSlash)
{
    const CombineCase cases[] = {
        {L"HART/Channel", L"Device", L"HART/Channel/Device"},
        {L"HART/Channel/", L"Device", L"HART/Channel/Device"},
        {L"a", L"", L"a/"},
        {L"", L"x", L"/x"},
    };
    for (const CombineCase& c : cases)
        EXPECT_EQ(std::wstring(c.path), CombineUrlPath(_bstr_t(c.folder), _bstr_t(c.name)).wstr()) << c.folder;
}

TEST(FrameworkUtilities, FileExistsFindsFilesAndFoldersGivenWithBackslashes)
{
    testfiles::ScratchFolder folder("zelk-utilities");
    std::filesystem::create_directories(folder.Path() / "XML");
    folder.Write("XML/DTMSettings.xml", "<Settings/>");
    const _bstr_t root(folder.PathText(""));
    EXPECT_TRUE(FileExists(root));
    EXPECT_TRUE(FileExists(CombinePath(root, _bstr_t(L"XML"))));
    EXPECT_TRUE(FileExists(CombinePath(root, _bstr_t(L"XML\\DTMSettings.xml"))));
    EXPECT_FALSE(FileExists(CombinePath(root, _bstr_t(L"XML\\Missing.xml"))));
    EXPECT_FALSE(FileExists(_bstr_t(L"")));
    EXPECT_FALSE(FileExists(_bstr_t()));

    // A relative path is taken from the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it has to be set back before other tests
    // run.
    std::filesystem::current_path(folder.Path());
    EXPECT_TRUE(FileExists(_bstr_t(L".\\XML\\DTMSettings.xml")));
    EXPECT_TRUE(FileExists(CombinePath(_bstr_t(L""), _bstr_t(L"XML\\DTMSettings.xml"))));
    std::filesystem::current_path(previous);
}

TEST(FrameworkUtilities, ModulePathsNameTheFileOfTheModule)
{
    // Resolving the link /proc/self/exe gives the program's real path, independently of the
    // helpers under test.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    std::wstring expectedFolder;
    // Builds the expected text in the helpers' form, with backslashes and one at the end: /opt/bin
    // becomes \opt\bin\.
    for (char c : program.parent_path().string())
        expectedFolder += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    expectedFolder += L'\\';

    EXPECT_EQ(expectedFolder, GetModuleFolderPath(nullptr).wstr());
    // The whole file name is compared with a base name that has lost its extension, so this test
    // program's own name must have none. The last check relies on that too, as it looks for the
    // file by its base name.
    const std::string programName = program.filename().string();
    EXPECT_EQ(std::wstring(programName.begin(), programName.end()), GetModuleBaseName(nullptr).wstr());
    // The library is linked into this program.
    EXPECT_EQ(expectedFolder, GetModuleFolderPath(GetFrameworkModule()).wstr());

    // The folder text finds the files beside the module.
    EXPECT_TRUE(FileExists(CombinePath(GetModuleFolderPath(nullptr), GetModuleBaseName(nullptr))));
}

TEST(FrameworkUtilities, ModuleBaseNameDropsOnlyTheLastExtension)
{
    HMODULE platform = nullptr;
    // Finds the platform library through the address of one of its functions. Its file name has an
    // extension, which the test program cannot offer.
    ASSERT_TRUE(
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&GetModuleFileNameW), &platform));
    EXPECT_EQ(L"libplatform", GetModuleBaseName(platform).wstr());
    const std::wstring folder = GetModuleFolderPath(platform).wstr();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_TRUE(FileExists(CombinePath(_bstr_t(folder), _bstr_t(L"libplatform.so"))));
}

// Failures are recorded with EXPECT because the ASSERT macros need a function that returns void.
// The document is returned even when loading failed.
CComPtr<IXMLDOMDocument2> LoadDocument(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_EQ(S_OK, platform::xml::CreateDOMDocument(std::addressof(document.p)));
    VARIANT_BOOL ok = VARIANT_FALSE;
    document->loadXML(xml, &ok);
    EXPECT_EQ(VARIANT_TRUE, ok) << xml.utf8();
    return document;
}

// Returns name and text pairs in the order of the map, with xmlns declarations among them. A null
// node or a failed call gives an empty list.
std::vector<std::pair<std::wstring, std::wstring>> Attributes(IXMLDOMNode* node)
{
    std::vector<std::pair<std::wstring, std::wstring>> result;
    CComPtr<IXMLDOMNamedNodeMap> map;
    if (!node || FAILED(node->get_attributes(std::addressof(map.p))) || !map)
        return result;
    LONG length = 0;
    map->get_length(&length);
    for (LONG i = 0; i < length; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        map->get_item(i, std::addressof(attribute.p));
        BSTR name = nullptr;
        BSTR text = nullptr;
        attribute->get_nodeName(&name);
        attribute->get_text(&text);
        // Passing false makes each _bstr_t take over the BSTR instead of copying it, so both
        // strings are freed here.
        result.emplace_back(_bstr_t(name, false).wstr(), _bstr_t(text, false).wstr());
    }
    return result;
}

std::wstring NamespaceOf(IXMLDOMNode* node)
{
    BSTR uri = nullptr;
    if (!node || FAILED(node->get_namespaceURI(&uri)))
        return L"<none>";
    return _bstr_t(uri, false).wstr();
}

struct CommunicationErrorCase {
    LONG code;
    const wchar_t* tag;
    const wchar_t* errorCode;
    const wchar_t* descriptor;
    const wchar_t* rootNamespace;
    // Compared as an ordered list, so the order in which the attributes appear counts as well.
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
};

TEST(FrameworkUtilities, CommunicationErrorDocument)
{
    // An empty error code or descriptor leaves its attribute out, while the tag is written even
    // when empty, as the case with code 7 shows. Codes 0 and 12 have no text and still give a
    // document, with an empty communicationError.
    const CommunicationErrorCase cases[] = {
        {2,
         L"PT-101",
         L"",
         L"",
         L"x-schema:DTMCommunicationErrorSchema",
         {{L"communicationError", L"noConnection"}, {L"tag", L"PT-101"}}},
        {7,
         L"",
         L"0x0205",
         L"Device busy",
         L"",
         {{L"communicationError", L"timeout"},
          {L"tag", L""},
          {L"errorCode", L"0x0205"},
          {L"descriptor", L"Device busy"}}},
        {11,
         L"T",
         L"",
         L"d",
         L"urn:x",
         {{L"communicationError", L"sequenceTimeExpired"}, {L"tag", L"T"}, {L"descriptor", L"d"}}},
        {0, L"T", L"", L"", L"", {{L"communicationError", L""}, {L"tag", L"T"}}},
        {12, L"T", L"", L"", L"", {{L"communicationError", L""}, {L"tag", L"T"}}},
        // Outside texts are escaped, never spliced in.
        {1,
         L"\"/><Injected a=\"&amp; & '",
         L"<&>",
         L"it's \"quoted\"\nnext line",
         L"",
         {{L"communicationError", L"abort"},
          {L"tag", L"\"/><Injected a=\"&amp; & '"},
          {L"errorCode", L"<&>"},
          {L"descriptor", L"it's \"quoted\"\nnext line"}}},
    };
    for (const CommunicationErrorCase& c : cases) {
        const _bstr_t xml = CreateCommunicationErrorXml(c.code, _bstr_t(c.tag), _bstr_t(c.errorCode),
                                                        _bstr_t(c.descriptor), _bstr_t(c.rootNamespace));
        // Position 0 means that the text starts with the root element, without an XML declaration
        // in front.
        EXPECT_EQ(0u, xml.wstr().find(L"<FDT")) << xml.utf8();
        CComPtr<IXMLDOMDocument2> document = LoadDocument(xml);
        ASSERT_TRUE(document);
        CComPtr<IXMLDOMElement> root;
        document->get_documentElement(std::addressof(root.p));
        ASSERT_TRUE(root);
        EXPECT_EQ(std::wstring(c.rootNamespace), NamespaceOf(root)) << xml.utf8();
        CComPtr<IXMLDOMNode> error;
        root->get_firstChild(std::addressof(error.p));
        ASSERT_TRUE(error);
        BSTR name = nullptr;
        error->get_nodeName(&name);
        EXPECT_EQ(L"fdt:CommunicationError", _bstr_t(name, false).wstr());
        EXPECT_EQ(L"x-schema:FDTDataTypesSchema.xml", NamespaceOf(error));
        std::vector<std::pair<std::wstring, std::wstring>> attributes = Attributes(error);
        // Namespace declarations show up in the DOM as attributes, so they are removed before
        // comparing. Searching backwards from position 0 can match just at the start, which makes
        // rfind a prefix test for both xmlns and xmlns:fdt.
        attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                        [](const auto& a) { return a.first.rfind(L"xmlns", 0) == 0; }),
                         attributes.end());
        EXPECT_EQ(c.attributes, attributes) << xml.utf8();
        EXPECT_TRUE(ContainsCommunicationError(xml)) << xml.utf8();
        // The escaped quote and angle brackets of the last case must not close the attribute and
        // open a new element. The attribute comparison above shows that the same text still comes
        // back whole.
        EXPECT_EQ(std::wstring::npos, xml.wstr().find(L"<Injected"));
    }
}

// The namespace decides and the prefix does not: x: bound to the FDT data types schema counts at
// any depth tried here, but fdt: bound to another schema does not. Text that is not well-formed
// XML, including an empty one, throws instead of giving false, so callers must be ready for that.
TEST(FrameworkUtilities, ContainsCommunicationErrorLooksForTheElementInItsNamespace)
{
    EXPECT_TRUE(ContainsCommunicationError(
        _bstr_t(L"<a xmlns:x=\"x-schema:FDTDataTypesSchema.xml\"><b><x:CommunicationError/></b></a>")));
    EXPECT_FALSE(ContainsCommunicationError(_bstr_t(L"<FDT><CommunicationError/></FDT>")));
    EXPECT_FALSE(
        ContainsCommunicationError(_bstr_t(L"<FDT xmlns:fdt=\"x-schema:Other.xml\"><fdt:CommunicationError/></FDT>")));
    EXPECT_ANY_THROW(ContainsCommunicationError(_bstr_t(L"<FDT>")));
    EXPECT_ANY_THROW(ContainsCommunicationError(_bstr_t(L"")));
}

} // namespace
