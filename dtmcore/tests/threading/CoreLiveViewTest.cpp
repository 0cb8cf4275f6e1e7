// The live views of the online and observe controls on the core's worker against the simulated
// transmitter: the linearisation table read and written point by point, the dashboard values and
// their DashboardData element, and the PV chart samples.
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"
#include "tools/simhart/SimulatedHartDevice.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using core_test::CoreFixture;
using core_test::Notification;

constexpr LONG kWriteMode = 302;
constexpr LONG kPointsToUse = 303;
// The x values take the ids from 90000 and the y values those from 90032, so a point index must
// stay below 32. Index 32 would turn the x id into 90032, the y value of point 0.
constexpr LONG kFirstX = 90000;
constexpr LONG kFirstY = 90032;
constexpr LONG kDragPointerUnit = 398;
// Notifications name one of these controls as their receiver, or carry "*" where no single one is
// named. The chart tests need both names to tell which control was told.
constexpr const wchar_t* kOnline = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr const wchar_t* kObserve = L"ZELK_HART_PELTO_Observe.UICtrl";

// Runs an online core with an identified device and a started worker. Requests and log are empty
// when a test body begins, so tests can compare whole lists of exchanges and events.
class CoreLiveViewTest : public CoreFixture {
protected:
    CoreLiveViewTest()
    {
        // The messages are compared as text, so the wording is fixed here. The placeholders of the
        // last one take the number of points and then the limit: 40 and 32 give "40 points, at
        // most 32."
        GetLanguageSupport().AddText(L"WARNING", L"Warning");
        GetLanguageSupport().AddText(L"meth_check_write_protect_mode_1", L"The device is write protected.");
        GetLanguageSupport().AddText(L"LINEARISATION_TABLE_NOT_WRITTEN", L"Table not written.");
        GetLanguageSupport().AddText(L"LINEARISATION_TABLE_TOO_MANY_POINTS", L"%s points, at most %s.");
        m_core.m_state = DtmStateOnline;
        m_core.SetIdentityCheckState(1);
        // State and identity are set before the worker starts, so its first request already finds
        // an online, identified device. What that request exchanges and logs is cleared after the
        // drain and does not count in the tests.
        m_core.StartWorker();
        Drain(L"ready");
        m_device.ClearRequests();
        m_log.Clear();
    }
    // Stopping here ends the worker while the core, the simulated device and the log, which belong
    // to the base class, still exist.
    ~CoreLiveViewTest() override { m_core.StopWorker(); }

