/*
 * Tests how the DTM information document is loaded from a template, edited and read back. Each
 * test fills a document from a text or a file, changes or queries it, and looks at the getters or
 * the serialised text. The status given to the document stands for the frame's FDT version and
 * decides whether release and build are kept. Failures are checked by the code, and in places the
 * location, of the error that CatchFramework returns.
 */
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/DTMInformationDocumentImpl.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace documents_test;

namespace {

// Two device types lie in DtmDeviceTypes and a third directly under DtmInfo, to tell a search of
// the whole document from one of the list. The first name holds apostrophes, a backslash and a
// double quote.
const wchar_t* const kTwoTypes =
    L"<FDT xmlns=\"x-schema:DTMInformationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmInfo>"
    L"<fdt:VersionInformation name=\"D\"/><FDTVersion major=\"1\" minor=\"2\"/><DtmDeviceTypes>"
    L"<fdt:DtmDeviceType dtmDevTypeID=\"T1\"><fdt:VersionInformation name=\"Pelto 'A' \\&quot;\"/></fdt:DtmDeviceType>"
    L"<fdt:DtmDeviceType dtmDevTypeID=\"T2\"><fdt:VersionInformation name=\"Pelto B\"/></fdt:DtmDeviceType>"
    L"</DtmDeviceTypes><fdt:DtmDeviceType dtmDevTypeID=\"Outside\"/></DtmInfo></FDT>";

class DTMInformationDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSchemas();
        Language().AddText(L"DTM_NAME", L"ZELK PELTO DTM");
    }
    // Takes back what SetUp added, so that the text does not stay in the language table for other
    // tests.
    void TearDown() override { Language().RemoveText(L"DTM_NAME"); }

    // A document with the first status reads release and build back as 0; one with the second
    // keeps them.
    FakeStatus fdt12_{0};
    FakeStatus fdt121_{1};
};

} // namespace

TEST_F(DTMInformationDocumentTest, DocumentOfThisDtmIsTheGoldenText)
{
    std::unique_ptr<CDTMInformationDocument> created(CDTMInformationDocument::Create());
    // The factory returns the interface, while the calls below need the implementation; the cast
    // gives null if another class was created.
    auto* document = dynamic_cast<CDTMInformationDocumentImpl*>(created.get());
    ASSERT_NE(document, nullptr);
    // Has to come before LoadTemplate, since it checks that a document without content raises
    // instead of giving an empty text.
    EXPECT_EQ(CatchFramework([&] { document->GetXML(); }).GetErrorCode(), 528);
    document->SetStatus(&fdt12_);
    document->LoadTemplate(ReadGolden("DtmInformationTemplate.xml"));
    document->SetFdtVersion(1, 2, 3, 4);
    document->AddSchemaPath(L"036D1498-387B-11D4-86E1-00E0987270B9", L"HART\\schemas");
    document->AddSchemaPath(L"B", L"Q");

    CDeviceType thisDevice(ReadGolden("DeviceTypeOfThisDevice.xml"), nullptr);
    document->AddDeviceType(&thisDevice);
    // A null device type must be accepted without an error.
    document->AddDeviceType(nullptr);
    thisDevice.SetSubDeviceType(L"changed later"); // the document holds a copy

    const _bstr_t xml = document->GetXML();
    EXPECT_EQ(xml.wstr(), ReadGolden("DtmInformationDocument.xml").wstr());
    // Stops the test when the schema is not loaded, as the validation below would then say nothing
    // about the document.
    ASSERT_TRUE(HasSchema(L"x-schema:DTMInformationSchema.xml"));
    EXPECT_TRUE(Validates(xml));

    // Release and build start at 9, so the zeros expected below must come from the call and not
    // from the initial values. The 3 and 4 set above are dropped for an FDT 1.2 frame.
    ULONG major = 0, minor = 0, release = 9, build = 9;
    document->GetFdtVersion(major, minor, release, build);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 2u);
    EXPECT_EQ(release, 0u);
    EXPECT_EQ(build, 0u);
}

