/*
 * Checks how the command assembler turns parameter values into request text and reply text back
 * into values: bit groups, constants, byte order, short or malformed replies, notifications and
 * masked traces. Some tests use commands that the bench already defines, others build their own
 * with Command. Values are set and read through the bench by parameter id. The fixture is created
 * anew for every test, so commands and values do not carry over.
 */
#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "dtmframework/foundation/LogSecret.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hart_test;

namespace {

class CommandAssemblerTest : public ::testing::Test {
protected:
    void SetFloat(int id, float value) { m_bench.Value(id)->SetFloat(value); }
    // Writes with the setter that matches the stored size and cuts the value to that size.
    // Three-byte values such as kTriple take the default branch.
    void SetUInt(int id, DWORD value)
    {
        CValueWrapper* wrapper = m_bench.Value(id);
        switch (wrapper->GetSize()) {
        case 1:
            wrapper->SetUInt8(static_cast<BYTE>(value));
            break;
        case 2:
            wrapper->SetUInt16(static_cast<WORD>(value));
            break;
        default:
            wrapper->SetUInt32(value);
            break;
        }
    }
    DWORD UInt(int id)
    {
        CValueWrapper* wrapper = m_bench.Value(id);
        switch (wrapper->GetSize()) {
        case 1:
            return wrapper->GetUInt8();
        case 2:
            return wrapper->GetUInt16();
        default: {
            // Starts at zero because a three-byte value fills just the three low bytes of the
            // DWORD. The copy relies on a little-endian host and on values of at most four bytes.
            DWORD value = 0;
            std::memcpy(&value, wrapper->GetData(), wrapper->GetSize());
            return value;
        }
        }
    }
    // Builds a command with transaction 0 from pairs of id and mask. A negative id marks a
    // constant whose byte stands in the mask, so {-1, 0x77} is the byte 77. Mask 0 means the whole
    // value.
    CHARTCommand* Command(int number, std::initializer_list<std::pair<int, DWORD>> request,
                          std::initializer_list<std::pair<int, DWORD>> reply)
    {
        CHARTCommand* command = m_bench.NewCommand(number);
        for (const auto& [id, mask] : request) {
            if (id < 0) {
                command->AddRequestConstant(static_cast<BYTE>(mask), 0);
            } else {
                command->AddRequestItem(id, 0, mask, -1, 0);
            }
        }
        for (const auto& [id, mask] : reply) {
            if (id < 0) {
                command->AddReplyConstant(static_cast<BYTE>(mask), 0);
            } else {
                command->AddReplyItem(id, 0, mask, -1, 0);
            }
        }
        m_bench.Add(command);
        return command;
    }

    HARTTestBench m_bench;
};

// The vectors below are written by hand from the HART wire format, not produced by the assembler.
TEST_F(CommandAssemblerTest, GoldenRequestVectors)
{
    SetUInt(kBitsA, 2);  // 10...... under 0xC0
    SetUInt(kBitsB, 1);  // ..01.... under 0x30
    SetUInt(kBitsC, 5);  // ....0101 under 0x0F  -> 0x95
    SetUInt(kWord, 258); // 0x0102, most significant byte first
    SetUInt(kTriple, 0x030405);
    SetFloat(kDamping, 0.5f); // IEEE 754: 3F000000
    SetUInt(kUnitIndex, 2);
    SetUInt(kIndexedUnit, 7);
    SetUInt(kExtIn, 0x11);
    SetUInt(kPin, 0x1234);

    // The reply to command 35 splits into 95 for the three bit fields, A5, which none of the
    // values above supplies, 0102 for kWord and 030405 for kTriple.
    struct Case {
        int command;
        const wchar_t* request;
    } cases[] = {
        {35, L"95A50102030405"},
        {34, L"3F000000"},
        {53, L"0207"},
        {1280, L"11"},
        {140, L"1234"},
        {1, L""},  // no request items
        {99, L""}, // unknown command
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_bench.Assembler().AssembleRequest(c.command, 0), _bstr_t(c.request)) << c.command;
    }
}

