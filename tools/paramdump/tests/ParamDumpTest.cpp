/*
 * Runs the paramdump command and the dump function in process and judges their text. The command
 * tests go through RunCommand, which turns streams and exit code into values, and compare with a
 * stored expectation or with a second run. The later tests fill data sets themselves and call
 * DumpDataSet, so they can also look at ids, buffer sizes and registered names. Only the data
 * set's name may differ between the online and the offline dump, so it is replaced before such a
 * comparison.
 */
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "dtmcore/DtmSpecific/parameters/UserVolumeUnit.h"
#include "dtmcore/DtmSpecific/parameters/tests/DeviceModelPasses.h"
#include "tools/common/GoldenText.h"
#include "tools/paramdump/ParamDumpCommand.h"
#include "tools/paramdump/ParameterDump.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The exit code comes back through result and the standard output as the return value. Error text
// is dropped unless the caller passes a string for it.
std::string RunCommand(const std::vector<std::string>& args, int& result, std::string* errors = nullptr)
{
    std::ostringstream out, err;
    result = RunParamDump(args, out, err);
    if (errors != nullptr) {
        *errors = err.str();
    }
    return out.str();
}

TEST(ParamDump, DumpOfTheDefinitionMatchesTheTablesWrittenApart)
{
    const std::string expected = ReadTestData("expected_dump.xml");
    ASSERT_FALSE(expected.empty()) << "expected_dump.xml not found";
    int result = -1;
    const std::string actual = RunCommand({}, result);
    EXPECT_EQ(result, 0);
    // Comparing inside EXPECT_TRUE keeps a failure short: only the first difference is printed,
    // not both dumps.
    EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);

    // The dump is well-formed XML: no element carries an attribute twice.
    EXPECT_TRUE(ParsesAsXml(actual)) << "the dump does not parse as XML";
}

TEST(ParamDump, HelpDescribesTheOutputAndWrongArgumentsAreRefused)
{
    int result = -1;
    const std::string help = RunCommand({"--help"}, result);
    EXPECT_EQ(result, 0);
    for (const char* word : {"Usage: paramdump", "--offline", "<ParameterDump", "<Parameter", "<Entry", "<Bit",
                             "<Range", "<Updater", "<Record", "<Member", "<IndexArray", "<Image"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    std::string errors;
    // A refused argument must leave standard output empty, so a caller who redirects it gets no
    // partial dump; the complaint goes to the error stream.
    EXPECT_TRUE(RunCommand({"--bogus"}, result, &errors).empty());
    EXPECT_EQ(result, 2);
    EXPECT_NE(errors.find("--bogus"), std::string::npos);
}

TEST(ParamDump, OfflineDumpDiffersOnlyInTheDataSetName)
{
    int online = -1, offline = -1;
    std::string first = RunCommand({}, online);
    const std::string second = RunCommand({"--offline"}, offline);
    ASSERT_EQ(online, 0);
    ASSERT_EQ(offline, 0);
    const std::string onlineName = "dataSet=\"OnlineParameters\"";
    // If the online name is missing, find returns npos and replace throws std::out_of_range, so
    // the test fails instead of comparing unprepared text.
    first.replace(first.find(onlineName), onlineName.size(), "dataSet=\"OfflineParameters\"");
    EXPECT_TRUE(first == second) << FirstDifference(first, second);
}

// The device model's two passes: the same objects in both data sets, names registered only once.
TEST(ParamDump, OnlineAndOfflinePassesBuildIdenticalObjects)
{
    // Each pass gets its own services, so the loop below can ask separately what each of them
    // registered.
    CCommonServices onlineServices;
    CCommonServices offlineServices;
    definitions_test::FilledDataSet online(true, &onlineServices);
    definitions_test::FilledDataSet offline(false, &offlineServices);

    std::string onlineDump = DumpDataSet(online.dataSet);
    const std::string offlineDump = DumpDataSet(offline.dataSet);
    const std::string onlineName = "dataSet=\"OnlineParameters\"";
    onlineDump.replace(onlineDump.find(onlineName), onlineName.size(), "dataSet=\"OfflineParameters\"");
    EXPECT_TRUE(onlineDump == offlineDump) << FirstDifference(onlineDump, offlineDump);
    EXPECT_EQ(online.dataSet.GetParameterIds(), offline.dataSet.GetParameterIds());
    EXPECT_EQ(online.dataSet.GetBuffer(false)->GetSize(), offline.dataSet.GetBuffer(false)->GetSize());

    for (LONG id : online.dataSet.GetParameterIds()) {
        const _bstr_t name = online.dataSet.LookupParameter(id)->GetName();
        // The online lookup must answer in both directions, id to name and name to id; the offline
        // one must know neither.
        EXPECT_EQ(onlineServices.GetLookup()->GetNameForID(id), name) << id;
        EXPECT_EQ(onlineServices.GetLookup()->GetIDForName(name), id) << id;
        EXPECT_FALSE(offlineServices.GetLookup()->HasID(id)) << id;
        EXPECT_FALSE(offlineServices.GetLookup()->HasName(name)) << id;
    }
}

// The customer's unit text is a text: written into the dump as character data, never as markup.
TEST(ParamDump, CustomerUnitTextIsWrittenAsText)
{
    definitions_test::FilledDataSet filled(false, nullptr);
    // The text contains a tag, quotes and an ampersand, so one entry covers the escapes &lt;,
    // &gt;, &quot; and &amp;.
    SetUserVolumeUnitEntry(*filled.dataSet.GetEnumerationParameter(162), L"<b a=\"1\">&x</b>", L"");
    const std::string dump = DumpDataSet(filled.dataSet);
    EXPECT_NE(dump.find("<Entry value=\"240\" description=\"&lt;b a=&quot;1&quot;&gt;&amp;x&lt;/b&gt;\" help=\"\" "
                        "statusClass=\"0\" descriptionIsText=\"1\"/>"),
              std::string::npos);
    EXPECT_EQ(dump.find("<b a="), std::string::npos);
}

} // namespace
