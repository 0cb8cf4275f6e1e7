/*
 * Builds documents through CDocumentation call by call and compares the XML from GetXml with exact
 * text, a golden file or the schemas. One of the two initialize calls has to open a document
 * before anything can be added. After that, push and pop move the current group, and units and
 * ranges attach to the element added last. The fixture registers the language texts that stand
 * behind the keys in braces, which GetXml translates.
 */
#include "dtmframework/documents/Documentation.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace documents_test;

namespace {

// The tag is left open so that a test can append the title attribute and the rest of the document
// to it.
const std::wstring kRootOpen = L"<FDT xmlns=\"x-schema:DTMDocumentationSchema.xml\" "
                               L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
                               L"xmlns:dtmInfo=\"x-schema:DTMInformationSchema.xml\"";

class DocumentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSchemas();
        Language().AddText(L"DOC_TITLE", L"Device documentation");
        Language().AddText(L"DOC_GROUP", L"Parameters");
        Language().AddText(L"PRINTING_FAILED_TITLE", L"Printing failed");
        Language().AddText(L"PRINTING_FAILED_VAR_CAPTION", L"Reason");
    }
    void TearDown() override
    {
        // The texts live in the object behind GetLanguageSupport and not in the fixture, so they
        // would stay there for later tests if they were not removed by key.
        for (const wchar_t* key :
             {L"DOC_TITLE", L"DOC_GROUP", L"PRINTING_FAILED_TITLE", L"PRINTING_FAILED_VAR_CAPTION"})
            Language().RemoveText(key);
    }

    // The top group's content of a document without version information.
    static std::wstring Body(CDocumentation& documentation)
    {
        std::wstring xml = documentation.GetXml().wstr();
        // Works only for a document whose top group is named G and has content. An empty group is
        // written as a self-closing tag, which this text does not match.
        const std::wstring open = L"<DocumentVariables fdt:name=\"G\">";
        const std::size_t start = xml.find(open);
        // Nested groups close with the same tag, so the search runs from the end to find the one
        // that belongs to the top group.
        const std::size_t end = xml.rfind(L"</DocumentVariables>");
        // Answering the whole text makes a failed comparison print the document. The last
        // condition also keeps the unsigned length below from wrapping around.
        if (start == std::wstring::npos || end == std::wstring::npos || end < start + open.size())
            return xml;
        return xml.substr(start + open.size(), end - start - open.size());
    }
};

} // namespace

TEST_F(DocumentationTest, SmallDataSetIsTheGoldenDocument)
{
    CDocumentation documentation;
    documentation.Initialize(L"{DOC_TITLE}", L"ZELK PELTO", L"Zelk", L"1.0.0", L"2024-03-01", L"{DOC_GROUP}");
    // The variable PV with its unit and range goes into this group. The pop below makes the top
    // group current again for Tag and Curve.
    documentation.PushVariableList(L"Process");
    documentation.AddDocumentVariable(L"PV", L"1.5", 1);
    documentation.AddUnit(L"bar");
    documentation.AddRange(L"0", L"10");
    documentation.PopVariableList();
    // The value holds markup characters, so the golden file also pins down how they are escaped.
    documentation.AddDocumentVariable(L"Tag", L"PT-101 <A&B>", 0);
    documentation.AddGraphicReference(L"Curve", L"Images\\curve.bmp");
    const _bstr_t xml = documentation.GetXml();
    EXPECT_EQ(xml.wstr(), ReadGolden("DocumentationOfASmallDataSet.xml").wstr());
    // Stops the test when the schema is missing, because a successful validation would then prove
    // nothing.
    ASSERT_TRUE(HasSchema(L"x-schema:DTMDocumentationSchema.xml"));
    EXPECT_TRUE(Validates(xml));
    EXPECT_EQ(documentation.GetXml().wstr(), xml.wstr()); // a second call finds nothing left to translate
}

