/*
 * Builds the XML document that describes a process value as a channel, publishes it, and checks
 * the text by parsing it back and querying it. The fixture prepares parameter 300 with a read and
 * a write command, and the tests then reach the export service in two ways: AddProcessChannel
 * hands the finished document to a recording double, while BuildChannelParameterDocument returns
 * the text directly. Response-code names come from the language table behind GetLanguageSupport(),
 * which does not belong to the bench, so a test that changes a text puts it back. A separate table
 * test covers the static mapping from value type to data type and byte length.
 */
#include "DeviceModel/services/HARTExportService.h"
#include "DeviceModel/services/tests/ChannelDoubles.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComObject.h"
#include "platform/fdt/ChannelInterfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using services_test::RecordingChannels;
using services_test::ServicesTestBench;
using services_test::Validates;

// A 32-bit process value read by command 9 (transaction 1) and written by command 79 (transaction 1).
class HARTExportServiceTest : public ::testing::Test {
protected:
    HARTExportServiceTest()
    {
        // The codes below carry only keys; the document shows the text found for the key, so
        // rc_busy is expected as "Busy".
        GetLanguageSupport().AddText(L"rc_success", L"Success");
        GetLanguageSupport().AddText(L"rc_busy", L"Busy");
        GetLanguageSupport().AddText(L"rc_too_large", L"Too large");
        // Value type 13 is what makes the document say "unsigned" with byteLength 4.
        CParameterFactory(&m_bench.m_online, &m_bench.m_common).CreateNumericParameter(300, L"totalizer", 13);
        auto* read = new CHARTCommand(9);
        read->AddTransaction(1);
        // The constant is the only request content of command 9 and appears in the document as
        // hexadecimal text: 0x0A becomes binData "0A" with byteLength 1.
        read->AddRequestConstant(0x0A, 1);
        read->AddReplyItem(300, 1, 0, -1, 0);
        // No parameter 999 is created here. It stands between two known ids, so the test shows
        // that an unknown item is skipped and the items after it are still written: three items
        // give two references.
        read->AddReplyItem(999, 1, 0, -1, 0);
        read->AddReplyItem(200, 1, 0, -1, 0);
        // The codes are added in the order 32, 0, 5 but are expected in the document as 0, 5, 32,
        // so the output follows the code value and not the order of insertion.
        read->AddResponseCode(new CHARTResponseCode(32, 6, L"rc_busy", L""));
        read->AddResponseCode(new CHARTResponseCode(0, 0, L"rc_success", L""));
        read->AddResponseCode(new CHARTResponseCode(5, 3, L"rc_too_large", L""));
        m_bench.m_service.GetCommandAssembler()->AddCommand(read, 9);
        AddWriteCommand(m_bench);
    }

    // Command 79 writes parameter 300.
    static void AddWriteCommand(ServicesTestBench& bench)
    {
        // This command has no reply items and no response codes, which is why the document is
        // expected to have neither element under WriteCommand. It is a separate helper so that a
        // second bench can get exactly the same write command.
        auto* write = new CHARTCommand(79);
        write->AddTransaction(1);
        write->AddRequestItem(300, 1, 0, -1, 0);
        bench.m_service.GetCommandAssembler()->AddCommand(write, 79);
    }

    // Parses the text again, so the checks see what a reader of the published string would see and
    // not some internal state of the service.
    CComPtr<IXMLDOMDocument2> Load(const std::wstring& xml)
    {
        return GetXMLLoader()->LoadFromString(_bstr_t(xml.c_str()), false, &g_NullNamespaceManager);
    }
    static std::wstring Attribute(IXMLDOMNode* node, const wchar_t* query, const wchar_t* name)
    {
        return CXMLUtilities::GetAttributeValue(node, query, name, false).wstr();
    }
    // A query without matches still succeeds and gives an empty list, so a result of 0 means that
    // the element is absent. A malformed query fails the S_OK check instead.
    static LONG Count(IXMLDOMNode* node, const wchar_t* query)
    {
        CComPtr<IXMLDOMNodeList> list;
        EXPECT_EQ(node->selectNodes(CComBSTR(query), &list), S_OK);
        LONG length = 0;
        list->get_length(&length);
        return length;
    }

    // The order of these members matters: the service is initialized with addresses inside the
    // bench and of the channels, so it must be declared after both, which also means that it is
    // destroyed before them.
    ServicesTestBench m_bench;
    RecordingChannels m_channels;
    CHARTExportService m_service{&m_bench.m_common, &m_bench.m_parameters, &m_channels, &m_bench.m_service};
};

