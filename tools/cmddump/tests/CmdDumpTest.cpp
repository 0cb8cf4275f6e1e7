// The command table dump: the whole dump against its golden file, its form for a few commands, the
// selection, the upload list, and the command line.
#include "tools/cmddump/CmdDumpCommand.h"
#include "tools/common/GoldenText.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the command without arguments. The check is an EXPECT because ASSERT macros need a function
// returning void; on failure the error text is reported and the test goes on with whatever was
// written.
std::string Dump()
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCmdDump({}, out, err), 0) << err.str();
    return out.str();
}

} // namespace

// Every command, item, response code, selection entry and upload position as the device's table
// has them: a changed key, mask, order or position shows as a difference.
TEST(CmdDump, DumpOfTheTableMatchesTheGoldenFile)
{
    const std::string expected = ReadTestData("expected_dump.xml");
    // ReadTestData returns empty text for a file it cannot read. Stopping here reports that cause
    // instead of a difference at the first line.
    ASSERT_FALSE(expected.empty()) << "expected_dump.xml not found";
    const std::string actual = Dump();
    // Compares with == inside EXPECT_TRUE so that a failure prints the first differing line and
    // not two complete dumps.
    EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);

    // Equality alone would accept broken markup that had also been stored in the golden file, so
    // the form is checked on its own.
    EXPECT_TRUE(ParsesAsXml(actual)) << "the dump does not parse as XML";
}

TEST(CmdDump, WritesEachCommandWithItsItemsAndCodes)
{
    const std::string dump = Dump();
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(dump.rfind("<CommandTable commands=\"78\" transactions=\"125\">\n", 0), 0u);
    // The space after the name keeps the root element <CommandTable out of the count.
    EXPECT_EQ(CountOf(dump, "<Command "), 78);
    EXPECT_EQ(CountOf(dump, "<Transaction "), 125);
    EXPECT_EQ(CountOf(dump, "<ResponseCode "), 405);

    // Three of the parameters share one byte: the masks 0xFC, 0x02 and 0x01 do not overlap and
    // together give 0xFF. The text also fixes the order of the items, request before reply, and
    // the ascending codes, where the unused values 1, 3, 4 and 6 leave no element.
    const char* const bitGroups = R"(  <Command number="193" name="193">
    <Transaction number="0" descriptionKey="COMMAND_NR_193_RC_GENERIC_DESCR">
      <Request>
        <Parameter id="378" name="v_trend_indicator_mode" width="1" mask="0x00" groupLength="0" extraValue="-1"/>
        <Parameter id="381" name="v_drag_reserved" width="1" mask="0xFC" groupLength="0" extraValue="-1"/>
        <Parameter id="380" name="v_drag_indicator_mode_max" width="1" mask="0x02" groupLength="0" extraValue="-1"/>
        <Parameter id="379" name="v_drag_indicator_mode_min" width="1" mask="0x01" groupLength="0" extraValue="-1"/>
      </Request>
      <Reply>
        <Parameter id="378" name="v_trend_indicator_mode" width="1" mask="0x00" groupLength="0" extraValue="-1"/>
        <Parameter id="381" name="v_drag_reserved" width="1" mask="0xFC" groupLength="0" extraValue="-1"/>
        <Parameter id="380" name="v_drag_indicator_mode_max" width="1" mask="0x02" groupLength="0" extraValue="-1"/>
        <Parameter id="379" name="v_drag_indicator_mode_min" width="1" mask="0x01" groupLength="0" extraValue="-1"/>
      </Reply>
    </Transaction>
    <ResponseCode code="0" type="0" description="no_command_specific_errors" help=""/>
    <ResponseCode code="2" type="3" description="invalid_selection" help=""/>
    <ResponseCode code="5" type="3" description="too_few_data_bytes_recieved" help=""/>
    <ResponseCode code="7" type="4" description="in_write_protect_mode" help=""/>
  </Command>
)";
    EXPECT_NE(dump.find(bitGroups), std::string::npos);

    const char* const elements = R"(    <Transaction number="0" descriptionKey="COMMAND_NR_53_RC_GENERIC_DESCR">
      <Request>
        <Parameter id="538" name="device_variable_code" width="1" mask="0x00" groupLength="0" extraValue="-1"/>
        <Element id="46001" path="[=538][1]" parameter="107" name="temperatureUnits" width="1" mask="0x00" groupLength="0" extraValue="-1"/>
      </Request>)";
    // device_variable_code starts at 0: the path reaches the units of the temperature record.
    EXPECT_NE(dump.find(elements), std::string::npos);
    // The text ends after the first item, so only the start of such a reply is fixed here.
    const char* const constants = R"(      <Reply>
        <Parameter id="514" name="device_specific_status_0" width="1" mask="0x00" groupLength="0" extraValue="-1"/>)";
    EXPECT_NE(dump.find(constants), std::string::npos);
    EXPECT_NE(dump.find(R"(<Constant value="245"/>)"), std::string::npos);
}