    // Queues a request behind everything posted so far and waits until the log reports its end.
    // The id should not be in the log yet, or an older event could be taken for this one. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void Drain(const std::wstring& id)
    {
        ASSERT_TRUE(m_core.PostRequest(new CommandRequest(CommandRequestType::PrepareOnline, _bstr_t(id.c_str()))));
        ASSERT_TRUE(m_log.WaitFor(L"functionFinished " + id));
    }
    // True means that the operation was accepted for the worker, not that it succeeded: a read
    // refused later for its identity also gives true. Results can be checked only after Drain.
    bool Session(LONG uiKind, LONG operation, const wchar_t* text = L"")
    {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a result that the call leaves
        // untouched does not count as true.
        VARIANT_BOOL result = 7;
        EXPECT_EQ(m_core._ManageEditSession(uiKind, operation, _bstr_t(text), &result), S_OK);
        return result == VARIANT_TRUE;
    }
    // Changes data set 2 on the test's own thread and sends nothing to the device. The tests call
    // it only while the worker has nothing queued, so the two threads do not work on the values
    // together.
    void SetOnline(LONG id, const wchar_t* text)
    {
        _bstr_t message;
        ASSERT_TRUE(m_core.Model().GetParameters()->GetDataSet(2)->GetPrimitiveParameter(id)->SetFromEngineeringValue(
            _bstr_t(text), message))
            << id << " " << message.wstr();
    }
    // The id must belong to a primitive parameter of data set 2, since the pointer is dereferenced
    // without a check.
    CPrimitiveParameter& Online(LONG id)
    {
        return *m_core.Model().GetParameters()->GetDataSet(2)->GetPrimitiveParameter(id);
    }
    // The commands the device received, each with the first byte of its request (-1 for none):
    // the write mode of 181, the number of points of 182, the first point of 183 and the point of 184.
    std::vector<std::pair<int, int>> Exchanges() const
    {
        // Two hex digits make one byte, so a request starting with "18" gives 24, the first point
        // of the last block. A request without data has fewer than two digits and gives -1, which
        // no byte can be.
        std::vector<std::pair<int, int>> exchanges;
        for (const simhart::SimRequest& request : m_device.Requests())
            exchanges.emplace_back(request.command, request.requestHex.size() < 2
                                                        ? -1
                                                        : std::stoi(request.requestHex.substr(0, 2), nullptr, 16));
        return exchanges;
    }
    // What the controls and the user see, without the state updates, the values' data status and
    // the fresh control data, data status, entries and method states that the update rules push.
    std::vector<std::wstring> ControlEvents() const
    {
        // The exclusions apply only to "notify" lines; errors and dialogs are always kept. Lines
        // such as "functionFinished" or "dataSetState" match none of the prefixes, so tests look
        // for those in m_log itself.
        std::vector<std::wstring> events;
        for (const std::wstring& event : m_log.Events())
            if ((event.rfind(L"notify ", 0) == 0 && event.find(L" 100 ") == std::wstring::npos &&
                 event.rfind(L"notify * 1 ", 0) != 0 && !FromRules(event)) ||
                event.rfind(L"error ", 0) == 0 || event.rfind(L"dialog ", 0) == 0)
                events.push_back(event);
        return events;
    }
    // A code counts only in the third word, not inside the text. In "notify * 122 x" the first
    // space after the control is at 8, where " 122 " also starts, so it matches. In "notify * 1930
    // a 122 b" the code is found at 15 and the event is kept.
    static bool FromRules(const std::wstring& event)
    {
        for (const wchar_t* code : {L" 122 ", L" 130 ", L" 5002 ", L" 5003 "}) {
            const std::size_t at = event.find(code);
            // "notify <control> <code> <text>": the code is the third word.
            if (at != std::wstring::npos && event.find(L' ', std::wstring(L"notify ").size()) == at)
                return true;
        }
        return false;
    }
    // Points 0 to count - 1 of the online table: x = i, y = 10 i.
    void SetPoints(int count)
    {
        // The number goes straight into the value wrapper. For i = 2 the loop sets id 90002 to "2"
        // and id 90034 to "20"; points from count upwards keep what they held.
        Online(kPointsToUse).GetValueWrapper()->SetUInt8(static_cast<BYTE>(count));
        for (int i = 0; i < count; ++i) {
            SetOnline(kFirstX + i, std::to_wstring(i).c_str());
            SetOnline(kFirstY + i, std::to_wstring(10 * i).c_str());
        }
    }
    // Command 15, write mode 2, the header, the points, write mode 1.
    static std::vector<std::pair<int, int>> WriteSequence(int points)
    {
        // For three points this gives 15, 181 with 2, 182 with 3, 184 with 0, 1 and 2, and 181
        // with 1. The closing mode must come last, because it makes the points written before it
        // the active table.
        std::vector<std::pair<int, int>> expected{{15, -1}, {181, 2}, {182, points}};
        for (int i = 0; i < points; ++i)
            expected.emplace_back(184, i);
        expected.emplace_back(181, 1);
        return expected;
    }
    // The device's fields hold floats with the highest byte first. Reversing the bytes of a
    // little-endian host gives that order: 2.0 becomes 40 00 00 00.
    static std::vector<BYTE> Float(float value)
    {
        std::vector<BYTE> bytes(4);
        const auto* raw = reinterpret_cast<const BYTE*>(&value);
        for (int i = 0; i < 4; ++i)
            bytes[i] = raw[3 - i];
        return bytes;
    }
};