TEST_F(CommandAssemblerTest, GoldenReplyVectorIsTakenApart)
{
    CCommandIdentifier identifier(2, 0);
    // Seven bytes are one for the bit group, one for 5A, two for kWord and three for kTriple. E7
    // is 11 10 0111 in binary, which gives the 3, 2 and 7 expected below.
    EXPECT_EQ(m_bench.Assembler().GetExpectedReplyLength(identifier), 7u);
    m_bench.Assembler().DisassembleReply(identifier, _bstr_t(L"E75ABEEF010203"));
    EXPECT_EQ(UInt(kBitsA), 3u);
    EXPECT_EQ(UInt(kBitsB), 2u);
    EXPECT_EQ(UInt(kBitsC), 7u);
    EXPECT_EQ(UInt(kWord), 0xBEEFu);
    EXPECT_EQ(UInt(kTriple), 0x010203u);
}

TEST_F(CommandAssemblerTest, ByteOrderFlagDecidesTheWireOrder)
{
    // A 1-byte value holding 5 and a 2-byte value holding 258 give 05 01 02.
    Command(150, {{kBitsA, 0}, {kWord, 0}}, {});
    SetUInt(kBitsA, 5);
    SetUInt(kWord, 258);
    // Mask 0 makes kBitsA a full byte here, where command 35 packs it into two bits.
    EXPECT_EQ(m_bench.Assembler().AssembleRequest(150, 0), _bstr_t(L"050102"));
}

TEST_F(CommandAssemblerTest, BitGroupsOpenWhenMasksOverlapOrTheGroupIsTooShort)
{
    struct Case {
        int command;
        std::initializer_list<std::pair<int, DWORD>> items;
        const wchar_t* request;
    } cases[] = {
        // A fourth item with mask 0x0F after 0xC0, 0x30 and 0x0F opens a second byte.
        {151, {{kBitsA, 0xC0}, {kBitsB, 0x30}, {kBitsC, 0x0F}, {kUnit, 0x0F}}, L"9506"},
        // Mask 0x0700 (two bytes) after a one-byte group opens a new two-byte group; the value 5
        // lies in its first byte.
        {152, {{kBitsB, 0x01}, {kBitsC, 0x0700}}, L"010500"},
        // A constant inside a group closes the group first, so that the bytes keep their order.
        {153, {{kBitsA, 0xC0}, {-1, 0x77}, {kBitsB, 0x30}}, L"807710"},
    };
    // In the first row 2 << 6, 1 << 4 and 5 combine to 95, and the 6 follows as 06. In the second,
    // 5 under 0x0700 is 0x0500, sent as 05 00 after the 01. In the third, 80 and 10 stay separate
    // bytes around the 77, although their masks would fit one group.
    SetUInt(kBitsA, 2);
    SetUInt(kBitsB, 1);
    SetUInt(kBitsC, 5);
    SetUInt(kUnit, 6);
    for (const Case& c : cases) {
        Command(c.command, c.items, {});
        EXPECT_EQ(m_bench.Assembler().AssembleRequest(c.command, 0), _bstr_t(c.request)) << c.command;
    }
}

TEST_F(CommandAssemblerTest, ExpectedLengthCountsGroupsAndConstants)
{
    struct Case {
        int command;
        std::initializer_list<std::pair<int, DWORD>> items;
        DWORD expected;
    } cases[] = {
        {160, {{kBitsA, 0xF0}, {kBitsB, 0x0F}, {-1, 0x00}}, 2},
        {161, {{kWord, 0}, {kTriple, 0}}, 5},
        {162, {{kBitsA, 0x0100}, {kBitsB, 0x01}, {kUnit, 0}}, 3},
        {163, {{-1, 0x01}, {-1, 0x02}}, 2},
    };
    // Command 162 shows that group size depends on order. Mask 0x0100 opens a two-byte group, 0x01
    // still fits into it, and kUnit adds the third byte. With the narrow mask first, as in command
    // 152 above, the wider one needs a new group.
    for (const Case& c : cases) {
        Command(c.command, {}, c.items);
        EXPECT_EQ(m_bench.Assembler().GetExpectedReplyLength(CCommandIdentifier(c.command, 0)), c.expected)
            << c.command;
    }
}