TEST(CmdDump, SelectionListsEveryEntryInRegistrationOrder)
{
    const std::string dump = Dump();
    // The indentation and the trailing space restrict the count to selection entries, one per
    // identifier and not one per parameter.
    EXPECT_EQ(CountOf(dump, "    <Read "), 336);
    EXPECT_EQ(CountOf(dump, "    <Write "), 227);
    // Command 165 stands before command 9, which shows that the entries are not sorted by command
    // number. As one string, the two lines must also be adjacent.
    const char* const pressureUnits = R"(    <Read parameter="120" command="165" transaction="0"/>
    <Read parameter="120" command="9" transaction="1"/>
)";
    EXPECT_NE(dump.find(pressureUnits), std::string::npos);
    // The entry bound to an index value comes before the unconditional one for the same parameter:
    // command 53 applies with parameter 538 at 1, command 79 has no such condition.
    const char* const presetFirst =
        R"(    <Write parameter="120" command="53" transaction="0" indexParameter="538" indexValue="1"/>
    <Write parameter="120" command="79" transaction="1"/>
)";
    EXPECT_NE(dump.find(presetFirst), std::string::npos);
}

TEST(CmdDump, UploadListKeepsItsPositionsAndNamesTheReadOfEach)
{
    const std::string dump = Dump();
    EXPECT_EQ(CountOf(dump, "    <Entry "), 88);
    const char* const start = R"(  <UploadList entries="88">
    <Entry position="1" parameter="-254" name="tag" command="13" transaction="0"/>
    <Entry position="2" parameter="501" name="longTag" command="20" transaction="0"/>
)";
    EXPECT_NE(dump.find(start), std::string::npos);
    // v_tis_pressure_type stands twice; the last entry is read by the second status map transaction.
    EXPECT_NE(dump.find(R"(<Entry position="21" parameter="389" name="v_tis_pressure_type" command="130" )"
                        R"(transaction="0"/>)"),
              std::string::npos);
    // The same parameter as at position 21. Both entries name command 130, because the read is
    // found by parameter id and does not depend on the position.
    EXPECT_NE(dump.find(R"(<Entry position="69" parameter="389" name="v_tis_pressure_type" command="130" )"
                        R"(transaction="0"/>)"),
              std::string::npos);
    // Parameter 54 at the last position, after 501 at the second, shows that the list is not
    // sorted by id.
    const char* const end =
        R"(    <Entry position="88" parameter="54" name="statusmap_variable_049" command="523" transaction="1"/>
  </UploadList>
</CommandTable>
)";
    // Comparing the tail, rather than searching for it, also proves that nothing follows the
    // closing tag.
    EXPECT_EQ(dump.substr(dump.size() - std::string(end).size()), end);
}

TEST(CmdDump, HelpDescribesTheFormAndWrongArgumentsAreRefused)
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCmdDump({"--help"}, out, err), 0);
    // The parts for Element and UploadList are left open at the end, so the help may go on with
    // further attributes there.
    for (const char* part : {"<Command number name>", "<Parameter id name width mask groupLength extraValue/>",
                             "<Element id path", "<Constant value/>", "<ResponseCode code type description help/>",
                             "<Read parameter command transaction [indexParameter indexValue]/>", "<UploadList entries",
                             "<Entry position parameter name [command transaction]/>"}) {
        EXPECT_NE(out.str().find(part), std::string::npos) << part;
    }
    // Fresh streams keep the help text out of the check that a refused argument writes nothing to
    // the output.
    std::ostringstream out2;
    std::ostringstream err2;
    EXPECT_EQ(RunCmdDump({"--offline"}, out2, err2), 2);
    EXPECT_NE(err2.str().find("unknown argument \"--offline\""), std::string::npos);
    EXPECT_TRUE(out2.str().empty());
}