TEST_F(CoreLiveViewTest, TheTableIsReadWithItsHeaderAndFourBlocksOfPoints)
{
    // Point 1 lies in the block that starts at 0. Its y value must therefore arrive under id
    // 90033, which is kFirstY + 1.
    m_image.SetField("y1", Float(42.5f));
    EXPECT_TRUE(Session(0, 21));
    Drain(L"read");
    // Command 180 brings the header, then four blocks of eight points cover all 32.
    EXPECT_EQ(Exchanges(), (std::vector<std::pair<int, int>>{{180, -1}, {183, 0}, {183, 8}, {183, 16}, {183, 24}}));
    EXPECT_EQ(std::stod(Value(2, kFirstY + 1)), 42.5);
    EXPECT_EQ(Online(kWriteMode).GetValueWrapper()->GetUInt8(), 3) << "the online data set is set to read mode";
    EXPECT_EQ(m_image.Field("lin_write_mode"), std::vector<BYTE>{1}) << "reading sends no mode";
    EXPECT_EQ(ControlEvents(), std::vector<std::wstring>{Notification(L"*", 1910, L"")});

    m_device.ClearRequests();
    EXPECT_TRUE(Session(2, 21)) << "the read ended: the next one is queued";
    Drain(L"again");
    EXPECT_EQ(m_device.Commands().size(), 5u);
}

TEST_F(CoreLiveViewTest, AFailedOrRefusedTableReadMakesWayForTheNext)
{
    // Only one exchange times out. A second failure in a row would give the connection up, and the
    // later read in this test needs it.
    m_device.SetExchangeTimeout(1);
    m_device.TimeOut(1, 180);
    EXPECT_TRUE(Session(0, 21));
    Drain(L"failed");
    EXPECT_EQ(Exchanges(), (std::vector<std::pair<int, int>>{{180, -1}})) << "the failed command ends the read";
    EXPECT_EQ(ControlEvents(), (std::vector<std::wstring>{L"error Communication with the device failed.",
                                                          Notification(L"*", 1910, L"")}));

    m_device.ClearRequests();
    m_log.Clear();
    // A refused read (another device) ends without notification but also clears the way.
    m_core.SetIdentityCheckState(2);
    // Still true, because the identity is checked on the worker and not when the operation is
    // ordered.
    EXPECT_TRUE(Session(0, 21));
    Drain(L"refused");
    EXPECT_TRUE(ControlEvents().empty());
    m_core.SetIdentityCheckState(1);
    EXPECT_TRUE(Session(0, 21));
    Drain(L"read");
    // The requests were not cleared after the refused read, so exactly five also shows that it
    // sent nothing.
    EXPECT_EQ(m_device.Commands().size(), 5u);
}

TEST_F(CoreLiveViewTest, TheWrittenTableBecomesTheDevicesActiveTable)
{
    SetPoints(3);
    EXPECT_TRUE(Session(0, 30));
    Drain(L"write");
    EXPECT_EQ(Exchanges(), WriteSequence(3));
    // The image starts with two active points. The fields for the active table change only once
    // mode 1 ends the write, so they show that the whole sequence took effect, not just that the
    // points arrived.
    EXPECT_EQ(m_image.Field("lin_write_mode"), std::vector<BYTE>{1});
    EXPECT_EQ(m_image.Field("active_points_to_use"), std::vector<BYTE>{3});
    EXPECT_EQ(m_image.Field("ax2"), Float(2.0f));
    EXPECT_EQ(m_image.Field("ay2"), Float(20.0f));
    EXPECT_EQ(m_image.Field("lin_state_shadow"), std::vector<BYTE>{0});
    EXPECT_EQ(ControlEvents(), std::vector<std::wstring>{Notification(L"*", 1920, L"")});
}