TEST_F(DocumentationTest, PrintingFailedDocumentWithoutVersion)
{
    CDocumentation documentation;
    documentation.InitializeWithoutVersion(L"{PRINTING_FAILED_TITLE}", L"{PRINTING_FAILED_VAR_CAPTION}");
    // The same key serves as group name and variable name, and both must come out as Reason.
    // Status 3 is written as the flag "error".
    documentation.AddDocumentVariable(L"{PRINTING_FAILED_VAR_CAPTION}", L"No device", 3);
    // The comparison covers the XML declaration with its line break and the version element, which
    // is present with an empty name even though no version was given.
    EXPECT_EQ(documentation.GetXml().wstr(),
              L"<?xml version=\"1.0\"?>\r\n" + kRootOpen +
                  L" title=\"Printing failed\"><fdt:VersionInformation name=\"\"/>"
                  L"<DocumentVariables fdt:name=\"Reason\"><DocumentVariable fdt:name=\"Reason\" "
                  L"fdt:display=\"No device\" fdt:statusFlag=\"error\"/></DocumentVariables></FDT>");
}

TEST_F(DocumentationTest, UnitComesBeforeRangeAndEmptyTextsAddNothing)
{
    CDocumentation documentation;
    documentation.InitializeWithoutVersion(L"T", L"G");
    // Status 9 has no flag text, so the attribute is written empty. Status 0 leaves the attribute
    // out altogether, as the next test shows.
    documentation.AddDocumentVariable(L"x", L"1", 9);
    // One filled bound is enough for a range: the empty lower bound becomes number="". Only when
    // both bounds are empty, as in the last call, is nothing written.
    documentation.AddRange(L"", L"5");
    documentation.AddUnit(L"mbar");
    // An empty unit neither replaces nor removes the unit mbar set before it.
    documentation.AddUnit(L"");
    documentation.AddRange(L"", L"");
    EXPECT_EQ(Body(documentation),
              L"<DocumentVariable fdt:name=\"x\" fdt:display=\"1\" fdt:statusFlag=\"\"><fdt:Unit>"
              L"<fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry index=\"1\" name=\"mbar\"/></fdt:Variable>"
              L"</fdt:EnumeratorVariable></fdt:Unit><fdt:Ranges><fdt:Range><fdt:LowerRange><fdt:NumberData "
              L"number=\"\"/></fdt:LowerRange><fdt:UpperRange><fdt:NumberData number=\"5\"/></fdt:UpperRange>"
              L"</fdt:Range></fdt:Ranges></DocumentVariable>");
}

TEST_F(DocumentationTest, TheRangesOfAVariableAreOneListInTheOrderAdded)
{
    CDocumentation documentation;
    documentation.InitializeWithoutVersion(L"T", L"G");
    documentation.AddDocumentVariable(L"x", L"1", 0);
    documentation.AddRange(L"-10", L"0");
    documentation.AddUnit(L"bar");
    // Joins the list that the first range opened, although a unit was added in between. The unit
    // itself is placed ahead of both ranges.
    documentation.AddRange(L"5", L"20");
    EXPECT_EQ(Body(documentation),
              L"<DocumentVariable fdt:name=\"x\" fdt:display=\"1\"><fdt:Unit><fdt:EnumeratorVariable><fdt:Variable>"
              L"<fdt:EnumeratorEntry index=\"1\" name=\"bar\"/></fdt:Variable></fdt:EnumeratorVariable></fdt:Unit>"
              L"<fdt:Ranges><fdt:Range><fdt:LowerRange><fdt:NumberData number=\"-10\"/></fdt:LowerRange>"
              L"<fdt:UpperRange><fdt:NumberData number=\"0\"/></fdt:UpperRange></fdt:Range><fdt:Range><fdt:LowerRange>"
              L"<fdt:NumberData number=\"5\"/></fdt:LowerRange><fdt:UpperRange><fdt:NumberData number=\"20\"/>"
              L"</fdt:UpperRange></fdt:Range></fdt:Ranges></DocumentVariable>");
    ASSERT_TRUE(HasSchema(L"x-schema:DTMDocumentationSchema.xml"));
    EXPECT_TRUE(Validates(documentation.GetXml()));
}