TEST_F(DTMInformationDocumentTest, FdtVersionOfFdt121Frames)
{
    CDTMInformationDocumentImpl document;
    document.SetStatus(&fdt121_);
    document.LoadTemplate(ReadGolden("DtmInformationTemplate.xml"));
    document.SetFdtVersion(1, 2, 3, 4);
    ULONG major = 0, minor = 0, release = 0, build = 0;
    document.GetFdtVersion(major, minor, release, build);
    EXPECT_EQ(release, 3u);
    EXPECT_EQ(build, 4u);

    // Loading again replaces the first document. This one has a major version but no minor, and
    // the missing number is an error rather than 0.
    document.LoadTemplate(L"<FDT><DtmInfo><FDTVersion major='1'/></DtmInfo></FDT>");
    CBaseException error = CatchFramework([&] { document.GetFdtVersion(major, minor, release, build); });
    EXPECT_EQ(error.GetErrorCode(), 550);
    EXPECT_EQ(error.GetMessage().wstr(), L"Input is empty");
    EXPECT_NE(error.GetLocation().wstr().find(L"CDTMInformationDocumentImpl::GetFdtVersion"), std::wstring::npos);
}

TEST_F(DTMInformationDocumentTest, DeviceTypesAreAttachedToTheDocumentsOwnElements)
{
    CDTMInformationDocumentImpl document;
    document.SetStatus(&fdt12_);
    document.LoadTemplate(kTwoTypes);
    // The count covers the whole document, but GetDeviceType reaches only children of
    // DtmDeviceTypes: the count is 3, yet index 2 gives false. A loop up to the count must
    // therefore check each result.
    EXPECT_EQ(document.GetDeviceTypeCount(), 3);
    CDeviceType first;
    ASSERT_TRUE(document.GetDeviceType(0, &first));
    EXPECT_EQ(first.GetDtmDevTypeID().wstr(), L"T1");
    CDeviceType second;
    ASSERT_TRUE(document.GetDeviceType(1, &second));
    EXPECT_EQ(second.GetDtmDevTypeID().wstr(), L"T2");
    CDeviceType unreachable;
    EXPECT_FALSE(document.GetDeviceType(2, &unreachable)); // not a child of DtmDeviceTypes
    EXPECT_FALSE(document.GetDeviceType(3, &unreachable));

    // The object edits the document's own element, so the icon appears in the document's text
    // without being written back. AddDeviceType, by contrast, takes a copy.
    first.AddDeviceIcon(DeviceGraphicStateNone, L"Images\\Pelto.ico");
    EXPECT_NE(document.GetXML().wstr().find(L"<fdt:VersionInformation name=\"Pelto 'A' \\&quot;\"/>"
                                            L"<fdt:DeviceIcon path=\"Images\\Pelto.ico\"/></fdt:DtmDeviceType>"),
              std::wstring::npos);
}

TEST_F(DTMInformationDocumentTest, ContainsComparesIdentifierAndNameAsValues)
{
    // No status is set; loading and comparing do without one.
    CDTMInformationDocumentImpl document;
    document.LoadTemplate(kTwoTypes);
    struct Case {
        const wchar_t* id;
        const wchar_t* name;
        bool contained;
    };
    // Names holding both quote characters are compared, never pasted into a query.
    const Case cases[] = {
        {L"T1", L"Pelto 'A' \\\"", true},  {L"T2", L"Pelto B", true},  {L"T2", L"Pelto 'A' \\\"", false},
        {L"T1", L"pelto 'a' \\\"", false}, {L"T3", L"Pelto B", false}, {L"T1", L"' or '1'='1", false},
    };
    // Identifier and name must match on the same element: T2 with the name of T1 is not contained,
    // although both values occur. The comparison is case-sensitive, so "pelto 'a'" does not match
    // either.
    for (const Case& c : cases) {
        CDeviceType type;
        // Gives the type an element first; without one ContainsDeviceType raises 528, as the end
        // of this test shows.
        type.ReadFromXML(L"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>");
        type.SetDtmDevTypeID(c.id);
        type.SetVersionInfo(c.name, L"", L"", L"");
        EXPECT_EQ(document.ContainsDeviceType(&type), c.contained) << c.id << " " << _bstr_t(c.name).utf8();
    }
    CDeviceType empty;
    EXPECT_EQ(CatchFramework([&] { document.ContainsDeviceType(&empty); }).GetErrorCode(), 528);
}

