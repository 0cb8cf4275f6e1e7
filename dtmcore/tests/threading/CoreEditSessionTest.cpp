// The reads and writes that the controls order, carried out on the core's worker against the
// simulated transmitter: only for the online user interfaces of an identified device, and a read
// that brings no reply can be ordered again.
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"
#include "tools/simhart/SimulatedHartDevice.h"

#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using core_test::CoreFixture;

constexpr LONG kLoopCurrent = 531;
constexpr LONG kPercentRange = 534;
constexpr LONG kDescriptor = 511;
constexpr LONG kUpperRange = 536;

// A big-endian float of a reply.
float FloatAt(const std::vector<BYTE>& bytes, std::size_t at)
{
    const uint32_t bits = (uint32_t{bytes.at(at)} << 24) | (uint32_t{bytes.at(at + 1)} << 16) |
                          (uint32_t{bytes.at(at + 2)} << 8) | bytes.at(at + 3);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

class CoreEditSessionTest : public CoreFixture {
protected:
    CoreEditSessionTest()
    {
        m_core.m_state = DtmStateOnline;
        m_core.SetIdentityCheckState(1);
        // A request "gate" holds the worker until the test opens it; set before the worker runs.
        m_core.m_onFunctionFinished = [gate = m_gate](const std::wstring& id) {
            if (id == L"gate")
                gate.wait();
        };
        m_core.StartWorker();
        // The first online access makes the online data consistent with the device.
        Drain(L"ready");
        m_device.ClearRequests();
        m_log.Clear();
    }
    ~CoreEditSessionTest() override
    {
        Open();
        m_core.StopWorker();
    }
    void Open()
    {
        if (!m_opened) {
            m_opened = true;
            m_release.set_value();
        }
    }

    // Waits until the worker has done everything queued before this call.
    void Drain(const std::wstring& id)
    {
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(id.c_str()))));
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished " + id));
    }
    bool Read(LONG uiKind, LONG id)
    {
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(m_core.RequestParameterRead(uiKind, _bstr_t(L"view"), id, VARIANT_FALSE, &posted), S_OK);
        return posted == VARIANT_TRUE;
    }
    bool Apply(LONG uiKind, LONG id, const wchar_t* value)
    {
        const std::wstring applyData =
            L"<ApplyData parameterId='" + std::to_wstring(id) + L"' newValue='" + value + L"'/>";
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(
            m_core.RequestApplyData(uiKind, _bstr_t(applyData.c_str()), id, _bstr_t(value), VARIANT_FALSE, &posted),
            S_OK);
        return posted == VARIANT_TRUE;
    }
    // An upload leaves the online data set with an edit buffer beside its values, as the online
    // control finds it.
    void UploadFirst()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_core.UploadRequest(_bstr_t(L"up"), _bstr_t(L""), &result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_TRUE(m_log.WaitFor(L"unlock"));
        Drain(L"uploaded");
        m_device.ClearRequests();
        m_log.Clear();
    }
    // Sets a value as the online control does before it orders the write; the DTM's answer.
    std::wstring SetValue(LONG id, const wchar_t* text)
    {
        _bstr_t answer;
        EXPECT_EQ(m_core.SetEngineeringValue(2, id, _bstr_t(text), answer.GetAddress()), S_OK);
        return answer.length() ? std::wstring(static_cast<const wchar_t*>(answer)) : std::wstring();
    }
    // The request data of the last exchange of a command.
    std::vector<BYTE> LastRequestOf(int command)
    {
        std::vector<BYTE> data;
        for (const simhart::SimRequest& request : m_device.Requests())
            if (request.command == command)
                data = simhart::FromHex(request.requestHex);
        return data;
    }
    void SetOnline(LONG id, const wchar_t* text)
    {
        _bstr_t message;
        ASSERT_TRUE(m_core.Model().GetParameters()->GetDataSet(2)->GetPrimitiveParameter(id)->SetFromEngineeringValue(
            _bstr_t(text), message));
    }

    std::promise<void> m_release;
    std::shared_future<void> m_gate = m_release.get_future().share();
    bool m_opened = false;
};

} // namespace

