/*
 * Decides from the reply to command 0 whether the connected device is the expected one, and checks
 * the reason given when it is not. Each device test sets up a simulated device, runs
 * IsExpectedDeviceTypeConnected and then looks at the error message, the log or the state of the
 * device. A table of replies covers matches, mismatches and short data; single tests cover a
 * failed exchange, reconnecting, the reset of the message and its formatting. The last test passes
 * malformed replies straight to the parsing step, where they surface as exceptions.
 */
#include "DeviceModel/services/HARTIdentificationService.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"

#include <gtest/gtest.h>

namespace {

using services_test::ServicesTestBench;

class HARTIdentificationServiceTest : public ::testing::Test {
protected:
    // Separates the two kinds of negative result: a device that answers with another identity
    // leaves no error record, while a reply that cannot be evaluated leaves one.
    int ErrorRecords() const
    {
        int count = 0;
        for (const auto& record : m_bench.m_logger.Records()) {
            count += record.level == LOG_LEVEL_ERROR ? 1 : 0;
        }
        return count;
    }

    ServicesTestBench m_bench;
    // Refers to a member of the bench, so the bench has to be declared first.
    CHARTIdentificationService& m_service = m_bench.m_identification;
};

struct IdentityReply {
    // Becomes the test name, so it must be unique in the table and may hold only letters, digits
    // and underscores.
    const char* what;
    const wchar_t* reply;
    bool identified;
    const wchar_t* message;
    int errorRecords;
};

class IdentityReplyTest : public HARTIdentificationServiceTest, public ::testing::WithParamInterface<IdentityReply> {};

TEST_P(IdentityReplyTest, GivesTheResultAndTheTranslatedReason)
{
    m_bench.m_device.SetAnswer(0, 0, simhart::SimAnswer::Hex(GetParam().reply));
    EXPECT_EQ(m_service.IsExpectedDeviceTypeConnected(), GetParam().identified);
    if (!GetParam().identified) {
        EXPECT_EQ(m_service.GetErrorMessage().wstr(), GetParam().message);
    }
    EXPECT_EQ(ErrorRecords(), GetParam().errorRecords);
    // Holds for each row, also for mismatches and short replies: the device is taken exactly once
    // and given back.
    EXPECT_FALSE(m_bench.m_device.IsOwned());
    EXPECT_EQ(m_bench.m_device.OwnershipObtained(), 1u);
}

// Counting bytes from 0, FE375C050503 gives 0x37 = 55, 0x5C = 92 and, from byte 5, 3. In the
// longer form bytes 1 and 2 are read together, 0x375C = 14172, and bytes 17 and 18 give 0x0037 =
// 55. The row hart7_short has 07 in byte 4 but ends before byte 17, so it is compared in the short
// form as 38/1/3. Five bytes lack the revision and count as a connection failure, while an empty
// reply keeps the initial text and logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentityReplyTest,
    ::testing::Values(IdentityReply{"matching", L"FE375C050503", true, L"", 0},
                      IdentityReply{"matching_other_bytes_ignored", L"00375CFFFF03AABB", true, L"", 0},
                      IdentityReply{"wrong_manufacturer", L"FE385C050503", false, L"Expected 55/92/3, found 56/92/3.",
                                    0},
                      IdentityReply{"wrong_device_type", L"FE3701050503", false, L"Expected 55/92/3, found 55/1/3.", 0},
                      IdentityReply{"wrong_revision", L"FE375C0505FF", false, L"Expected 55/92/3, found 55/92/255.", 0},
                      IdentityReply{"five_bytes", L"FE375C0505", false, L"Cannot connect to the device.", 1},
                      // From HART 7 on bytes 1 and 2 are the expanded device type; the manufacturer
                      // follows in bytes 17 and 18.
                      IdentityReply{"hart7_matching", L"FE375C050703020308000A1B2C050300070037003701", true, L"", 0},
                      IdentityReply{"hart7_other_manufacturer", L"FEE512050703020308000A1B2C050300076042003701", false,
                                    L"Expected 55/14172/3, found 24642/58642/3.", 0},
                      IdentityReply{"hart7_other_revision", L"FE375C050704020308000A1B2C050300070037003701", false,
                                    L"Expected 55/14172/3, found 55/14172/4.", 0},
                      IdentityReply{"hart7_short", L"FE2601050703", false, L"Expected 55/92/3, found 38/1/3.", 0},
                      IdentityReply{"empty", L"", false, L"Device not identified.", 0}),
    [](const ::testing::TestParamInfo<IdentityReply>& info) { return std::string(info.param.what); });