TEST_F(CommandAssemblerTest, ConstantAfterAGroupIsReadAfterTheGroupWhateverItsValue)
{
    Command(170, {}, {{kBitsA, 0xF0}, {kBitsB, 0x0F}, {-1, 0x5A}, {kUnit, 0}});
    // 3C splits into 3 and 12, 5A is skipped as the constant, and 07 lands in kUnit. If the
    // constant were not consumed, kUnit would receive 5A.
    m_bench.Assembler().DisassembleReply(CCommandIdentifier(170, 0), _bstr_t(L"3C5A07"));
    EXPECT_EQ(UInt(kBitsA), 3u);
    EXPECT_EQ(UInt(kBitsB), 12u);
    EXPECT_EQ(UInt(kUnit), 7u);

    // Devices fill constant bytes with values of their own: another value is consumed the same way.
    m_bench.Assembler().DisassembleReply(CCommandIdentifier(170, 0), _bstr_t(L"95FF08"));
    EXPECT_EQ(UInt(kBitsA), 9u);
    EXPECT_EQ(UInt(kBitsB), 5u);
    EXPECT_EQ(UInt(kUnit), 8u);
}

// Every row begins with kUnit, whose byte is present in the reply. An assembler that wrote while
// reading would have stored 3 before it noticed the shortage, so the surviving 77 shows that the
// length is settled before the first write.
TEST_F(CommandAssemblerTest, ShortRepliesAreRefusedWithoutWritingAnything)
{
    struct Case {
        int command;
        std::initializer_list<std::pair<int, DWORD>> items;
        const wchar_t* reply;
    } cases[] = {
        {180, {{kUnit, 0}, {kWord, 0}}, L"0301"},       // the trailing 2-byte value is one byte short
        {181, {{kUnit, 0}, {kBitsA, 0xF000}}, L"0310"}, // the two-byte group is one byte short
        {182, {{kUnit, 0}, {-1, 0x01}}, L"03"},         // the constant is missing
    };
    for (const Case& c : cases) {
        Command(c.command, {}, c.items);
        SetUInt(kUnit, 77);
        bool refused = false;
        try {
            m_bench.Assembler().DisassembleReply(CCommandIdentifier(c.command, 0), _bstr_t(c.reply));
        } catch (const CBaseException& error) {
            refused = true;
            EXPECT_EQ(error.GetErrorCode(), 555) << c.command;
        } catch (const std::exception&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << c.command;
        EXPECT_EQ(UInt(kUnit), 77u) << c.command;
    }
}

TEST_F(CommandAssemblerTest, AvailableRepliesAreTakenApartUpToTheFirstItemTheyDoNotHoldWhole)
{
    // A unit, a one-byte group of two fields, a constant, a 16-bit value and a two-byte group.
    Command(185, {}, {{kUnit, 0}, {kBitsA, 0xF0}, {kBitsB, 0x0F}, {-1, 0x00}, {kWord, 0}, {kBitsC, 0xF000}});
    struct Case {
        const wchar_t* reply;
        DWORD unit, bitsA, bitsB, word, bitsC;
    } cases[] = {
        {L"", 77, 1, 2, 0x3333, 4},
        {L"07", 7, 1, 2, 0x3333, 4},
        {L"0734", 7, 3, 4, 0x3333, 4},
        {L"07345A", 7, 3, 4, 0x3333, 4},   // the constant is consumed
        {L"07345A01", 7, 3, 4, 0x3333, 4}, // half a 16-bit value is not taken
        {L"07345A0102", 7, 3, 4, 0x0102, 4},
        {L"07345A0102C0", 7, 3, 4, 0x0102, 4}, // nor half a two-byte group
        {L"07345A0102C000", 7, 3, 4, 0x0102, 12},
        {L"07345A0102C000EEEE", 7, 3, 4, 0x0102, 12}, // bytes beyond the items are left over
    };
    for (const Case& c : cases) {
        // The start values are restored for every row. Left over from the row before, a value
        // would look as if the current reply had supplied it.
        SetUInt(kUnit, 77);
        SetUInt(kBitsA, 1);
        SetUInt(kBitsB, 2);
        SetUInt(kWord, 0x3333);
        SetUInt(kBitsC, 4);
        m_bench.Assembler().DisassembleAvailableReply(CCommandIdentifier(185, 0), _bstr_t(c.reply));
        const std::string reply = _bstr_t(c.reply).utf8();
        EXPECT_EQ(UInt(kUnit), c.unit) << reply;
        EXPECT_EQ(UInt(kBitsA), c.bitsA) << reply;
        EXPECT_EQ(UInt(kBitsB), c.bitsB) << reply;
        EXPECT_EQ(UInt(kWord), c.word) << reply;
        EXPECT_EQ(UInt(kBitsC), c.bitsC) << reply;
    }
    // Being lenient about length does not extend to the text: the G is refused even though the
    // leading 07 would be enough for kUnit.
    EXPECT_ANY_THROW(m_bench.Assembler().DisassembleAvailableReply(CCommandIdentifier(185, 0), _bstr_t(L"07G0")));
}

TEST_F(CommandAssemblerTest, NotEnoughBytesNamesTheFault)
{
    Command(183, {}, {{kWord, 0}});
    try {
        // One byte is offered for a two-byte value. FAIL leaves the test at once if no exception
        // arrives.
        m_bench.Assembler().DisassembleReply(CCommandIdentifier(183, 0), _bstr_t(L"01"));
        FAIL() << "no exception";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 555);
        EXPECT_EQ(error.GetMessage(), _bstr_t(L"Not enough bytes received from device!"));
    }
}