TEST_F(CoreEditSessionTest, AReadOfTheOnlineControlBringsTheDevicesValue)
{
    SetOnline(kLoopCurrent, L"3.5");
    // The worker waits inside a request of its own, so that the first read is still on its way
    // when the second is asked for.
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate"))));
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished gate"));
    ASSERT_TRUE(Read(0, kLoopCurrent));
    EXPECT_FALSE(Read(2, kPercentRange)) << "already on its way with the same command";
    Open();
    Drain(L"read");
    EXPECT_EQ(m_device.Commands(), std::vector<int>{2});
    EXPECT_EQ(std::stod(Value(2, kLoopCurrent)), 12.0);
    EXPECT_FALSE(m_core.EditSessionRunning());

    EXPECT_TRUE(Read(2, kPercentRange)) << "the reply released the values of the command";
    Drain(L"again");
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{2, 2}));
}

TEST_F(CoreEditSessionTest, AnAppliedValueIsStoredOnlineAndWrittenToTheDevice)
{
    ASSERT_TRUE(Apply(2, kDescriptor, L"TANK 7"));
    Drain(L"apply");
    EXPECT_EQ(Value(2, kDescriptor), L"TANK 7");
    const std::vector<int> commands = m_device.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), 18) << "the descriptor's write command";
    EXPECT_NE(m_log.IndexOf(L"dataSetState 1"), -1);
}

TEST_F(CoreEditSessionTest, TheDeviceReceivesTheEditedTextAfterAnUpload)
{
    UploadFirst();
    // An edit not yet ordered to the device stays an edit.
    ASSERT_EQ(SetValue(kUpperRange, L"7.5"), L"");
    ASSERT_EQ(SetValue(kDescriptor, L"TANK 12"), L"");
    ASSERT_TRUE(Apply(2, kDescriptor, L"TANK 12"));
    Drain(L"apply");

    const std::vector<BYTE> written = LastRequestOf(18);
    ASSERT_GE(written.size(), 18u) << "no write of tag, descriptor and date";
    EXPECT_EQ(simhart::UnpackAscii(std::vector<BYTE>(written.begin() + 6, written.begin() + 18)), L"TANK 12");
    const simhart::SimReply held = m_device.Exchange(13, {});
    ASSERT_GE(held.data.size(), 18u);
    EXPECT_EQ(simhart::UnpackAscii(std::vector<BYTE>(held.data.begin() + 6, held.data.begin() + 18)), L"TANK 12");
    EXPECT_EQ(Value(2, kDescriptor), L"TANK 12");
    EXPECT_EQ(m_core.Model().GetParameters()->GetDataSet(2)->GetModifiedParameters(), std::vector<LONG>{kUpperRange})
        << "the written value is no pending edit, the other one still is";
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{18, 13})) << "only the ordered write";
}

TEST_F(CoreEditSessionTest, TheDeviceReceivesTheEditedNumberAfterAnUpload)
{
    UploadFirst();
    ASSERT_EQ(SetValue(kUpperRange, L"7.5"), L"");
    ASSERT_TRUE(Apply(2, kUpperRange, L"7.5"));
    Drain(L"apply");

    const std::vector<BYTE> written = LastRequestOf(35);
    ASSERT_GE(written.size(), 9u) << "no write of the range values";
    EXPECT_FLOAT_EQ(FloatAt(written, 1), 7.5f);
    const simhart::SimReply held = m_device.Exchange(15, {});
    ASSERT_GE(held.data.size(), 7u);
    EXPECT_FLOAT_EQ(FloatAt(held.data, 3), 7.5f);
}