TEST_F(DTMInformationDocumentTest, WithoutDocumentOrTargetNodesTheOperationsFail)
{
    CDTMInformationDocumentImpl document;
    document.SetStatus(&fdt12_);
    // With no document loaded, the two version setters raise 551, while the calls for schema paths
    // and device types raise 549.
    EXPECT_EQ(CatchFramework([&] { document.SetFdtVersion(1, 2, 0, 0); }).GetErrorCode(), 551);
    EXPECT_EQ(CatchFramework([&] { document.SetVersionInformation(L"a", L"b", L"c", L"d"); }).GetErrorCode(), 551);
    EXPECT_EQ(CatchFramework([&] { document.AddSchemaPath(L"a", L"b"); }).GetErrorCode(), 549);
    EXPECT_EQ(CatchFramework([&] { document.GetDeviceTypeCount(); }).GetErrorCode(), 549);
    CDeviceType target;
    EXPECT_EQ(CatchFramework([&] { document.GetDeviceType(0, &target); }).GetErrorCode(), 549);
    EXPECT_FALSE(document.GetDocument());

    // A load that fails leaves no document.
    document.LoadTemplate(L"<FDT/>");
    // The good document loaded just before gives the failing load something to drop, so the null
    // below is not merely the initial state.
    EXPECT_EQ(CatchFramework([&] { document.LoadTemplate(L"<FDT"); }).GetErrorCode(), 526);
    EXPECT_FALSE(document.GetDocument());

    // Now there is a document, but it has no DtmInfo to add to. Adding a schema path or a device
    // type still raises 549, whereas SetVersionInformation, which raised 551 without a document,
    // passes silently.
    document.LoadTemplate(L"<FDT xmlns='x-schema:DTMInformationSchema.xml'/>");
    CBaseException noInfo = CatchFramework([&] { document.AddSchemaPath(L"a", L"b"); });
    EXPECT_EQ(noInfo.GetErrorCode(), 549);
    EXPECT_NE(noInfo.GetLocation().wstr().find(L"CDTMInformationDocumentImpl::AddSchemaPath"), std::wstring::npos);
    CDeviceType type(L"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>", nullptr);
    EXPECT_EQ(CatchFramework([&] { document.AddDeviceType(&type); }).GetErrorCode(), 549);
    document.SetVersionInformation(L"a", L"b", L"c", L"d"); // nothing to write
    // The root is still empty, so the failed calls left nothing half-written behind.
    EXPECT_EQ(document.GetXML().wstr(), L"<FDT xmlns=\"x-schema:DTMInformationSchema.xml\"/>");
}

TEST_F(DTMInformationDocumentTest, LoadsTemplatesFromFiles)
{
    CDTMInformationDocumentImpl document;
    document.LoadTemplateFromFile(_bstr_t((DataFolder() + "/DtmInformationTemplate.xml").c_str()));
    document.SetVersionInformation(L"N", L"V", L"2.0", L"2025-01-01");
    // The search text also fixes the order of the attributes.
    EXPECT_NE(document.GetXML().wstr().find(
                  L"<fdt:VersionInformation name=\"N\" vendor=\"V\" version=\"2.0\" date=\"2025-01-01\"/>"),
              std::wstring::npos);
    // A missing file raises 526, the same code as a text that does not parse, so the code alone
    // does not tell the two apart.
    EXPECT_EQ(CatchFramework([&] { document.LoadTemplateFromFile(L"missing\\DTMInfo.xml"); }).GetErrorCode(), 526);
}