TEST_F(HARTIdentificationServiceTest, AFailedExchangeEndsWithTheConnectionTextAndReleasesTheDevice)
{
    // The reply belongs to another command, so the exchange itself fails and no identity is
    // compared.
    m_bench.m_device.AnswerForOtherCommand(1, 0);
    EXPECT_FALSE(m_service.IsExpectedDeviceTypeConnected());
    EXPECT_EQ(m_service.GetErrorMessage().wstr(), L"Cannot connect to the device.");
    EXPECT_EQ(ErrorRecords(), 1);
    EXPECT_FALSE(m_bench.m_device.IsOwned());
}

TEST_F(HARTIdentificationServiceTest, ReconnectsOnceAndStillChecksTheReplyWhenTheDeviceStaysDisconnected)
{
    m_bench.m_device.SetConnected(false);
    // The connection state does not decide the result: after one attempt to reconnect the command
    // is sent anyway, and its reply matches.
    EXPECT_TRUE(m_service.IsExpectedDeviceTypeConnected());
    EXPECT_EQ(m_bench.m_device.ReconnectCount(), 1u);
}

TEST_F(HARTIdentificationServiceTest, EachCheckStartsAgainFromTheIdentificationText)
{
    EXPECT_EQ(m_service.GetErrorMessage().wstr(), L"Device not identified.");
    m_bench.m_device.SetAnswer(0, 0, simhart::SimAnswer::Hex(L"FE385C050503"));
    EXPECT_FALSE(m_service.IsExpectedDeviceTypeConnected());
    // An empty reply sets no message of its own. Without the reset at the start of a check, the
    // mismatch text of the previous one would still be shown here.
    m_bench.m_device.SetAnswer(0, 0, simhart::SimAnswer::Hex(L""));
    EXPECT_FALSE(m_service.IsExpectedDeviceTypeConnected());
    EXPECT_EQ(m_service.GetErrorMessage().wstr(), L"Device not identified.");
}

TEST_F(HARTIdentificationServiceTest, ATranslatedMismatchTextIsNeverUsedAsAFormat)
{
    // Used as a printf format, this text would write through %n and read more arguments than the
    // six numbers of a mismatch. The numbers have to be inserted another way, and the found
    // manufacturer 56 must still appear.
    GetLanguageSupport().AddText(L"ERROR_MISMATCH_COMMAND_0", L"%n%s %u %u %u %u %u %u %s");
    m_bench.m_device.SetAnswer(0, 0, simhart::SimAnswer::Hex(L"FE385C050503"));
    EXPECT_FALSE(m_service.IsExpectedDeviceTypeConnected());
    const std::wstring message = m_service.GetErrorMessage().wstr();
    GetLanguageSupport().AddText(L"ERROR_MISMATCH_COMMAND_0", L"Expected %u/%u/%u, found %u/%u/%u.");
    EXPECT_NE(message.find(L"56"), std::wstring::npos) << message;
}

TEST_F(HARTIdentificationServiceTest, MalformedRepliesRaiseTheConversionError)
{
    // The first reply has 11 digits and so half a byte at its end, the second has no hexadecimal
    // digits in byte 5, and the third is well formed but stops after three bytes. The full check
    // instead turns a short reply into false with the connection text.
    EXPECT_THROW(m_service.CheckCommand0Response(L"FE375C05050"), std::exception);
    EXPECT_THROW(m_service.CheckCommand0Response(L"FE375C0505ZZ"), std::exception);
    EXPECT_THROW(m_service.CheckCommand0Response(L"FE375C"), std::invalid_argument);
}

} // namespace