TEST_F(CommandAssemblerTest, AMissingRequestParameterIsRefused)
{
    // No parameter has the id 999. Adding the command still works, and the refusal comes when the
    // request is assembled.
    Command(184, {{999, 0}}, {});
    EXPECT_THROW(m_bench.Assembler().AssembleRequest(184, 0), CBaseException);
}

TEST_F(CommandAssemblerTest, MalformedReplyTextIsRefused)
{
    // The first text has the right length for command 15 but holds a digit that is not
    // hexadecimal. The second has an odd number of digits and ends in half a byte.
    EXPECT_ANY_THROW(m_bench.Assembler().DisassembleReply(CCommandIdentifier(15, 0), _bstr_t(L"01G0")));
    EXPECT_ANY_THROW(m_bench.Assembler().DisassembleReply(CCommandIdentifier(15, 0), _bstr_t(L"019")));
}

TEST_F(CommandAssemblerTest, MarkCommandFailedInvalidatesAndNotifies)
{
    // Drops the notifications recorded so far, so that the exact list at the end holds just those
    // of MarkCommandFailed.
    m_bench.m_ui.Clear();
    m_bench.Assembler().MarkCommandFailed(CCommandIdentifier(2, 0));
    for (int id : {kBitsA, kBitsB, kBitsC, kWord, kTriple}) {
        EXPECT_FALSE(m_bench.Parameter(id)->IsValueUpToDate()) << id;
    }
    // kPV is not among the reply items of command 2, so the failure must leave it valid.
    EXPECT_TRUE(m_bench.Parameter(kPV)->IsValueUpToDate());
    const auto texts = m_bench.m_ui.Texts(100);
    // Comparing the whole list also catches duplicates, extra parameters and a changed order.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"30", L"31", L"32", L"33", L"34"}));
}

TEST_F(CommandAssemblerTest, ValuesTakenApartReachTheUserInterfaces)
{
    m_bench.m_ui.Clear();
    m_bench.Assembler().DisassembleReply(CCommandIdentifier(15, 0), _bstr_t(L"0190"));
    // The reply 0190 is 0x0190, which is 400.
    EXPECT_EQ(UInt(kUpperRange), 400u);
    EXPECT_EQ(m_bench.m_ui.Texts(100), (std::vector<std::wstring>{L"23"}));
}

TEST_F(CommandAssemblerTest, TracesMaskSecretValues)
{
    SetUInt(kPin, 0x1234);
    // Cleared after the value is set, so that the traces examined come from assembling the
    // request.
    m_bench.m_logger.Clear();
    m_bench.Assembler().AssembleRequest(140, 0);
    const auto details = m_bench.m_logger.Details(L"Parameter namePin");
    // ASSERT rather than EXPECT, because the next line reads details[0] and must not run on an
    // empty list.
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], kSecretMaskText);
    // 4660 is 0x1234 in decimal. The search covers the whole log, so the value may not slip out
    // under another entry either.
    EXPECT_FALSE(m_bench.m_logger.AnyContains(L"4660"));
}

} // namespace