// With a count of 0 no command 184 is sent, yet the closing mode still activates the empty table:
// the active number goes from 2 to 0.
TEST_F(CoreLiveViewTest, WithoutPointsOnlyTheModesAndTheHeaderAreWritten)
{
    SetPoints(0);
    EXPECT_TRUE(Session(0, 30));
    Drain(L"write");
    EXPECT_EQ(Exchanges(), (std::vector<std::pair<int, int>>{{15, -1}, {181, 2}, {182, 0}, {181, 1}}));
    EXPECT_EQ(m_image.Field("active_points_to_use"), std::vector<BYTE>{0});
    EXPECT_EQ(ControlEvents(), std::vector<std::wstring>{Notification(L"*", 1920, L"")});
}

TEST_F(CoreLiveViewTest, AWriteProtectedDeviceGetsTheWarningAndNoWrite)
{
    // The write learns of the protection from command 15, which is why that comes first. It stops
    // before 181, so there is no write mode to leave, and 1920 still tells the controls that the
    // operation has ended.
    m_image.SetField("write_protect", {1});
    SetPoints(3);
    EXPECT_TRUE(Session(0, 30));
    Drain(L"write");
    EXPECT_EQ(Exchanges(), (std::vector<std::pair<int, int>>{{15, -1}}));
    const auto events = ControlEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind(L"dialog ", 0), 0u);
    EXPECT_NE(events[0].find(L"The device is write protected."), std::wstring::npos) << events[0];
    EXPECT_EQ(events[1], Notification(L"*", 1920, L""));
    EXPECT_EQ(m_image.Field("active_points_to_use"), std::vector<BYTE>{2});
}

TEST_F(CoreLiveViewTest, MorePointsThanTheTableHoldsAreRefusedBeforeAnythingIsWritten)
{
    // The core does not know this maximum until a table read brings it, so the first write below
    // is still measured against 32.
    m_image.SetField("max_points", {20});
    m_image.SetField("points_to_use", {2});
    // More than the parameter's range allows, as a device or a file may hold.
    Online(kPointsToUse).GetValueWrapper()->SetUInt8(40);
    EXPECT_TRUE(Session(0, 30));
    Drain(L"forty");
    EXPECT_EQ(Exchanges(), (std::vector<std::pair<int, int>>{{15, -1}}));
    EXPECT_EQ(ControlEvents(),
              (std::vector<std::wstring>{L"error 40 points, at most 32.", Notification(L"*", 1920, L"")}));

    // The device's own maximum, read with the table, holds below 32.
    m_device.ClearRequests();
    m_log.Clear();
    EXPECT_TRUE(Session(0, 21));
    Drain(L"read");
    // The points are set after the read, which would overwrite them. 21 would pass the limit of 32
    // but exceeds the 20 just read.
    SetPoints(21);
    EXPECT_TRUE(Session(0, 30));
    Drain(L"twenty-one");
    // The list still holds the exchanges of the read, so only its end is checked: nothing followed
    // command 15, so no mode, header or point was sent.
    EXPECT_EQ(m_device.Commands().back(), 15);
    EXPECT_NE(m_log.IndexOf(L"error 21 points, at most 20."), -1);
    EXPECT_EQ(m_image.Field("lin_write_mode"), std::vector<BYTE>{1});
}