TEST_F(HARTExportServiceTest, ThePublishedChannelCarriesItsIdProtocolAndDocument)
{
    // Signal type 1 appears as "input". Without this call the service would fall back to "output"
    // and write a log record.
    m_bench.m_online.GetPrimitiveParameter(300)->SetSignalType(1);

    ASSERT_TRUE(m_service.AddProcessChannel(300, CCommandIdentifier(9, 1), CCommandIdentifier(79, 1)));

    ASSERT_EQ(m_channels.m_added.size(), 1u);
    // Id, tag and version name are all made from the parameter name: "totalizer" gives
    // totalizer_Id, totalizer_Tag and totalizer_ProcessChannel. A renamed parameter therefore
    // changes the published id too.
    EXPECT_EQ(m_channels.m_added[0].first, L"totalizer_Id");
    EXPECT_EQ(m_channels.m_last->m_id, L"totalizer_Id");
    EXPECT_EQ(m_channels.m_last->m_protocols, std::vector<std::wstring>{L"036D1498-387B-11D4-86E1-00E0987270B9|HART"});
    EXPECT_TRUE(Validates(m_channels.m_last->m_xml.c_str()));
    CComPtr<IXMLDOMDocument2> document = Load(m_channels.m_last->m_xml);
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannelType/fdt:VersionInformation", L"name"), L"totalizer_ProcessChannel");
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannelType/fdt:VersionInformation", L"date"), L"2008-04-03");
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannel", L"fdt:tag"), L"totalizer_Tag");
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannel", L"fdt:id"), L"totalizer_Id");
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannel", L"protectedByChannelAssignment"), L"0");
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannel", L"fdt:dataType"), L"unsigned");
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannel", L"byteLength"), L"4");
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannel", L"fdt:signalType"), L"input");
    EXPECT_EQ(Attribute(document, L"//ReadCommand", L"commandNumber"), L"9");
    EXPECT_EQ(Attribute(document, L"//WriteCommand", L"commandNumber"), L"79");
    // The constant byte, then the value-carrying reply items; the unknown id 999 adds nothing.
    EXPECT_EQ(Attribute(document, L"//ReadCommand/Request/CommandParameters", L"byteLength"), L"1");
    EXPECT_EQ(Attribute(document, L"//ReadCommand/Request/CommandParameters", L"fdt:binData"), L"0A");
    EXPECT_EQ(Count(document, L"//ReadCommand/Reply/fdt:ChannelReference"), 2);
    // Positions in these queries count from 0, unlike standard XPath: [0] is the reference to
    // parameter 300 and [1] the one to parameter 200, in the order of the reply items.
    EXPECT_EQ(Attribute(document, L"//ReadCommand/Reply/fdt:ChannelReference[0]", L"idref"), L"totalizer_Id");
    EXPECT_EQ(Attribute(document, L"//ReadCommand/Reply/fdt:ChannelReference[1]", L"idref"), L"Mode_Id");
    EXPECT_EQ(Count(document, L"//ReadCommand/ResponseCodes/fdt:EnumeratorEntry"), 3);
    const wchar_t* expected[][2] = {{L"0", L"Success"}, {L"5", L"Too large"}, {L"32", L"Busy"}};
    for (int i = 0; i < 3; ++i) {
        const std::wstring query = L"//ReadCommand/ResponseCodes/fdt:EnumeratorEntry[" + std::to_wstring(i) + L"]";
        EXPECT_EQ(Attribute(document, query.c_str(), L"index"), expected[i][0]);
        EXPECT_EQ(Attribute(document, query.c_str(), L"name"), expected[i][1]);
    }
    EXPECT_EQ(Attribute(document, L"//WriteCommand/Request/fdt:ChannelReference", L"idref"), L"totalizer_Id");
    EXPECT_EQ(Count(document, L"//WriteCommand/Reply"), 0) << "a transaction without reply items";
    EXPECT_EQ(Count(document, L"//WriteCommand/ResponseCodes"), 0) << "a command without response codes";
    // The elements stand in the two namespaces of the document.
    CComPtr<IXMLDOMNode> reference = dom_calls::Select(document, L"//ReadCommand/Reply/fdt:ChannelReference");
    CComBSTR uri;
    reference->get_namespaceURI(&uri);
    EXPECT_EQ(_bstr_t(uri).wstr(), L"x-schema:FDTDataTypesSchema.xml");
    // CommandParameters is written without a prefix and belongs to the channel schema, while
    // ChannelReference above belongs to the data types schema. Comparing the URIs catches an
    // element that has the right name but was created in the wrong namespace.
    CComPtr<IXMLDOMNode> constant = dom_calls::Select(document, L"//ReadCommand/Request/CommandParameters");
    CComBSTR constantUri;
    constant->get_namespaceURI(&constantUri);
    EXPECT_EQ(_bstr_t(constantUri).wstr(), L"x-schema:FDTHARTChannelParameterSchema.xml");
}

