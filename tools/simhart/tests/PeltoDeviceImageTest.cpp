// The transmitter's image behind the simulated device: reads from its fields, writes that echo and
// stay, actions, and requests that do not fit.
#include "tools/simhart/PeltoDeviceImage.h"

#include <gtest/gtest.h>

using namespace simhart;

namespace {

// The answer cut down to what the tests compare: the reply data as hexadecimal text and the code
// of the exchange. The device status is dropped, so a test that needs it has to call DataExchange
// itself.
struct Reply {
    std::wstring data;
    int code;
};

// Each test gets a fresh device and image, so fields, write modes and PINs changed by one test
// never reach the next. Within a test the state stays, and the order of the Send calls matters.
class PeltoImage : public testing::Test {
protected:
    // InstallOn runs in the constructor body because both members must exist by then.
    PeltoImage() { image.InstallOn(device); }

    // Takes the command byte and its request data as hexadecimal text and goes through the same
    // DataExchange a DTM would use. A refusal comes back as a non-zero code, whereas a fault that
    // DataExchange throws is not caught here and fails the test.
    Reply Send(BYTE command, const std::wstring& request)
    {
        CDataExchangeStatus status;
        const std::wstring data = device.DataExchange(command, status, _bstr_t(request.c_str())).wstr();
        return {data, status.m_code};
    }

    CSimulatedHartDevice device;
    CPeltoDeviceImage image;
};

} // namespace

TEST_F(PeltoImage, WriteEchoesTheDataAndALaterReadReturnsIt)
{
    const std::wstring finalAssembly = L"0A0B0C";
    // Pins the value before the write, so that the read after command 19 proves a change and not a
    // value that was there from the start.
    EXPECT_EQ(Send(16, L"").data, L"012345");
    Reply written = Send(19, finalAssembly);
    EXPECT_EQ(written.code, 0);
    EXPECT_EQ(written.data, finalAssembly);
    EXPECT_EQ(Send(16, L"").data, finalAssembly);
    // back() is the final read by command 16. Transaction 0 instead of -1 shows that the exchange
    // was answered and not treated as an unknown command.
    EXPECT_EQ(device.Requests().back().transaction, 0);

    // Extended: process unit tag through command 31, number echoed in front.
    const std::wstring tag = L"41424300000000000000000000000000000000000000000000000000000000000";
    // 64 characters are the 32 bytes that are sent. The numbers in front are 0x0209 = 521 for the
    // write and 0x0208 = 520 for the read.
    const std::wstring put = tag.substr(0, 64);
    EXPECT_EQ(Send(31, L"0209" + put).data, L"0209" + put);
    EXPECT_EQ(Send(31, L"0208").data, L"0208" + put);
}

TEST_F(PeltoImage, UnitOfTheAddressedVariableChanges)
{
    // The first byte selects the variable and the second is its new unit, so 02 0C must change dv2
    // only through its number. The read by command 33 then has to show unit 0C in front of the
    // value 3FA00000 (1.25).
    EXPECT_EQ(Send(53, L"020C").data, L"020C"); // level in unit 12
    EXPECT_EQ(image.Field("dv2.unit"), FromHex(L"0C"));
    EXPECT_EQ(Send(33, L"02").data, L"020C3FA00000");
    // A variable the device does not have.
    EXPECT_EQ(Send(53, L"070C").code, 2);
    EXPECT_EQ(Send(9, L"09").code, 2);
}

TEST_F(PeltoImage, ActionsAnswerSuccessWithoutData)
{
    // Success is code 0 with empty data for these four. An action sent through command 31 still
    // returns its two number bytes, 0x020D = 525.
    for (BYTE command : {36, 37, 42, 43}) {
        const Reply reply = Send(command, L"");
        EXPECT_EQ(reply.code, 0) << int(command);
        EXPECT_EQ(reply.data, L"") << int(command);
    }
    EXPECT_EQ(Send(31, L"020D").data, L"020D"); // 525
}

TEST_F(PeltoImage, RequestsThatDoNotFitAreRefused)
{
    struct Case {
        BYTE command;
        const wchar_t* request;
        int code;
    };
    // Code 5 stands for a request of the wrong length, code 2 for one of the right length that
    // selects something the device does not offer. The two rows with a tag differ only in the last
    // byte, so the comparison must cover the whole tag. In the row for 183, start 0x1C = 28 and
    // count 8 would reach point 35.
    const Case cases[] = {
        {19, L"0A0B", 5},         // final assembly number one byte short
        {0, L"00", 5},            // command 0 takes no data
        {11, L"414B74DF1C61", 2}, // another tag
        {11, L"414B74DF1C60", 0}, // this device's tag
        {183, L"1C08", 2},        // points 28 to 35
        {31, L"020B0131", 2},     // status map from an odd entry
        {31, L"020C000400", 5},   // status map write without its data
        {100, L"", 64},           // not implemented
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.command, c.request).code, c.code) << int(c.command) << " " << _bstr_t(c.request).utf8();
    }
}