TEST_F(DocumentationTest, NestedGroupsComeBeforeTheVariablesOfTheirGroup)
{
    CDocumentation documentation;
    documentation.InitializeWithoutVersion(L"T", L"G");
    documentation.PushVariableList(L"A");
    // Closed again without content, B still appears in the output as an empty element.
    documentation.PushVariableList(L"B");
    documentation.PopVariableList();
    documentation.AddDocumentVariable(L"a1", L"1", 0);
    // Added after the variable a1 but written before it: a new group goes behind the groups
    // already there and ahead of the variables.
    documentation.PushVariableList(L"C");
    documentation.PopVariableList();
    documentation.PopVariableList();
    documentation.PopVariableList(); // stays at the top group
    documentation.AddDocumentVariable(L"top", L"2", 0);
    EXPECT_EQ(Body(documentation),
              L"<DocumentVariables fdt:name=\"A\"><DocumentVariables fdt:name=\"B\"/><DocumentVariables "
              L"fdt:name=\"C\"/><DocumentVariable fdt:name=\"a1\" fdt:display=\"1\"/></DocumentVariables>"
              L"<DocumentVariable fdt:name=\"top\" fdt:display=\"2\"/>");
}

TEST_F(DocumentationTest, OperationsWithoutTheirTargetAreNotInitialized)
{
    CDocumentation documentation;
    // An operation together with the text that the location of its error must contain.
    struct Case {
        std::function<void()> call;
        const wchar_t* location;
    };
    // The lambdas capture the document by reference, so all of them run against the same object,
    // which has not been initialized.
    const Case empty[] = {
        {[&] { documentation.PushVariableList(L"A"); }, L"CDocumentation::PushVariableList"},
        {[&] { documentation.AddDocumentVariable(L"x", L"1", 0); }, L"CDocumentation::AddDocumentVariable"},
        {[&] { documentation.AddGraphicReference(L"t", L"p"); }, L"CDocumentation::AddGraphicReference"},
        {[&] { documentation.AddUnit(L"bar"); }, L"CDocumentation::AddUnit"},
        {[&] { documentation.AddRange(L"0", L"1"); }, L"CDocumentation::AddRange"},
    };
    for (const Case& c : empty) {
        CBaseException error = CatchFramework(c.call);
        EXPECT_EQ(error.GetErrorCode(), 528) << c.location;
        EXPECT_NE(error.GetLocation().wstr().find(c.location), std::wstring::npos) << c.location;
    }
    // GetXml translates before it answers, so without a document the error comes from that step
    // and carries 551 instead of the 528 of the adding calls.
    CBaseException translate = CatchFramework([&] { documentation.GetXml(); });
    EXPECT_EQ(translate.GetErrorCode(), 551);
    EXPECT_NE(translate.GetLocation().wstr().find(L"CDocumentation::Translate"), std::wstring::npos);

    documentation.InitializeWithoutVersion(L"T", L"G");
    documentation.AddDocumentVariable(L"x", L"1", 0);
    // Opening a group ends the claim of x on further units and ranges. Popping back to its group
    // does not restore it, so the range below is refused as well.
    documentation.PushVariableList(L"A");
    EXPECT_EQ(CatchFramework([&] { documentation.AddUnit(L"bar"); }).GetErrorCode(), 528);
    documentation.PopVariableList();
    EXPECT_EQ(CatchFramework([&] { documentation.AddRange(L"0", L"1"); }).GetErrorCode(), 528);
    // A unit after a graphic reference belongs to the reference.
    documentation.AddGraphicReference(L"Curve", L"c.bmp");
    documentation.AddUnit(L"bar");
    EXPECT_NE(Body(documentation).find(L"<GraphicReference title=\"Curve\" path=\"c.bmp\"><fdt:Unit>"),
              std::wstring::npos);
}
