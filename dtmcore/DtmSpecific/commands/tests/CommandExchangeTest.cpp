// Requests and replies of the device's commands against the simulated transmitter: the bytes on the
// wire, written out by hand from the command layouts and the image, and the values decoded into the
// online data set.
#include "dtmcore/DtmSpecific/commands/tests/CommandTableBench.h"

#include "DeviceModel/commands/CommandIdentifier.h"

#include <gtest/gtest.h>

using commands_test::CommandTableBench;
using simhart::FromHex;

namespace {

// Each test gets a fresh bench, so changes to the image, the online values and the recorded
// requests do not carry over. The tests set fields of the image, run a command through the
// service, then compare the recorded request and the decoded values. RawReply asks the simulated
// device directly and so pins the bytes apart from the decoding.
class CommandExchange : public testing::Test {
protected:
    // Every exchange succeeded: no response code or communication error reached the user.
    void TearDown() override
    {
        // The text after << is evaluated only when the expectation fails, so front() is not called
        // on an empty list. A test that provokes an error must clear both lists before it ends.
        EXPECT_TRUE(bench.m_container.m_messages.empty())
            << _bstr_t(bench.m_container.m_messages.front().c_str()).utf8();
        EXPECT_TRUE(bench.m_frame.m_errors.empty());
    }

    // Names the command and transaction outright, so the choice of a command by parameter is not
    // involved. Tests that want that choice call WriteParameter instead.
    CDataExchangeStatus Execute(int command, int transaction)
    {
        CCommandIdentifier identifier(command, transaction);
        return bench.m_service->ExecuteCommand(identifier);
    }
    // The raw reply of the image to a request (data hex), as the device sends it.
    std::wstring RawReply(BYTE commandByte, const std::wstring& requestHex)
    {
        // The status is needed for the call but dropped, as only the data bytes are compared. The
        // service is bypassed, so nothing is decoded into the online data set. The command byte is
        // the one on the wire: an extended command needs 31 here and its number in the data.
        CDataExchangeStatus status;
        return bench.m_device.DataExchange(commandByte, status, _bstr_t(requestHex.c_str())).wstr();
    }
    void ExpectValues(const std::vector<std::pair<int, const wchar_t*>>& values)
    {
        for (const auto& [id, text] : values) {
            // The comparison is made on the engineering text, so the number of decimals counts:
            // 2.50 and 2.5 are different results.
            EXPECT_EQ(bench.Value(id), std::wstring(text)) << "parameter " << id;
        }
    }

    CommandTableBench bench;
};

} // namespace

TEST_F(CommandExchange, IdentityOfCommandZeroPacksHardwareRevisionAndSignalingInOneByte)
{
    // The eighth byte, 0x08, holds two values: 0x08 & 0xF8 shifted down by three gives 1 for
    // parameter 496, and 0x08 & 0x07 gives 0 for 472. Bytes 2 and 3, 6BE9, are 27625, and 0A1B2C
    // is 662316.
    EXPECT_EQ(RawReply(0, L""), L"FE6BE90507020308000A1B2C0503000700006B006B01");
    const CDataExchangeStatus status = Execute(0, 0);
    EXPECT_EQ(status.m_code, 0);
    EXPECT_EQ(bench.LastCommand(), 0);
    EXPECT_EQ(bench.LastRequest(), L"");
    ExpectValues({{470, L"27625"},
                  {492, L"5"},
                  {493, L"7"},
                  {494, L"2"},
                  {495, L"3"},
                  {496, L"1"},
                  {472, L"0"},
                  {497, L"662316"},
                  {498, L"5"},
                  {500, L"7"},
                  {468, L"107"},
                  {469, L"107"},
                  {476, L"1"}});
}

