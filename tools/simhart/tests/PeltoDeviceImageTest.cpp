// The transmitter's image behind the simulated device: reads from its fields, writes that echo and
// stay, actions, and requests that do not fit.
#include "tools/simhart/PeltoDeviceImage.h"

#include <gtest/gtest.h>

using namespace simhart;

namespace {

struct Reply {
    std::wstring data;
    int code;
};

class PeltoImage : public testing::Test {
protected:
    PeltoImage() { image.InstallOn(device); }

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
    EXPECT_EQ(Send(16, L"").data, L"012345");
    Reply written = Send(19, finalAssembly);
    EXPECT_EQ(written.code, 0);
    EXPECT_EQ(written.data, finalAssembly);
    EXPECT_EQ(Send(16, L"").data, finalAssembly);
    EXPECT_EQ(device.Requests().back().transaction, 0);

    // Extended: process unit tag through command 31, number echoed in front.
    const std::wstring tag = L"41424300000000000000000000000000000000000000000000000000000000000";
    const std::wstring put = tag.substr(0, 64);
    EXPECT_EQ(Send(31, L"0209" + put).data, L"0209" + put);
    EXPECT_EQ(Send(31, L"0208").data, L"0208" + put);
}

TEST_F(PeltoImage, UnitOfTheAddressedVariableChanges)
{
    EXPECT_EQ(Send(53, L"020C").data, L"020C"); // level in unit 12
    EXPECT_EQ(image.Field("dv2.unit"), FromHex(L"0C"));
    EXPECT_EQ(Send(33, L"02").data, L"020C3FA00000");
    // A variable the device does not have.
    EXPECT_EQ(Send(53, L"070C").code, 2);
    EXPECT_EQ(Send(9, L"09").code, 2);
}

TEST_F(PeltoImage, ActionsAnswerSuccessWithoutData)
{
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
    EXPECT_EQ(Send(31, L"020C300212").data, L"020C300212"); // entries 48 and 49: one byte
    EXPECT_EQ(Send(31, L"020C3004ABCD").data, L"020C3004ABCD");
    EXPECT_EQ(Send(31, L"020B3004").data, L"020B3004ABCD");
    EXPECT_EQ(Send(184, L"05014120000041A00000").data, L"05014120000041A00000");
    EXPECT_EQ(Send(183, L"0402").data, L"0402"
                                       L"0000000000000000"
                                       L"4120000041A00000");
}