TEST_F(PeltoImage, StatusMapAndTablePointsAreAddressedByStartAndCount)
{
    // After the number come start and count, then the data with two entries to a byte. Start 0x30
    // = 48 and count 2 need one byte (12), count 4 needs two (ABCD). The second write overlaps the
    // first, so the read of 0x020B = 523 must return ABCD and nothing of 12.
    EXPECT_EQ(Send(31, L"020C300212").data, L"020C300212"); // entries 48 and 49: one byte
    EXPECT_EQ(Send(31, L"020C3004ABCD").data, L"020C3004ABCD");
    EXPECT_EQ(Send(31, L"020B3004").data, L"020B3004ABCD");
    EXPECT_EQ(Send(181, L"02").code, 0); // the table is written in mode 2
    // Start 5, count 1, then x = 10.0 (41200000) and y = 20.0 (41A00000).
    EXPECT_EQ(Send(184, L"05014120000041A00000").data, L"05014120000041A00000");
    // Reads points 4 and 5 together: point 4 is still zero and point 5 holds the pair just
    // written, so an offset by one point would show here.
    EXPECT_EQ(Send(183, L"0402").data, L"0402"
                                       L"0000000000000000"
                                       L"4120000041A00000");
}

TEST_F(PeltoImage, TheWrittenTableBecomesActiveOnlyWhenWriteModeOneFollowsModeTwo)
{
    // The fields with a leading "a" belong to the active table, those without it to the shadow
    // table. Both start out equal for point 2, which is why the one old value serves to check
    // either of them.
    const std::vector<BYTE> oldPoint = image.Field("ax2");
    // Outside mode 2 the table is not written.
    EXPECT_EQ(Send(184, L"02014120000041A00000").code, 12);
    // The leading 03 is the number of points; it turns up in active_points_to_use once the table
    // is activated.
    EXPECT_EQ(Send(182, L"0354414E4B203320434F4E450000000000").code, 12);
    EXPECT_EQ(image.Field("x2"), oldPoint);

    // Mode 2 opens the shadow table; points and count are written there.
    EXPECT_EQ(Send(181, L"02").data, L"020101");
    EXPECT_EQ(Send(182, L"0354414E4B203320434F4E450000000000").code, 0);
    EXPECT_EQ(Send(184, L"02014120000041A00000").code, 0);
    // In mode 2 command 183 shows the new pair while ax2 keeps the old one, so reading back a
    // point does not prove that the device uses it.
    EXPECT_EQ(Send(183, L"0201").data, L"02014120000041A00000") << "the table being written is read back";
    EXPECT_EQ(image.Field("ax2"), oldPoint) << "not active yet";
    // Mode 1 makes it the table the device uses.
    EXPECT_EQ(Send(181, L"01").data, L"010100");
    EXPECT_EQ(image.Field("ax2"), FromHex(L"41200000"));
    EXPECT_EQ(image.Field("ay2"), FromHex(L"41A00000"));
    // The count moves together with the points. Activating one without the other would leave the
    // device with a table of the wrong length.
    EXPECT_EQ(image.Field("active_points_to_use"), FromHex(L"03"));

    // Mode 3 after mode 2 drops what was written meanwhile.
    EXPECT_EQ(Send(181, L"02").code, 0);
    // Writes -1.0 (BF800000) for both coordinates, a value unlike the active 10.0 and 20.0, so
    // that any trace of it after mode 3 would be noticed.
    EXPECT_EQ(Send(184, L"0201BF800000BF800000").code, 0);
    EXPECT_EQ(Send(181, L"03").data, L"030100");
    EXPECT_EQ(Send(183, L"0201").data, L"02014120000041A00000");
    EXPECT_EQ(image.Field("ax2"), FromHex(L"41200000"));
}