TEST_F(HARTExportServiceTest, AValueThatIsNotWrittenHasNoWriteCommandAndAMissingSignalTypeIsOutput)
{
    // A default-constructed identifier means that the value has no write command. The signal type
    // is left unset here, so the same call also takes the fallback.
    const _bstr_t xml = m_service.BuildChannelParameterDocument(CCommandIdentifier(9, 1), CCommandIdentifier(),
                                                                m_bench.m_online.GetPrimitiveParameter(300));

    EXPECT_TRUE(Validates(xml));
    CComPtr<IXMLDOMDocument2> document = Load(xml.wstr());
    EXPECT_EQ(Count(document, L"//WriteCommand"), 0);
    EXPECT_EQ(Count(document, L"//ReadCommand"), 1);
    EXPECT_EQ(Attribute(document, L"/FDT/FDTChannel", L"fdt:signalType"), L"output");
    // The fallback is not silent: the document stays valid, and the log says which value was
    // assumed.
    EXPECT_EQ(m_bench.m_logger.Details(L"No signal type defined for the process channel parameter."),
              std::vector<std::wstring>{L"We set it to output by default."});
}

TEST_F(HARTExportServiceTest, ARequestWithoutItemsHasNoRequestElement)
{
    // Command 1 has a reply item but no request content and no response codes. Parts without
    // content are left out instead of being written as empty elements. The item names transaction
    // 0, the one added just before, as the items of command 9 name transaction 1.
    auto* bare = new CHARTCommand(1);
    bare->AddTransaction(0);
    bare->AddReplyItem(300, 0, 0, -1, 0);
    m_bench.m_service.GetCommandAssembler()->AddCommand(bare, 1);
    CComPtr<IXMLDOMDocument2> document =
        Load(m_service
                 .BuildChannelParameterDocument(CCommandIdentifier(1, 0), CCommandIdentifier(),
                                                m_bench.m_online.GetPrimitiveParameter(300))
                 .wstr());
    EXPECT_EQ(Count(document, L"//ReadCommand/Request"), 0);
    EXPECT_EQ(Count(document, L"//ReadCommand/Reply"), 1);
    EXPECT_EQ(Count(document, L"//ReadCommand/ResponseCodes"), 0);
}

TEST_F(HARTExportServiceTest, RefusesAChannelWhoseCommandOrTransactionIsMissingOrWhoseParameterIsUnknown)
{
    // Each row breaks one thing: command 8 is not there, command 9 has no transaction 0, command
    // 79 has no transaction 2, and parameter 777 does not exist. The third row shows that a write
    // command may be omitted, but one that is given must resolve, or the whole channel is refused.
    const struct {
        LONG id;
        CCommandIdentifier read;
        CCommandIdentifier write;
    } cases[] = {{300, CCommandIdentifier(8, 0), CCommandIdentifier()},
                 {300, CCommandIdentifier(9, 0), CCommandIdentifier()},
                 {300, CCommandIdentifier(9, 1), CCommandIdentifier(79, 2)},
                 {777, CCommandIdentifier(9, 1), CCommandIdentifier()}};
    for (const auto& c : cases) {
        EXPECT_FALSE(m_service.AddProcessChannel(c.id, c.read, c.write))
            << c.id << " " << c.read.m_commandNumber << "/" << c.read.m_transactionNumber;
    }
    // The refusal has to come before a channel is created, so that no half-built channel is left
    // behind: nothing was added, and nothing was even created.
    EXPECT_TRUE(m_channels.m_added.empty());
    EXPECT_EQ(m_channels.m_created, 0);
}