TEST_F(CoreLiveViewTest, AnAbortAfterPointFiveDropsTheEditsAndTellsTheUser)
{
    SetPoints(10);
    // The control asks to close while point 5 is being written.
    m_device.SetResponder([this](int command, const std::vector<BYTE>& request, int& transaction) {
        // This runs on the worker in the middle of the exchange. The answer is formed first, so
        // point 5 is still accepted, and the abort is noticed before point 6. It cannot wait in
        // the queue, because the worker would reach it only after the whole write.
        auto answer = m_image.Answer(command, request, transaction);
        if (command == 184 && !request.empty() && request[0] == 5) {
            VARIANT_BOOL result = VARIANT_FALSE;
            m_core._ManageEditSession(0, 14, _bstr_t(L""), &result);
        }
        return answer;
    });
    EXPECT_TRUE(Session(0, 30));
    Drain(L"abort");
    // Points 0 to 5 are sent, 6 to 9 are not. The sequence then ends with mode 3 instead of 1.
    std::vector<std::pair<int, int>> expected{{15, -1}, {181, 2}, {182, 10}};
    for (int i = 0; i <= 5; ++i)
        expected.emplace_back(184, i);
    expected.emplace_back(181, 3); // the device drops the points
    EXPECT_EQ(Exchanges(), expected);
    EXPECT_EQ(m_image.Field("lin_write_mode"), std::vector<BYTE>{3});
    EXPECT_EQ(m_image.Field("active_points_to_use"), std::vector<BYTE>{2}) << "the active table is unchanged";
    EXPECT_EQ(ControlEvents(), (std::vector<std::wstring>{L"error Table not written.", Notification(L"*", 1920, L"")}));

    // The abort was consumed: the next write goes through.
    m_image.InstallOn(m_device);
    // InstallOn has put the image's plain answers back; the responder above would abort at point 5
    // again. The ten points are not set anew, as the online data set still holds them.
    m_device.ClearRequests();
    EXPECT_TRUE(Session(0, 30));
    Drain(L"again");
    EXPECT_EQ(Exchanges(), WriteSequence(10));
    EXPECT_EQ(m_image.Field("active_points_to_use"), std::vector<BYTE>{10});
}

TEST_F(CoreLiveViewTest, AFailedPointLeavesWriteModeAndTellsTheUser)
{
    SetPoints(4);
    // Point 2 (x 2.0, y 20.0) is answered with an error.
    m_device.SetAnswer(184, 0, simhart::SimAnswer::Hex(L"", 3), std::wstring(L"02014000000041A00000"));
    // The error is bound to the exact request of point 2, so points 0 and 1 are taken normally.
    // Point 3 is there to show that the write stops.
    EXPECT_TRUE(Session(0, 30));
    Drain(L"failed");
    const auto exchanges = Exchanges();
    EXPECT_EQ(exchanges,
              (std::vector<std::pair<int, int>>{{15, -1}, {181, 2}, {182, 4}, {184, 0}, {184, 1}, {184, 2}, {181, 3}}))
        << "no point after the failed one";
    // A failure leaves the device in the same mode as an abort does, and mode 1 is never sent.
    EXPECT_EQ(m_image.Field("lin_write_mode"), std::vector<BYTE>{3});
    // The response code is shown by the communication service, then the user learns the outcome.
    const auto events = ControlEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NE(events[0].find(L"COMMAND_NR_184"), std::wstring::npos) << events[0];
    EXPECT_EQ(events[1], L"error Table not written.");
    EXPECT_EQ(events[2], Notification(L"*", 1920, L""));
}

TEST_F(CoreLiveViewTest, TheDashboardReadsItsCommandsAndSendsItsValuesAsOneElement)
{
    // A unit text with characters that XML must escape.
    auto* unit = dynamic_cast<CEnumParameter*>(&Online(kDragPointerUnit));
    ASSERT_NE(unit, nullptr);
    // The device and the online data set get the same unit, so the cycle's reads do not change it.
    // Its text is looked up under "bar", which the next lines replace.
    m_image.SetField("dp_pv_unit", {7});
    m_image.SetField("dv1.unit", {7});
    unit->GetValueWrapper()->SetUInt8(7);
    GetLanguageSupport().AddText(L"bar", L"b&r 'rel'");
    m_image.SetField("dp_pv_max", Float(6.5f));
    EXPECT_TRUE(Session(0, 31));
    Drain(L"dashboard");
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{50, 150, 15, 9}));
    // The rules give the drag pointers the unit entries of the primary variable and the values the
    // format of its unit.
    const std::wstring golden = L"<DashboardData PvUnit=\"b&amp;r 'rel'\" PvValue=\"2.500\" PvUrv=\"5.000\" "
                                L"PvLrv=\"0.000\" PvDragUnit=\"b&amp;r 'rel'\" PvDragLow=\"-0.500\" "
                                L"PvDragHigh=\"6.500\"/>";
    // The whole cycle ends in a single notification. The ampersand is escaped, while the
    // apostrophes may stay because the attributes stand in double quotes.
    EXPECT_EQ(ControlEvents(), std::vector<std::wstring>{Notification(L"*", 1930, golden)});
}