TEST_F(PeltoImage, AWriteProtectedDeviceRefusesEveryWriteButTheProtectionsOwnCommand)
{
    // Sets the field directly and not by command 161, so the test does not depend on the command
    // it uses later to lift the protection.
    image.SetField("write_protect", {1});
    // Two characters per byte: position 30 is byte 15 of the reply.
    EXPECT_EQ(Send(15, L"").data.substr(30, 2), L"01") << "command 15 reports the protection";
    const std::wstring descriptor = ToHex(image.Field("descriptor"));
    // The request of command 18 is 21 bytes: 6 for the tag, 12 for the descriptor (24 zero digits)
    // and 3 for the date. It has its full length so that code 7 comes from the protection and not
    // from a length check.
    for (const auto& [command, request] : std::vector<std::pair<BYTE, std::wstring>>{
             {18, L"414B74DF1C60" + std::wstring(24, L'0') + L"1A0C7E"}, {181, L"02"}, {19, L"0A0B0C"}}) {
        EXPECT_EQ(Send(command, request).code, 7) << int(command);
    }
    // A refusal must also leave the image as it was; the code alone would not show a write that
    // was stored and then refused.
    EXPECT_EQ(ToHex(image.Field("descriptor")), descriptor);
    EXPECT_EQ(image.Field("lin_write_mode"), FromHex(L"01"));
    EXPECT_EQ(Send(13, L"").code, 0) << "reads go on";
    // This command has to get through while the protection is on, otherwise nothing sent over HART
    // could switch it off again.
    EXPECT_EQ(Send(161, L"0000000000").code, 0);
    EXPECT_EQ(image.Field("write_protect"), FromHex(L"00"));
    EXPECT_EQ(Send(19, L"0A0B0C").code, 0);
}

TEST_F(PeltoImage, TheDevicesVariablesAndDragPointersAreRead)
{
    // Pressure, level, volume, temperature and the loop current (code 245), each with class, unit,
    // value and status, after the extended status and before the time stamp.
    const Reply variables = Send(9, L"01020300F5");
    ASSERT_EQ(variables.code, 0);
    const std::wstring pressure = L"01"
                                  L"41"
                                  L"07"
                                  L"40200000"
                                  L"C0";
    const std::wstring loop = L"F5"
                              L"00"
                              L"00"
                              L"41400000"
                              L"00";
    // One status byte, five variables of 8 bytes and 4 bytes of time make 45 bytes, or 90
    // characters. It is an ASSERT because substr below throws when its start lies beyond the end
    // of a shorter reply.
    ASSERT_EQ(variables.data.size(), 2u * 45);
    EXPECT_EQ(variables.data.substr(2, 16), pressure);
    // Skips the status byte (2 characters) and four blocks of 16 characters to reach the fifth
    // variable, the loop current of 12.0.
    EXPECT_EQ(variables.data.substr(2 + 4 * 16, 16), loop);
    EXPECT_EQ(variables.data.substr(2 + 5 * 16), L"00FA0000");
    // The reply must be built from the field at the time of the request: 41A00000 is 20.0 and
    // replaces the 12.0 read before.
    image.SetField("loop_current", FromHex(L"41A00000"));
    EXPECT_EQ(Send(9, L"F5").data.substr(2, 16), L"F5000041A0000000");

    // The drag pointers: primary variable, pressure and temperature, each unit, maximum, minimum.
    EXPECT_EQ(Send(150, L"").data, L"0740F00000BF000000"
                                   L"0740F00000BF000000"
                                   L"2042480000C2200000");
    image.SetField("dp_pv_max", FromHex(L"41100000"));
    EXPECT_EQ(Send(150, L"").data.substr(0, 10), L"0741100000");
}

TEST_F(PeltoImage, PinProtectedCommandsStoreOnlyWithTheRightPin)
{
    image.SetField("password", FromHex(L"31323334")); // "1234"
    // The first byte switches the protection on (01) or off (00) and the four bytes after it are
    // the PIN.
    EXPECT_EQ(Send(161, L"0139393939").code, 9) << "wrong PIN";
    EXPECT_EQ(image.Field("write_protect"), FromHex(L"00"));
    EXPECT_EQ(Send(161, L"0131323334").code, 0);
    EXPECT_EQ(image.Field("write_protect"), FromHex(L"01"));
    // Command 162 carries the new PIN first and the present one behind it. The present PIN is
    // right here, so code 7 shows that the write protection refuses the change on its own.
    EXPECT_EQ(Send(162, L"3535353531323334").code, 7) << "protected";
    EXPECT_EQ(Send(161, L"0031323334").code, 0);
    EXPECT_EQ(Send(162, L"3535353539393939").code, 9);
    // Checked before the successful change, since a wrong PIN must not have stored the new one.
    EXPECT_EQ(image.Field("password"), FromHex(L"31323334"));
    EXPECT_EQ(Send(162, L"3535353531323334").code, 0);
    EXPECT_EQ(image.Field("password"), FromHex(L"35353535"));
}