// Documents are kept for the process by what they are made of: another model whose command has
// other items and codes, or a changed response-code text, gets a document of its own, and the
// first model then gets its own document again.
TEST_F(HARTExportServiceTest, ModelsWithOtherCommandsOrTextsGetDocumentsOfTheirOwn)
{
    CPrimitiveParameter* totalizer = m_bench.m_online.GetPrimitiveParameter(300);
    // Parameter and command numbers are the same in each call, so a difference between two results
    // can only come from the texts.
    const auto build = [&] {
        return m_service.BuildChannelParameterDocument(CCommandIdentifier(9, 1), CCommandIdentifier(79, 1), totalizer)
            .wstr();
    };
    const std::wstring first = build();

    // The second model repeats the parameter id, its name, its value type and both command
    // numbers. Only the items and codes of command 9 differ, so a document kept by command number
    // alone would wrongly be returned here.
    ServicesTestBench otherBench;
    CParameterFactory(&otherBench.m_online, &otherBench.m_common).CreateNumericParameter(300, L"totalizer", 13);
    auto* read = new CHARTCommand(9);
    read->AddTransaction(1);
    read->AddReplyItem(300, 1, 0, -1, 0);
    read->AddResponseCode(new CHARTResponseCode(0, 0, L"rc_success", L""));
    otherBench.m_service.GetCommandAssembler()->AddCommand(read, 9);
    AddWriteCommand(otherBench);
    RecordingChannels otherChannels;
    CHARTExportService other{&otherBench.m_common, &otherBench.m_parameters, &otherChannels, &otherBench.m_service};
    CComPtr<IXMLDOMDocument2> document =
        Load(other
                 .BuildChannelParameterDocument(CCommandIdentifier(9, 1), CCommandIdentifier(79, 1),
                                                otherBench.m_online.GetPrimitiveParameter(300))
                 .wstr());
    EXPECT_EQ(Count(document, L"//ReadCommand/Request"), 0);
    EXPECT_EQ(Count(document, L"//ReadCommand/Reply/fdt:ChannelReference"), 1);
    EXPECT_EQ(Count(document, L"//ReadCommand/ResponseCodes/fdt:EnumeratorEntry"), 1);

    GetLanguageSupport().AddText(L"rc_busy", L"Occupied");
    document = Load(build());
    // Position 2 is code 32, the last of the three in ascending order, and its key is rc_busy.
    EXPECT_EQ(Attribute(document, L"//ReadCommand/ResponseCodes/fdt:EnumeratorEntry[2]", L"name"), L"Occupied");
    // The constant exists only in the first model, so finding it shows that the document of the
    // second model was not handed back.
    EXPECT_EQ(Count(document, L"//ReadCommand/Request/CommandParameters"), 1);
    // Puts the shared text back, for the comparison below and for whatever uses the language table
    // afterwards.
    GetLanguageSupport().AddText(L"rc_busy", L"Busy");
    EXPECT_EQ(build(), first);
}

TEST(HARTChannelDataTypeTest, FollowsTheValueType)
{
    // The expected lengths are text because they go into an attribute. Within a run of integer
    // types the width grows with the number: 10 is one byte and 13 is four. The neighbours 14 and
    // 22 lie just past the runs ending at 13 and 21 and fall to "dtmSpecific" with length "0", as
    // 82 does after the string types. Packed and plain ASCII also report "0".
    const struct {
        LONG valueType;
        const wchar_t* dataType;
        const wchar_t* byteLength;
    } cases[] = {{10, L"unsigned", L"1"},      {13, L"unsigned", L"4"},    {18, L"int", L"1"},
                 {21, L"int", L"4"},           {42, L"index", L"3"},       {50, L"float", L"4"},
                 {51, L"double", L"8"},        {61, L"enumerator", L"2"},  {70, L"bitEnumerator", L"1"},
                 {73, L"bitEnumerator", L"4"}, {80, L"packedAscii", L"0"}, {81, L"ascii", L"0"},
                 {90, L"date", L"10"},         {91, L"time", L"8"},        {82, L"dtmSpecific", L"0"},
                 {14, L"dtmSpecific", L"0"},   {22, L"dtmSpecific", L"0"}, {110, L"dtmSpecific", L"0"}};
    for (const auto& c : cases) {
        // Fresh strings for each row, so a type that left an output unset could not pass with the
        // value of the row before.
        _bstr_t dataType;
        _bstr_t byteLength;
        CHARTExportService::GetChannelDataType(c.valueType, dataType, byteLength);
        EXPECT_EQ(dataType.wstr(), c.dataType) << c.valueType;
        EXPECT_EQ(byteLength.wstr(), c.byteLength) << c.valueType;
    }
}

} // namespace