TEST_F(CoreLiveViewTest, AFailedDragPointerReadStillSendsTheHeldValuesAndTheNextCycleRuns)
{
    EXPECT_TRUE(Session(0, 31));
    Drain(L"first");
    // The element of this undisturbed cycle is the reference for the failed one.
    const auto first = ControlEvents();
    ASSERT_EQ(first.size(), 1u);
    m_device.ClearRequests();
    m_log.Clear();

    m_device.SetExchangeTimeout(1);
    m_device.TimeOut(1, 150);
    // The device's new maximum cannot arrive while command 150 fails, so the element must equal
    // the first one. Only the next cycle shows 9.000.
    m_image.SetField("dp_pv_max", Float(9.0f));
    EXPECT_TRUE(Session(0, 31));
    Drain(L"failed");
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{50, 150})) << "commands 15 and 9 are not sent";
    const auto failed = ControlEvents();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], L"error Communication with the device failed.");
    EXPECT_EQ(failed[1], first[0]) << "the values the online data set holds";

    m_device.ClearRequests();
    m_log.Clear();
    EXPECT_TRUE(Session(0, 31)) << "the failed cycle made way for the next";
    Drain(L"next");
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{50, 150, 15, 9}));
    const auto next = ControlEvents();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0].find(L"PvDragHigh=\"9.000\""), std::wstring::npos) << next[0];
}

TEST_F(CoreLiveViewTest, EachChartTakesItsSampleAndTellsItsControl)
{
    m_image.SetField("dv1.value", Float(1.25f));
    // Operation 22 samples the online chart and 23 the observe chart. Each makes its own exchange,
    // so command 9 appears twice.
    EXPECT_TRUE(Session(0, 22));
    EXPECT_TRUE(Session(0, 23));
    Drain(L"charts");
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{9, 9}));
    EXPECT_EQ(m_core.OnlinePVChartData().GetSampleCount(), 1u);
    EXPECT_EQ(m_core.ObservePVChartData().GetSampleCount(), 1u);
    // Taken once and used for both charts and both rounds: the parameters are the same for each
    // chart and do not change with a further sample.
    const std::wstring parameters = m_core.OnlinePVChartData().GetParametersXml().wstr();
    ASSERT_FALSE(parameters.empty());
    EXPECT_EQ(ControlEvents(), (std::vector<std::wstring>{Notification(kOnline, 1900, parameters),
                                                          Notification(kObserve, 1900, parameters)}));
    // The reading also reaches the online data set, not only the charts.
    EXPECT_EQ(std::stod(Value(2, 119)), 1.25);

    // A reply with the warning "update failure" is a sample for the online chart only.
    m_log.Clear();
    // The image still answers everything; only the response code of command 9 is changed. An
    // answer may be absent, hence the test before it is used.
    m_device.SetResponder([this](int command, const std::vector<BYTE>& request, int& transaction) {
        auto answer = m_image.Answer(command, request, transaction);
        if (answer && command == 9)
            answer->responseCode = 8;
        return answer;
    });
    EXPECT_TRUE(Session(0, 22));
    EXPECT_TRUE(Session(0, 23));
    Drain(L"warning");
    // The online chart goes from 1 to 2 samples and the observe chart stays at 1, yet both
    // controls are notified.
    EXPECT_EQ(m_core.OnlinePVChartData().GetSampleCount(), 2u);
    EXPECT_EQ(m_core.ObservePVChartData().GetSampleCount(), 1u);
    EXPECT_EQ(ControlEvents(), (std::vector<std::wstring>{Notification(kOnline, 1900, parameters),
                                                          Notification(kObserve, 1900, parameters)}));

    // Clearing one chart leaves the other.
    EXPECT_TRUE(Session(0, 27));
    Drain(L"cleared");
    EXPECT_EQ(m_core.OnlinePVChartData().GetSampleCount(), 0u);
    EXPECT_EQ(m_core.ObservePVChartData().GetSampleCount(), 1u);
    EXPECT_TRUE(Session(0, 26));
    Drain(L"both");
    EXPECT_EQ(m_core.ObservePVChartData().GetSampleCount(), 0u);
}