TEST_F(PeltoImage, TheLoopCurrentIsFixedWithinItsLimitsAndZeroReturnsToTheMeasuredCurrent)
{
    const std::vector<BYTE> measured = image.Field("loop_current");
    struct Case {
        std::wstring request;
        int code;
        std::wstring fixed;
    };
    // The limits are 3.6 (40666666) and 23.0 (41B80000). A request of 32.0 (42000000) is set to
    // 23.0 with code 3, one of 1.0 (3F800000) to 3.6 with code 4. Unlike the other refusals here,
    // these codes come with data, and the limited value takes effect.
    for (const Case& c : std::vector<Case>{{L"40800000", 0, L"40800000"},
                                           {L"41A00000", 0, L"41A00000"},
                                           {L"42000000", 3, L"41B80000"},
                                           {L"3F800000", 4, L"40666666"}}) {
        const Reply reply = Send(40, c.request);
        EXPECT_EQ(reply.code, c.code) << c.request;
        EXPECT_EQ(reply.data, c.fixed) << c.request;
        EXPECT_EQ(ToHex(image.Field("loop_current")), c.fixed) << c.request;
    }
    // Zero lies below the lower limit but must not be limited to 3.6: it ends the fixed current
    // and restores the value saved at the start of the test.
    EXPECT_EQ(Send(40, L"00000000").code, 0);
    EXPECT_EQ(image.Field("loop_current"), measured);
    EXPECT_EQ(image.Field("loop_current_fixed"), FromHex(L"00"));
}

TEST_F(PeltoImage, SimulationIsReadBackByCommands54And48)
{
    // Level (2) simulated: 79 with the simulated flag, unit, value and status.
    EXPECT_EQ(Send(79, L"02012D40A00000C0").code, 0);
    // Byte 27 of the reply carries the simulation flag, hence position 54 in the text. The whole
    // reply is printed on failure, as a shifted layout would be the likely cause.
    EXPECT_EQ(Send(54, L"02").data.substr(2 * 27, 2), L"80") << Send(54, L"02").data;
    EXPECT_EQ(image.Field("standardized_status_1"), FromHex(L"01"));
    // Same request with the flag byte 00, which ends the simulation although unit, value and
    // status are still sent. It must be off before 0x020E = 526 is tried, or the bit would prove
    // nothing about that command.
    EXPECT_EQ(Send(79, L"02002D40A00000C0").code, 0);
    EXPECT_EQ(image.Field("dv2.simread"), FromHex(L"00"));
    EXPECT_EQ(image.Field("standardized_status_1"), FromHex(L"00"));
    // The simulation mode (526) alone sets the bit too.
    EXPECT_EQ(Send(31, L"020E01").code, 0);
    EXPECT_EQ(image.Field("standardized_status_1"), FromHex(L"01"));
    EXPECT_EQ(Send(31, L"020E00").code, 0);
    EXPECT_EQ(image.Field("standardized_status_1"), FromHex(L"00"));
}

TEST_F(PeltoImage, ClockZeroRangesDragPointersAndResetsChangeTheDevice)
{
    EXPECT_EQ(Send(89, L"01020C7E0A4CB8000000").code, 0);
    EXPECT_EQ(image.Field("current_date"), FromHex(L"020C7E"));
    EXPECT_EQ(Send(52, L"01").code, 0);
    EXPECT_EQ(image.Field("dv1.value"), FromHex(L"00000000"));
    // Gives dv1 the value 3.0 (40400000) after the zeroing. Both command 36, which takes it over
    // as upper range value, and the drag pointer reset below depend on it.
    image.SetField("dv1.value", FromHex(L"40400000"));
    EXPECT_EQ(Send(36, L"").code, 0);
    EXPECT_EQ(image.Field("urv"), FromHex(L"40400000"));
    // The byte selects what is reset: 02 sets the pressure maximum to the present value, not to
    // zero, 0A clears the customer hours, and 07 is no valid selection.
    EXPECT_EQ(Send(153, L"02").code, 0);
    EXPECT_EQ(image.Field("dp_p_max"), FromHex(L"40400000"));
    EXPECT_EQ(Send(153, L"0A").code, 0);
    EXPECT_EQ(image.Field("hour_cust"), FromHex(L"000000"));
    EXPECT_EQ(Send(153, L"07").code, 2);
    // The same request is sent twice, with only SetResetCodes in between, so the change from code
    // 2 to 0 comes from the supplied list.
    EXPECT_EQ(Send(199, L"0100").code, 2) << "no code accepted before the test supplies them";
    image.SetResetCodes({0x0100});
    EXPECT_EQ(Send(199, L"0100").code, 0);
}

TEST_F(PeltoImage, AnInjectedResponseCodeStoresNothingForItsCount)
{
    // Command 40 shall answer code 16 for the next two exchanges. The request used is valid, so
    // without the injection it would fix the current.
    image.InjectResponse(40, 16, 0x40, 2);
    for (int i = 0; i < 2; ++i) {
        CDataExchangeStatus status;
        device.DataExchange(40, status, _bstr_t(L"40800000"));
        EXPECT_EQ(status.m_code, 16);
    }
    // Has to stand before the third exchange, which is answered normally and does fix the current.
    EXPECT_EQ(image.Field("loop_current_fixed"), FromHex(L"00"));
    EXPECT_EQ(Send(40, L"40800000").code, 0);
}