TEST_F(CommandExchange, DeviceVariablesWithStatusSplitTheirStatusBytes)
{
    // Pressure: data quality 2, limit status 1, family status 10.
    bench.m_image.SetField("dv1.status", {0x9A});
    // The reply has the leading status byte, five groups of eight bytes and a four-byte time
    // stamp. In the first group 0x9A is 10 01 1010 in binary, which the masks 0xC0, 0x30 and 0x0F
    // split into 2, 1 and 10.
    EXPECT_EQ(RawReply(9, L"01020300F5"), L"00"
                                          L"01410740200000"
                                          L"9A"
                                          L"02452D3FA00000C0"
                                          L"03422B40400000C0"
                                          L"00402041AC0000C0"
                                          L"F5000041400000"
                                          L"00"
                                          L"00FA0000");
    // Transaction 1 asks for the variables in the order 1, 2, 3, 0 and 245, hence F5 at the end of
    // the request. The replies are assigned by position, so the fourth group goes to parameters
    // 106 to 112.
    Execute(9, 1);
    EXPECT_EQ(bench.LastRequest(), L"01020300F5");
    ExpectValues({{119, L"2.50"},
                  {120, L"7"},
                  {122, L"65"},
                  {123, L"2"},
                  {124, L"1"},
                  {125, L"10"},
                  {140, L"1.25"},
                  {141, L"45"},
                  {161, L"3.00"},
                  {106, L"21.5"},
                  {107, L"32"},
                  {112, L"0"},
                  {110, L"3"},
                  {531, L"12.000"}});
}

TEST_F(CommandExchange, ExtendedCommandCarriesItsNumberAheadOfTheData)
{
    // Classes of the status map: entry 0 = 1, entry 1 = 2 (byte 0), entries 46 and 47 = 7 and 5.
    std::vector<BYTE> map(44, 0x33);
    // The lower entry of a pair sits in the low half of its byte: 0x21 gives 1 for parameter 5 and
    // 2 for parameter 6.
    map[0] = 0x21;
    // Byte 23 is the last one that transaction 0 reads, since 48 entries fill 24 bytes. The other
    // 20 bytes of the map belong to transaction 1.
    map[23] = 0x57;
    bench.m_image.SetField("statusmap", map);
    EXPECT_EQ(RawReply(31, L"020B0030"), L"020B0030"
                                         L"21"
                                         L"33333333333333333333333333333333333333333333"
                                         L"57");
    Execute(523, 0);
    // The record keeps both numbers: 31 is the byte that went out, 523 is taken from the data,
    // where 020B is 2 * 256 + 11.
    EXPECT_EQ(bench.m_device.Requests().back().commandByte, 31);
    EXPECT_EQ(bench.LastCommand(), 523);
    EXPECT_EQ(bench.LastRequest(), L"020B0030");
    ExpectValues({{5, L"1"}, {6, L"2"}, {7, L"3"}, {51, L"7"}, {52, L"5"}});

    Execute(523, 1);
    // Transaction 1 goes on where the first one stopped: 0x30 is start entry 48 and 0x28 is a
    // count of 40.
    EXPECT_EQ(bench.LastRequest(), L"020B3028");
}

TEST_F(CommandExchange, WriteThroughIndexPresetSendsTheUnitOfTheSelectedVariable)
{
    CPrimitiveParameter* units = bench.Parameter(120);
    _bstr_t reason;
    ASSERT_TRUE(units->SetFromEngineeringValue(_bstr_t(L"12"), reason)) << reason.utf8();
    // The write has to find command 53 by the parameter and set 538 to 1 before the request is
    // built. The request is then 01 for the variable and 0C for unit 12; without the preset it
    // would address whatever variable 538 held.
    bench.m_service->WriteParameter(120, false);
    EXPECT_EQ(bench.LastCommand(), 53);
    EXPECT_EQ(bench.LastRequest(), L"010C");
    EXPECT_EQ(bench.m_image.Field("dv1.unit"), FromHex(L"0C"));
    EXPECT_EQ(bench.Value(538), L"1");

    // The device reports the new unit.
    Execute(1, 0);
    ExpectValues({{602, L"12"}, {601, L"2.50"}});
}