TEST_F(CoreLiveViewTest, AnotherDeviceGetsNoViewWork)
{
    m_core.SetIdentityCheckState(2);
    // All five are accepted and then dropped by the worker without an exchange, error or
    // notification.
    for (LONG operation : {21, 22, 23, 30, 31})
        EXPECT_TRUE(Session(0, operation)) << operation;
    Drain(L"refused");
    EXPECT_TRUE(m_device.Commands().empty());
    EXPECT_TRUE(ControlEvents().empty());
    m_core.SetIdentityCheckState(1);
    EXPECT_TRUE(Session(0, 31));
    EXPECT_TRUE(Session(0, 21));
    Drain(L"identified");
    // The dashboard's four commands come before the table's five, in the order in which the
    // operations were queued.
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{50, 150, 15, 9, 180, 183, 183, 183, 183}))
        << "the refused cycle and read made way for the next";
}

TEST_F(CoreLiveViewTest, AValueTheDeviceRefusesIsTakenBackAndMarkedNotUpToDate)
{
    SetOnline(511, L"BEFORE");
    m_image.SetField("write_protect", {1});
    VARIANT_BOOL posted = VARIANT_FALSE;
    ASSERT_EQ(m_core.RequestApplyData(0, _bstr_t(L"<ApplyData parameterId='511' newValue='AFTER'/>"), 511,
                                      _bstr_t(L"AFTER"), VARIANT_FALSE, &posted),
              S_OK);
    // Posted only says that the write was queued; the refusal comes later, on the worker.
    ASSERT_EQ(posted, VARIANT_TRUE);
    Drain(L"refused");
    EXPECT_EQ(Value(2, 511), L"BEFORE") << "the view shows what the device holds";
    EXPECT_FALSE(Online(511).IsValueUpToDate());
    EXPECT_NE(m_log.IndexOf(Notification(kOnline, 100, L"511")), -1);
    EXPECT_EQ(m_log.IndexOf(L"dataSetState 1"), -1) << "nothing was changed in the device";

    // The same order succeeds once the protection is gone, so the earlier refusal leaves nothing
    // behind that blocks the value.
    m_image.SetField("write_protect", {0});
    m_log.Clear();
    ASSERT_EQ(m_core.RequestApplyData(0, _bstr_t(L"<ApplyData parameterId='511' newValue='AFTER'/>"), 511,
                                      _bstr_t(L"AFTER"), VARIANT_FALSE, &posted),
              S_OK);
    Drain(L"taken");
    EXPECT_EQ(Value(2, 511), L"AFTER");
    EXPECT_NE(m_log.IndexOf(L"dataSetState 1"), -1);
}