TEST_F(CoreEditSessionTest, AnotherUserInterfacesWriteAndAnotherDeviceSendNothingAndTheReadCanBeOrderedAgain)
{
    SetOnline(kDescriptor, L"UNCHANGED");
    ASSERT_TRUE(Apply(1, kDescriptor, L"OFFLINE"));
    Drain(L"other kind");
    EXPECT_TRUE(m_device.Commands().empty()) << "only the online user interfaces write to the device";
    EXPECT_EQ(Value(2, kDescriptor), L"UNCHANGED");

    // Another device type is connected: the identity check refuses every read.
    m_device.ClearRequests();
    m_core.SetIdentityCheckState(2);
    ASSERT_TRUE(Read(0, kLoopCurrent));
    Drain(L"refused");
    EXPECT_TRUE(m_device.Commands().empty());
    EXPECT_TRUE(Read(0, kLoopCurrent)) << "a refused read is ordered again";
}

TEST_F(CoreEditSessionTest, AReadOfAnyUserInterfaceIsCarriedOutAndEndsWithItsRequest)
{
    for (LONG uiKind : {4L, 12L, 1L, 0L}) {
        SCOPED_TRACE(uiKind);
        m_device.ClearRequests();
        ASSERT_TRUE(Read(uiKind, kLoopCurrent));
        EXPECT_TRUE(m_core.EditSessionRunning());
        Drain(L"read of " + std::to_wstring(uiKind) + L" done");
        EXPECT_EQ(m_device.Commands(), std::vector<int>{2}) << "the read brings the device's value";
        EXPECT_FALSE(m_core.EditSessionRunning());
    }
    // The communication goes while the read waits in the queue: it is not carried out, and still
    // ends its session.
    m_device.ClearRequests();
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate"))));
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished gate"));
    ASSERT_TRUE(Read(4, kLoopCurrent));
    m_core.m_state = DtmStateConfigured;
    Open();
    Drain(L"offline");
    EXPECT_TRUE(m_device.Commands().empty());
    EXPECT_FALSE(m_core.EditSessionRunning());

    // The online control's start is queued again and checks the device.
    m_core.m_state = DtmStateOnline;
    m_core.SetIdentityCheckState(0);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(m_core._ManageEditSession(0, 0, _bstr_t(L""), &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    Drain(L"start");
    ASSERT_FALSE(m_device.Commands().empty());
    EXPECT_EQ(m_device.Commands().front(), 0) << "the identity check ran";
    EXPECT_EQ(m_core.IdentityCheckState(), 1);
}

TEST_F(CoreEditSessionTest, AReadThatFailsIsOrderedAgain)
{
    m_device.SetAnswer(2, 0, simhart::SimAnswer::Hex(L"", 6));
    ASSERT_TRUE(Read(0, kLoopCurrent));
    Drain(L"failed");
    EXPECT_EQ(m_device.Commands(), std::vector<int>{2});
    EXPECT_TRUE(Read(0, kLoopCurrent)) << "nothing waits for the reply of the failed read";
}

TEST_F(CoreEditSessionTest, AConnectionGivenUpRemovesTheQueuedReadsAndForgetsWhatWasOnItsWay)
{
    // The worker waits inside a request of its own until every read is queued.
    ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(L"gate"))));
    ASSERT_TRUE(m_log.WaitFor(L"functionFinished gate"));
    m_device.SetExchangeTimeout(1);
    m_device.TimeOut(2);
    const LONG ids[] = {kLoopCurrent, kDescriptor, 417, 120};
    for (LONG id : ids)
        ASSERT_TRUE(Read(0, id)) << id;
    EXPECT_EQ(m_core.QueuedCount(), 4);
    Open();
    Drain(L"after");
    EXPECT_EQ(m_device.Commands().size(), 2u) << "the second failure in a row gives the connection up";
    EXPECT_EQ(m_core.QueuedCount(), 0);
    EXPECT_TRUE(Read(0, 120)) << "the read optimizer forgot the removed reads";
}