TEST_F(CommandExchange, BitGroupsOfTheLocalDisplayShareOneByte)
{
    bench.m_image.SetField("drag_bits", {0xAD}); // reserved 43, maximum off, minimum on
    EXPECT_EQ(RawReply(190, L""), L"018001F60001AD484C0000000000000000");
    // This read must come before the write below, because command 193 also sends 378 and 381, and
    // their values have to be those of the device.
    Execute(190, 0);
    ExpectValues(
        {{373, L"1"}, {374, L"128"}, {375, L"1"}, {376, L"246"}, {378, L"1"}, {381, L"43"}, {380, L"0"}, {379, L"1"}});

    _bstr_t reason;
    ASSERT_TRUE(bench.Parameter(380)->SetFromEngineeringValue(_bstr_t(L"1"), reason));
    ASSERT_TRUE(bench.Parameter(379)->SetFromEngineeringValue(_bstr_t(L"0"), reason));
    // One write carries both changed bits, as 380 and 379 belong to the same transaction.
    bench.m_service->WriteParameter(380, false);
    EXPECT_EQ(bench.LastCommand(), 193);
    // Trend indicator 1, then 43 << 2 | 1 << 1 | 0.
    EXPECT_EQ(bench.LastRequest(), L"01AE");
    EXPECT_EQ(bench.m_image.Field("drag_bits"), FromHex(L"AE"));
}

TEST_F(CommandExchange, TablePointIsWrittenAloneAndReadInItsBlockOfEight)
{
    _bstr_t reason;
    ASSERT_TRUE(bench.Parameter(90003)->SetFromEngineeringValue(_bstr_t(L"2.5"), reason));
    ASSERT_TRUE(bench.Parameter(90035)->SetFromEngineeringValue(_bstr_t(L"7.5"), reason));
    // The points are read-only for the user; the table download sends command 184 itself, with
    // the device's table open for writing.
    bench.m_image.SetField("lin_write_mode", {2});
    Execute(184, 3);
    EXPECT_EQ(bench.LastCommand(), 184);
    EXPECT_EQ(bench.LastRequest(), L"03014020000040F00000");

    // The local value is overwritten so that the 2.500 expected below can only have come from the
    // device.
    ASSERT_TRUE(bench.Parameter(90003)->SetFromEngineeringValue(_bstr_t(L"0"), reason));
    Execute(183, 0);
    EXPECT_EQ(bench.LastRequest(), L"0008");
    ExpectValues({{90001, L"100.000"}, {90033, L"100.000"}, {90003, L"2.500"}, {90035, L"7.500"}});
}

TEST_F(CommandExchange, TagDescriptorAndDateAreReadAndWrittenBack)
{
    // Command 18 writes tag, descriptor and date together. Reading them first fills the two fields
    // that the test leaves alone; the date 1A0C7E is day 26, month 12 and year 1900 + 126.
    Execute(13, 0);
    EXPECT_EQ(bench.Value(-254), L"PT-4711");
    EXPECT_EQ(bench.Value(512), L"2026-12-26");

    _bstr_t reason;
    ASSERT_TRUE(bench.Parameter(-254)->SetFromEngineeringValue(_bstr_t(L"TANK-3"), reason));
    bench.m_service->WriteParameter(-254, false);
    EXPECT_EQ(bench.LastCommand(), 18);
    // "TANK-3  " packed, then the descriptor and the date as read.
    EXPECT_EQ(bench.LastRequest(), L"50138BB73820"
                                   L"50138B83380C15614C820820"
                                   L"1A0C7E");
}