TEST_F(CoreLiveViewTest, AValueTheParameterRefusesIsNotSentAndItsTextReachesTheUser)
{
    GetLanguageSupport().AddText(L"UISERVICE_READ_ONLY_PARAM", L"Read only.");
    constexpr LONG kDeviceType = 470;
    SetOnline(511, L"BEFORE");
    const std::wstring deviceType = Value(2, kDeviceType);
    const std::wstring tooLong = L"LONGER THAN SIXTEEN CHARACTERS";
    _bstr_t ownText;
    // Data set 1 is asked for the refusal text, so the test does not depend on its wording and the
    // online value stays untouched. The text has 30 characters where 16 are allowed.
    ASSERT_FALSE(m_core.Model().GetParameters()->GetDataSet(1)->GetPrimitiveParameter(511)->SetFromEngineeringValue(
        _bstr_t(tooLong.c_str()), ownText));
    ASSERT_GT(ownText.length(), 0u);
    struct Case {
        LONG id;
        std::wstring value;
        std::wstring refusal;
    };
    // The first value is refused by the parameter's own check, the second because the parameter is
    // read only. Both are posted and then stopped on the worker before any exchange.
    const Case cases[] = {{511, tooLong, ownText.wstr()}, {kDeviceType, L"1", L"Read only."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::wstring before = Value(2, c.id);
        VARIANT_BOOL posted = VARIANT_FALSE;
        const std::wstring applyData =
            L"<ApplyData parameterId='" + std::to_wstring(c.id) + L"' newValue='" + c.value + L"'/>";
        ASSERT_EQ(m_core.RequestApplyData(0, _bstr_t(applyData.c_str()), c.id, _bstr_t(c.value.c_str()), VARIANT_FALSE,
                                          &posted),
                  S_OK);
        ASSERT_EQ(posted, VARIANT_TRUE);
        Drain(L"refused " + std::to_wstring(c.id));
        EXPECT_TRUE(m_device.Commands().empty()) << "nothing is sent to the device";
        EXPECT_EQ(Value(2, c.id), before);
        EXPECT_EQ(m_log.IndexOf(L"dataSetState 1"), -1) << "nothing was changed in the device";
        EXPECT_EQ(m_log.With(L"error "), std::vector<std::wstring>{L"error " + c.refusal});
        // Cleared so that the next case finds exactly its own error.
        m_log.Clear();
    }
    EXPECT_EQ(Value(2, kDeviceType), deviceType);
}

TEST_F(CoreLiveViewTest, EachChartIsExportedForItsControlAndAnUnwritablePathSendsNothing)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-liveview-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::wstring online = (folder / "online.csv").wstring();
    const std::wstring observe = (folder / "observe.csv").wstring();
    // The subfolder "missing" is not created, so no file can be opened there.
    const std::wstring unwritable = (folder / "missing" / "chart.csv").wstring();
    EXPECT_TRUE(Session(0, 22));
    EXPECT_TRUE(Session(0, 24, online.c_str()));
    // The observe chart has taken no sample here and is exported all the same.
    EXPECT_TRUE(Session(2, 25, observe.c_str()));
    EXPECT_TRUE(Session(0, 24, unwritable.c_str()));
    Drain(L"exported");
    const auto events = ControlEvents();
    ASSERT_EQ(events.size(), 4u);
    // Only the start is compared, since the chart's parameters follow as text. The 1901 events
    // carry the path of the written file instead.
    EXPECT_EQ(events[0].rfind(Notification(kOnline, 1900, L""), 0), 0u);
    EXPECT_EQ(events[1], Notification(kOnline, 1901, online));
    EXPECT_EQ(events[2], Notification(kObserve, 1901, observe));
    EXPECT_EQ(events[3].rfind(L"dialog ", 0), 0u) << "the message, and no 1901";
    EXPECT_TRUE(std::filesystem::exists(online));
    EXPECT_TRUE(std::filesystem::exists(observe));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(CoreLiveViewTest, AQueuedCommandRunsOnTheWorkerAndABrokenOneDoesNotStopIt)
{
    EXPECT_TRUE(Session(0, 17, L"<CommandIdentifier commandNumber='13' commandTransaction='0'/>"));
    // Accepted like the others, because the text is examined only on the worker. It sends nothing,
    // and command 12 behind it still runs.
    EXPECT_TRUE(Session(0, 17, L"<Other/>"));
    EXPECT_TRUE(Session(0, 17, L"<CommandIdentifier commandNumber='12' commandTransaction='0'/>"));
    Drain(L"commands");
    EXPECT_EQ(m_device.Commands(), (std::vector<int>{13, 12}));
}

} // namespace
