// The menu dump: the six layouts against the expected dump made from the device's menu tables, the
// form of a few entries, and the command line.
#include "tools/common/GoldenText.h"
#include "tools/menudump/MenuDumpCommand.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Dump()
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunMenuDump({}, out, err), 0) << err.str();
    return out.str();
}

} // namespace

// Every layout, menu, entry and flag as the menu tables give them: a changed id, text, flag, order
// or nesting shows as a difference.
TEST(MenuDump, DumpOfTheSixLayoutsMatchesTheExpectedDump)
{
    const std::string expected = ReadTestData("expected_dump.xml");
    ASSERT_FALSE(expected.empty()) << "expected_dump.xml not found";
    const std::string actual = Dump();
    EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);

    EXPECT_TRUE(ParsesAsXml(actual)) << "the dump does not parse as XML";
}

TEST(MenuDump, RepeatedMenuIdsAreItemsOfTheirOwn)
{
    const std::string dump = Dump();
    // Twice in the online layout, once under the observe layout's 1005028, once in the diagnosis layout.
    EXPECT_EQ(CountOf(dump, "<Item id=\"1005194\""), 4);
    // The online and the data-set print layout each build 1005002 to 1005013; 1005005 also in the print layout.
    EXPECT_EQ(CountOf(dump, "<Item id=\"1005005\""), 3);
    EXPECT_EQ(CountOf(dump, "<Item id=\"1007000\""), 2);
    EXPECT_NE(dump.find("<Item id=\"1007000\" name=\"Printing Device Configuration\" label=\"{PRINT_HEADLINE}\""),
              std::string::npos);
    EXPECT_NE(dump.find("<Item id=\"1007000\" name=\"Printing Device Configuration\" "
                        "label=\"{PRINT_DTM_DATA_SET_HEADLINE}\""),
              std::string::npos);
}

TEST(MenuDump, WritesEachEntryWithItsKindIdsAndFlags)
{
    const std::string dump = Dump();
    EXPECT_EQ(dump.rfind("<MenuLayouts count=\"6\">\n  <Layout progId=\"ZELK_HART_PELTO_Online.UICtrl\" "
                         "hideNavigation=\"0\">\n",
                         0),
              0u);
    const char* const simulateStatusBits =
        R"(    <Item id="1005108" name="Online menu: SIMULATE_STATUS_BITS_MENU" label="{SIMULATE_STATUS_BITS_MENU}" visible="0" userMask="63">
      <Entry type="Parameter" parameter="98" visible="1" readOnly="0" autoSize="1" helpContextId="-1" controlWidth="-1" instanceIcon="0"/>
      <Entry type="StaticText" text="" visible="1"/>
      <Entry type="Parameter" parameter="558" visible="1" readOnly="0" autoSize="0" helpContextId="-1" controlWidth="-1" instanceIcon="0"/>
    </Item>
)";
    EXPECT_NE(dump.find(simulateStatusBits), std::string::npos);
    EXPECT_NE(dump.find(R"(<Entry type="Parameter" id="1006000" parameter="161" visible="1" readOnly="1")"),
              std::string::npos);
    EXPECT_NE(dump.find(R"(<Entry type="Parameter" parameter="-256" bit="16" visible="1" readOnly="0")"),
              std::string::npos);
    EXPECT_NE(dump.find(R"(<Entry type="ReferencedParameter" reference="46008" path="0.34.8" visible="1" )"
                        R"(readOnly="1" instanceIcon="0"/>)"),
              std::string::npos);
    EXPECT_NE(dump.find(R"(<Entry type="MethodWithId" id="1006043" method="meth_simulate_status_bit" visible="1" )"
                        R"(readOnly="0"/>)"),
              std::string::npos);
    EXPECT_NE(dump.find(R"(<Entry type="StaticEdit" id="1006045" text="" visible="1"/>)"), std::string::npos);
    EXPECT_NE(dump.find(R"(<Entry type="CustomDialog" dialog="800"/>)"), std::string::npos);
}

TEST(MenuDump, HelpDescribesTheFormAndAWrongArgumentIsRefused)
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunMenuDump({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("Usage: menudump"), std::string::npos);
    EXPECT_NE(out.str().find("ReferencedParameter"), std::string::npos);
    EXPECT_TRUE(err.str().empty());

    std::ostringstream out2;
    std::ostringstream err2;
    EXPECT_EQ(RunMenuDump({"--bogus"}, out2, err2), 2);
    EXPECT_TRUE(out2.str().empty());
    EXPECT_NE(err2.str().find("unknown argument \"--bogus\""), std::string::npos);
}