TEST_F(CommandExchange, ReplyOfTheWrongLengthChangesNothing)
{
    // The next reply to command 156 is one byte short of the 25 in the table. The change applies
    // once, so the second Execute below gets the full reply.
    bench.m_device.ChangeReplyLength(-1, 1, 156);
    EXPECT_THROW(Execute(156, 0), CBaseException);
    bench.m_container.m_messages.clear();
    bench.m_frame.m_errors.clear();
    // The short reply is rejected as a whole: even a parameter whose bytes did arrive stays empty.
    EXPECT_EQ(bench.Value(417), L"");
    Execute(156, 0);
    EXPECT_EQ(bench.Value(417), L"PT001234567");
    EXPECT_EQ(bench.Value(415), L"515");
    EXPECT_EQ(bench.Value(418), L"2026-03-15");
}

TEST_F(CommandExchange, AdditionalStatusIsTakenAsFarAsTheDevicesReplyReaches)
{
    for (int i = 0; i < 6; ++i) {
        bench.m_image.SetField("device_specific_status_" + std::to_string(i), {static_cast<BYTE>(0x11 * (i + 1))});
    }
    bench.m_image.SetField("standardized_status_0", {0x07});
    bench.m_image.SetField("standardized_status_1", {0x08});
    struct Case {
        int delta; // reply bytes beyond the table's ten (a real device answered nine)
        BYTE standardized1;
    } cases[] = {{-1, 0x5A}, {0, 0x08}, {3, 0x08}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // A marker that the device never sends in this test. If the last byte is missing from the
        // reply, 481 must still hold 0x5A; with ten bytes or more it becomes 0x08.
        bench.Parameter(481)->GetValueWrapper()->SetUInt8(0x5A);
        bench.m_device.ClearRequests();
        bench.m_device.ChangeReplyLength(c.delta, 1, 48);
        // Every reply asks for the additional status until command 48 has been read.
        bench.m_device.SetMoreStatusAvailable(true);
        // Command 1 is only the trigger: its reply announces more status, and the service then
        // reads command 48 by itself.
        Execute(1, 0);
        EXPECT_EQ(bench.m_device.Commands(), (std::vector<int>{1, 48}));
        EXPECT_EQ(bench.Parameter(514)->GetValueWrapper()->GetUInt8(), 0x11);
        EXPECT_EQ(bench.Parameter(519)->GetValueWrapper()->GetUInt8(), 0x66);
        EXPECT_EQ(bench.Parameter(480)->GetValueWrapper()->GetUInt8(), 0x07);
        EXPECT_EQ(bench.Parameter(481)->GetValueWrapper()->GetUInt8(), c.standardized1);
        // Only commands with a fixed reply are held to their length.
        EXPECT_EQ(bench.m_logger.Count(L"Retrieved data length does not equal the expected data length:"), 0);
    }
}

TEST_F(CommandExchange, ARefusedLongTagIsReportedBeforeTheAdditionalStatusIsRead)
{
    bench.m_device.SetAnswer(22, 0,
                             simhart::SimAnswer::Hex(L"", 6, simhart::CSimulatedHartDevice::kMoreStatusAvailable));
    // Makes the read of command 48 that follows the refusal fail as well, so the test can tell
    // whether the first error survives the second.
    bench.m_device.AnswerForOtherCommand(1, 48);
    // The returned status is still that of command 22, although command 48 was exchanged after it.
    const CDataExchangeStatus status = Execute(22, 0);
    EXPECT_EQ(status.m_code, 6);
    EXPECT_EQ(bench.m_device.Commands(), (std::vector<int>{22, 48}));
    const auto reports = bench.m_ui.Texts(551);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(L"commandNumber=\"22\""), std::wstring::npos);
    EXPECT_NE(reports[0].find(L"responseCode=\"6\""), std::wstring::npos);
    EXPECT_NE(reports[0].find(L"responseCodeType=\"6\""), std::wstring::npos);
    EXPECT_EQ(bench.m_container.m_messages.size(), 1u) << "code 6 is an error the user is shown";
    EXPECT_EQ(bench.m_frame.m_errors.size(), 1u) << "the failed read of command 48 is told as well";
    // Both errors were expected and have been counted, so they are removed before TearDown
    // requires empty lists.
    bench.m_container.m_messages.clear();
    bench.m_frame.m_errors.clear();
}
