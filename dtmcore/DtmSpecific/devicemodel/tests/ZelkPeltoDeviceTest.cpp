// The device model of this transmitter with its real tables against the simulated transmitter.
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/NumericRange.h"
#include "DeviceModel/services/DownloadService.h"
#include "DeviceModel/services/HARTExportService.h"
#include "DeviceModel/services/OnlineConsistencyService.h"
#include "DeviceModel/services/UploadService.h"
#include "DeviceModel/services/tests/ChannelDoubles.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "tools/simhart/PeltoDeviceImage.h"

#include <gtest/gtest.h>

namespace {

// A command as the device received it: its number and its request data (for an extended command
// without the number in front). The transactions of one command differ in their request data:
// 54 by the device-variable code, 523/0 and 523/1, 183/0 to 183/3 by their start points and 9/1 by
// its constant codes.
using Use = std::pair<int, std::wstring>;

// Each entry is one read of the linearisation table. The first request byte is the start point and
// moves on by 8 (0x00, 0x08, 0x10, 0x18, so 0, 8, 16 and 24), while the second byte stays 8.
const Use k183[] = {{183, L"0008"}, {183, L"0808"}, {183, L"1008"}, {183, L"1808"}};

// Builds the expected requests of an upload without its identity check. The parameter counts the
// command 183 reads beyond the first one, which is sent in any case: 0 gives 8 + 1 + 20 = 29
// requests, 3 gives 32. It must stay within 0 to 3, as k183 has four entries.
std::vector<Use> UploadList(int linearisationReads)
{
    std::vector<Use> list = {{50, L""},  {54, L"01"},    {54, L"02"},    {54, L"03"},
                             {520, L""}, {523, L"0030"}, {523, L"3028"}, {180, L""}};
    list.insert(list.end(), k183, k183 + 1 + linearisationReads);
    const std::vector<Use> rest = {{190, L""},         {130, L""}, {140, L""}, {150, L""}, {151, L""},
                                   {152, L""},         {156, L""}, {165, L""}, {172, L""}, {0, L""},
                                   {9, L"01020300F5"}, {7, L""},   {14, L""},  {15, L""},  {12, L""},
                                   {13, L""},          {16, L""},  {20, L""},  {90, L""},  {95, L""}};
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

// Gives each test its own device model, initialised against a freshly installed device image. The
// declaration order of the members matters: m_useClock is built from m_clock, and m_model comes
// last so that it is destroyed first, while the doubles whose addresses it was given still exist.
class ZelkPeltoDeviceTest : public ::testing::Test {
protected:
    ZelkPeltoDeviceTest()
    {
        m_clock->SetSleepAdvancesClock(true);
        services_test::AddServiceTexts();
        GetLanguageSupport().AddText(L"SERIAL_NUMBER_MISMATCH_TITLE", L"Other device");
        // The first placeholder takes the stored serial number and the second the connected one.
        // The identity test compares the finished sentence, so a change of this wording has to be
        // made there too.
        GetLanguageSupport().AddText(L"SERIAL_NUMBER_MISMATCH_MESSAGE", L"Stored %s, connected %s.");
        // The image has to answer before the model is initialised, so that anything the start-up
        // asks already meets a complete device.
        m_image.InstallOn(m_device);
        // Behind the CDTMBase pointer there is only the address of an int. It serves as a non-null
        // value, and the fixture depends on nothing reading an object through it.
        m_model.InitializeFromBundle(reinterpret_cast<CDTMBase*>(&m_dtmBaseStandIn),
                                     std::make_unique<CHartBaseLibraryInterfaces>(&m_frame, &m_ui, L"/nowhere/",
                                                                                  nullptr, &m_container, nullptr,
                                                                                  &m_frame, &m_persistence, &m_device),
                                     &m_channels, CDeviceModelBase::kMenuBuildingUIService, L"PELTOOffline.UICtrl",
                                     L"ZELK_HART_PELTO_Online.UICtrl");
        // Drops whatever the initialisation sent, so that Sent() starts with the first request
        // that the test body causes.
        m_device.ClearRequests();
    }

    // Returns the requests in the order the device logged them, without the first skip ones; a
    // skip beyond the end gives an empty list. It reads the log without clearing it, so a test
    // with several runs clears the log itself or sees the requests of all of them.
    std::vector<Use> Sent(size_t skip = 0) const
    {
        std::vector<Use> sent;
        const auto requests = m_device.Requests();
        for (size_t i = skip; i < requests.size(); ++i) {
            // Command byte 31 marks an extended command, whose 16-bit number fills the first two
            // data bytes, or four hex digits. For 523 (0x020B) the request 020B0030 therefore
            // becomes {523, "0030"}. The number itself is already in the command field.
            const bool extended = requests[i].commandByte == 31;
            sent.push_back({requests[i].command, extended ? requests[i].requestHex.substr(4) : requests[i].requestHex});
        }
        return sent;
    }
    // Reads a parameter as display text. Data set 1 is the offline one and 2 the online one.
    // Neither lookup is checked for null, so the id has to exist in the model's tables.
    std::wstring Value(LONG dataSet, LONG id)
    {
        return m_model.GetParameters()->GetDataSet(dataSet)->GetPrimitiveParameter(id)->GetEngineeringValue().wstr();
    }
    // The identity check of a transfer: command 0 and the serial number's read.
    static constexpr size_t kIdentityRequests = 2;

    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(5000);
    platform::ScopedClockForTesting m_useClock{m_clock};
    services_test::CapturingLogger m_logger;
    services_test::RecordingFrame m_frame;
    services_test::RecordingUIManager m_ui;
    services_test::ScriptedContainer m_container;
    services_test::RecordingPersistenceManager m_persistence;
    services_test::RecordingChannels m_channels;
    simhart::CSimulatedHartDevice m_device;
    simhart::CPeltoDeviceImage m_image;
    int m_dtmBaseStandIn = 0;
    CZelkPeltoDeviceModel m_model;
};

TEST_F(ZelkPeltoDeviceTest, TheStartUpChecksAndBuildsTheWholeTable)
{
    EXPECT_TRUE(m_frame.m_errors.empty());
    EXPECT_EQ(m_logger.Count(L"Device Model is up and running!"), 1);
    auto* communication = dynamic_cast<ICommandBasedCommunication*>(m_model.GetCommunicationService());
    ASSERT_NE(communication, nullptr);
    EXPECT_NE(communication->GetCommandAssembler()->GetCommand(523), nullptr);
    // Parameter 417 is the serial number, and resolving it to command 156 shows that the parameter
    // and command tables were linked. The identity check relies on the same pair.
    EXPECT_EQ(communication->GetCommandSelector()->GetCommandIdentifierForParameter(417, false).m_commandNumber, 156);
    EXPECT_TRUE(m_model.GetUploadService()->ContainsParameter(417)) << "the upload parameter list";
}

TEST_F(ZelkPeltoDeviceTest, TheUploadSendsItsTwentyNineCommandsAndFillsTheOfflineDataSet)
{
    IUploadService* upload = m_model.GetUploadService();
    ASSERT_TRUE(upload->PrepareUpload());
    // Starts with the opposite of the expected result, so the check below also proves that the
    // service writes the flag.
    bool cancelled = true;

    EXPECT_TRUE(upload->PerformUploadFromDevice(cancelled));

    EXPECT_FALSE(cancelled);
    const std::vector<Use> sent = Sent();
    ASSERT_GE(sent.size(), kIdentityRequests);
    EXPECT_EQ((std::vector<Use>(sent.begin(), sent.begin() + kIdentityRequests)),
              (std::vector<Use>{{0, L""}, {156, L""}}));
    // No additional 183 is expected because the image has 2 points in use, as the check of
    // parameter 303 below confirms, and one read covers 8 points.
    EXPECT_EQ((std::vector<Use>(sent.begin() + kIdentityRequests, sent.end())), UploadList(0));
    EXPECT_EQ(Value(1, 417), L"PT001234567");
    EXPECT_EQ(Value(1, 4), L"UNIT-7");
    EXPECT_EQ(Value(1, 303), L"2");
    // Parameter 417 would not serve for this check, because IsExpectedDeviceTypeConnected stores
    // the serial number in data set 2 by itself.
    EXPECT_EQ(Value(2, 4), L"") << "the online data set is not written";
    EXPECT_TRUE(m_logger.Details(L"Error during upload").empty());
    // State 3 reports that all data is loaded. It has to appear exactly once, after a complete
    // upload.
    EXPECT_EQ(m_frame.m_states, std::vector<LONG>{3});
    EXPECT_EQ(m_frame.Percents().back(), 100);
}

// One read covers 8 points, so the reads needed are the points divided by 8 and rounded up, and
// the first of them is already in the base list. 9 points need 2 reads, so 1 extra; 24 need 3, so
// 2 extra; 25 need 4, so 3 extra. The cases sit on both sides of these steps.
TEST_F(ZelkPeltoDeviceTest, MorePointsInUseAddTheLinearisationReads)
{
    const struct {
        BYTE points;
        int extraReads;
    } cases[] = {{8, 0}, {9, 1}, {24, 2}, {25, 3}, {32, 3}};
    for (const auto& c : cases) {
        // Only the device's value changes between the runs. As the request list follows it within
        // the same run, the upload has to decide on the extra reads from the value it has just
        // read, not from the one the previous case left in the data set.
        m_image.SetField("points_to_use", {c.points});
        m_device.ClearRequests();
        bool cancelled = true;
        // No PrepareUpload comes before this call: the upload also runs when the caller has not
        // prepared it.
        EXPECT_TRUE(m_model.GetUploadService()->PerformUploadFromDevice(cancelled)) << int{c.points};
        const std::vector<Use> sent = Sent(kIdentityRequests);
        EXPECT_EQ(sent, UploadList(c.extraReads)) << int{c.points};
        EXPECT_EQ(Value(1, 303), std::to_wstring(c.points));
    }
}

TEST_F(ZelkPeltoDeviceTest, TheOnlineConsistencySendsItsFifteenCommands)
{
    EXPECT_TRUE(m_model.GetOnlineConsistencyService()->CreateConsistentOnlineDataSet());

    // The order is part of the expectation. Unlike the upload, this run starts without an identity
    // check, so the whole log is compared without a skip; the 156 here belongs to the list itself.
    // Command 180 is read but no 183, so the linearisation points are not refreshed.
    const std::vector<Use> expected = {{13, L""},  {15, L""},   {20, L""},   {156, L""},     {520, L""},
                                       {50, L""},  {54, L"01"}, {54, L"02"}, {54, L"03"},    {48, L""},
                                       {172, L""}, {180, L""},  {190, L""},  {523, L"0030"}, {523, L"3028"}};
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(m_model.GetOnlineConsistencyService()->IsConsistent());
    EXPECT_EQ(Value(2, 417), L"PT001234567");
    EXPECT_EQ(Value(2, 4), L"UNIT-7");
    EXPECT_EQ(m_ui.Texts(142), std::vector<std::wstring>{L"success"});
}

// Unit and density have to arrive as a pair. If a new unit made the data set convert the value it
// holds, or a value were checked against the limits of the previous unit, the density would differ
// from the device's. The third case returns to the first unit, which shows that nothing of the
// second one lingers.
TEST_F(ZelkPeltoDeviceTest, AnUploadOfADeviceWithAnotherDensityUnitKeepsTheDevicesDensity)
{
    IVirtualMemory* offline = m_model.GetParameters()->GetDataSet(1);
    // The density bytes are big-endian IEEE 754 floats: 3F 86 66 66 is 1.05 and 42 83 00 00 is
    // 65.5. Because no conversion may take place, the results are compared for exact equality.
    const struct {
        BYTE unit;
        std::vector<BYTE> density;
        float expected;
    } uploads[] = {{96, {0x3F, 0x86, 0x66, 0x66}, 1.05f},
                   {94, {0x42, 0x83, 0x00, 0x00}, 65.5f},
                   {96, {0x3F, 0x86, 0x66, 0x66}, 1.05f}};
    for (const auto& upload : uploads) {
        m_image.SetField("density_unit", {upload.unit});
        m_image.SetField("density", upload.density);
        bool cancelled = true;
        ASSERT_TRUE(m_model.GetUploadService()->PerformUploadFromDevice(cancelled)) << int{upload.unit};
        EXPECT_EQ(offline->GetPrimitiveParameter(421)->GetValueWrapper()->GetUInt8(), upload.unit);
        EXPECT_EQ(offline->GetPrimitiveParameter(422)->GetValueWrapper()->GetFloat(), upload.expected)
            << int{upload.unit};
    }
}

// Parameters 421 and 422 hold the device's density unit and density, 600 and 190 the guided
// setup's copy of them. The test takes both data sets through a good upload, a failed one with its
// restore, another good one and a consistency run, and only then looks at the values.
TEST_F(ZelkPeltoDeviceTest, AFailedUploadAndTheConsistencyReadLeaveTheGuidedSetupsDensityAsItWas)
{
    // The device keeps its density (1.0) in grams per cubic centimetre, a unit that the guided
    // setup's copy (kilograms per litre) does not list.
    m_image.SetField("density_unit", {91});
    m_image.SetField("density", {0x3F, 0x80, 0x00, 0x00});
    IUploadService* upload = m_model.GetUploadService();
    bool cancelled = true;
    ASSERT_TRUE(upload->PerformUploadFromDevice(cancelled));
    // A reply for another command fails the next upload after the density was read.
    m_device.AnswerForOtherCommand(1, 172);
    // Only one reply is falsified, so this run fails at command 172 and has to restore the data
    // set, while the next run gets through.
    EXPECT_FALSE(upload->PerformUploadFromDevice(cancelled));
    EXPECT_TRUE(upload->PerformUploadFromDevice(cancelled));
    // The online data set reads the density too, then is made consistent with the device.
    m_model.GetCommunicationService()->ReadParameter(422);
    EXPECT_TRUE(m_model.GetOnlineConsistencyService()->CreateConsistentOnlineDataSet());

    // The first pair has to follow the device to unit 91, while the copy stays at unit 96 and 1.0.
    // A copy overwritten with 91 would hold a unit that its own list lacks.
    for (LONG dataSet : {1, 2}) {
        IVirtualMemory* values = m_model.GetParameters()->GetDataSet(dataSet);
        EXPECT_EQ(values->GetPrimitiveParameter(421)->GetValueWrapper()->GetUInt8(), 91) << dataSet;
        EXPECT_EQ(values->GetPrimitiveParameter(422)->GetValueWrapper()->GetFloat(), 1.0f) << dataSet;
        EXPECT_EQ(values->GetPrimitiveParameter(600)->GetValueWrapper()->GetUInt8(), 96) << dataSet;
        EXPECT_EQ(values->GetPrimitiveParameter(190)->GetValueWrapper()->GetFloat(), 1.0f) << dataSet;
    }
}

TEST_F(ZelkPeltoDeviceTest, AnUploadGivesTheOffsetsTheLimitsOfTheSensorLimitsRead)
{
    // Pressure sensor limits -1 and 10 bar, level 0 and 20 m.
    ASSERT_EQ(m_image.Field("dv1.usl"), simhart::FromHex(L"41200000"));
    ASSERT_EQ(m_image.Field("dv1.lsl"), simhart::FromHex(L"BF800000"));
    bool cancelled = true;
    ASSERT_TRUE(m_model.GetUploadService()->PerformUploadFromDevice(cancelled));
    IVirtualMemory* offline = m_model.GetParameters()->GetDataSet(1);
    const auto range = [&](LONG id) {
        const CNumericRange* ranges = offline->GetNumericParameter(id)->GetRanges();
        return std::pair<double, double>(ranges->GetMinimum(), ranges->GetMaximum());
    };
    // Both results fit a symmetric window of 20 per cent of the sensor span: for pressure 0.2 *
    // (10 - -1) = 2.2, for level 0.2 * (20 - 0) = 4.0. The tolerance allows for rounding in that
    // calculation.
    EXPECT_NEAR(range(423).first, -2.2, 1e-9);
    EXPECT_NEAR(range(423).second, 2.2, 1e-9);
    EXPECT_NEAR(range(424).first, -4.0, 1e-9);
    EXPECT_NEAR(range(424).second, 4.0, 1e-9);
    _bstr_t message;
    // Shows that the new limits are enforced and not merely stored: a value far below -2.2 is
    // refused by the return value.
    EXPECT_FALSE(offline->GetNumericParameter(423)->SetFromEngineeringValue(_bstr_t(L"-47110"), message));
}

TEST_F(ZelkPeltoDeviceTest, TheOnlineConsistencyReEvaluatesEveryRuleWhenOneFails)
{
    // A primary variable code without device variable: its rule fails, every other one runs.
    m_image.SetField("pv_code", {0x04});
    m_image.SetField("standardized_status_1", {0x00});
    IVirtualMemory* online = m_model.GetParameters()->GetDataSet(2);
    auto* status = dynamic_cast<CBitEnumParameter*>(online->GetParameter(-256));
    ASSERT_NE(status, nullptr);
    // Sets a class that differs from the image's, so finding 7 after the run proves that the rule
    // for the status map was evaluated again.
    status->SetBitStatusClass(1, 1);

    EXPECT_TRUE(m_model.GetOnlineConsistencyService()->CreateConsistentOnlineDataSet());

    // A failing rule does not count as a failed read: the data set is still consistent, the code 4
    // is stored as received, and the frame gets no error.
    EXPECT_TRUE(m_model.GetOnlineConsistencyService()->IsConsistent());
    EXPECT_EQ(online->GetPrimitiveParameter(539)->GetValueWrapper()->GetUInt8(), 4);
    // The status map of the image classifies the bit as a failure.
    EXPECT_EQ(status->GetBitStatusClass(1), 7);
    // The display format of another parameter is set by a different rule, so it serves as a second
    // witness that the evaluation did not stop at the failing one.
    EXPECT_EQ(dynamic_cast<CNumericParameter*>(online->GetParameter(119))->GetOptions().GetDisplayFormat(),
              _bstr_t(L"%.3f"));
    EXPECT_TRUE(m_frame.m_errors.empty());
}

TEST_F(ZelkPeltoDeviceTest, TheOnlineConsistencyCompletesWithAnAdditionalStatusOfOtherLength)
{
    // Devices answer command 48 with as many status bytes as their revision has.
    for (int delta : {-1, 2}) {
        SCOPED_TRACE(delta);
        m_image.SetField("standardized_status_0", {0x04});
        // Changes the length of a single reply to command 48, once one byte shorter and once two
        // bytes longer. The status byte checked below has to be taken over in both cases, and the
        // run must not fail over the bytes that are absent or surplus.
        m_device.ChangeReplyLength(delta, 1, 48);
        EXPECT_TRUE(m_model.GetOnlineConsistencyService()->CreateConsistentOnlineDataSet());
        EXPECT_TRUE(m_model.GetOnlineConsistencyService()->IsConsistent());
        EXPECT_EQ(m_model.GetParameters()->GetDataSet(2)->GetPrimitiveParameter(480)->GetValueWrapper()->GetUInt8(),
                  0x04);
        EXPECT_TRUE(m_frame.m_errors.empty());
    }
}

TEST_F(ZelkPeltoDeviceTest, TheIdentityCheckAsksOnlyForAnotherSerialNumber)
{
    IIdentificationService* identification = m_model.GetIdentificationService();
    // With an empty store the connected number is accepted without a question and becomes the
    // stored one. The next call and the refusal below compare against it.
    EXPECT_TRUE(identification->IsExpectedDeviceTypeConnected()) << "nothing stored yet";
    EXPECT_TRUE(identification->IsExpectedDeviceTypeConnected()) << "the same device";
    EXPECT_TRUE(m_container.m_messages.empty());

    const std::string other = "PT007654321";
    m_image.SetField("serial_number", std::vector<BYTE>(other.begin(), other.end()));
    m_container.AnswerAsTheFrame(L"buttonNo");
    EXPECT_FALSE(identification->IsExpectedDeviceTypeConnected());
    ASSERT_EQ(m_container.m_messages.size(), 1u);
    EXPECT_NE(m_container.m_messages[0].find(L"Stored PT001234567, connected PT007654321."), std::wstring::npos);
    // Keeping the old number is what makes the next call ask again. Had the refused number been
    // stored, the following check would pass without a question.
    EXPECT_EQ(Value(2, 417), L"PT001234567") << "a refused device's number is not stored";
    EXPECT_FALSE(identification->IsExpectedDeviceTypeConnected()) << "asked again, refused again";
    EXPECT_EQ(m_container.m_messages.size(), 2u);
    // The container keeps its answer until it is given another, which is why the second refusal
    // above needed no new one. Accepting raises the count of questions to 3, and the final check
    // leaves it there.
    m_container.AnswerAsTheFrame(L"buttonYes");
    EXPECT_TRUE(identification->IsExpectedDeviceTypeConnected());
    EXPECT_EQ(m_container.m_messages.size(), 3u);
    EXPECT_EQ(Value(2, 417), L"PT007654321");
    EXPECT_TRUE(identification->IsExpectedDeviceTypeConnected()) << "the accepted number is the stored one";
    EXPECT_EQ(m_container.m_messages.size(), 3u);
}

TEST_F(ZelkPeltoDeviceTest, ASerialNumberReadThatTimesOutFailsOneUploadAndTheNextOneRuns)
{
    IUploadService* upload = m_model.GetUploadService();
    ASSERT_TRUE(upload->PrepareUpload());
    // Command 156 is sent by the identity check and again later by the upload list. A single
    // timeout hits the first of these, so the failure falls before the list begins. There it
    // leaves the upload as an exception, whereas a timeout within the list makes the upload return
    // false.
    m_device.TimeOut(1, 156);
    m_device.SetExchangeTimeout(1);
    bool cancelled = true;
    EXPECT_THROW(upload->PerformUploadFromDevice(cancelled), CBaseException);
    EXPECT_EQ(Sent(), (std::vector<Use>{{0, L""}, {156, L""}})) << "nothing after the identity check";

    // Preparing again has to succeed: a preparation still open after the exception would block
    // every later upload.
    ASSERT_TRUE(upload->PrepareUpload()) << "the failed check ended the preparation";
    EXPECT_TRUE(upload->PerformUploadFromDevice(cancelled));
    EXPECT_EQ(Value(1, 417), L"PT001234567");
}

TEST_F(ZelkPeltoDeviceTest, TheDownloadSendsCommandZeroAlone)
{
    bool cancelled = true;
    EXPECT_TRUE(m_model.GetDownloadService()->PerformDownloadToDevice(cancelled));
    // Three requests are sent in all: the two of the identity check, then the single command 0 of
    // the download list.
    EXPECT_EQ(Sent(kIdentityRequests), (std::vector<Use>{{0, L""}}));
}

// Publishes each value with its read command at transaction 0 and with an empty identifier in
// place of a write command. The resulting documents therefore need a ReadCommand with at least one
// channel reference and no WriteCommand. The channels are expected in the order in which they were
// added.
TEST_F(ZelkPeltoDeviceTest, TwelveProcessChannelsWithValidDocuments)
{
    const struct {
        LONG id;
        const wchar_t* name;
        int command;
    } published[] = {{514, L"device_specific_status_0", 48},
                     {515, L"device_specific_status_1", 48},
                     {516, L"device_specific_status_2", 48},
                     {517, L"device_specific_status_3", 48},
                     {518, L"device_specific_status_4", 48},
                     {519, L"device_specific_status_5", 48},
                     {479, L"extended_fld_device_status", 48},
                     {441, L"operating_mode_code", 48},
                     {480, L"standardized_status_0", 48},
                     {481, L"standardized_status_1", 48},
                     {602, L"pv_unit", 1},
                     {601, L"pv_value", 1}};
    auto* exportService = dynamic_cast<CHARTExportService*>(m_model.GetExportService());
    ASSERT_NE(exportService, nullptr);
    for (const auto& value : published) {
        EXPECT_TRUE(
            exportService->AddProcessChannel(value.id, CCommandIdentifier(value.command, 0), CCommandIdentifier()))
            << value.id;
    }
    ASSERT_EQ(m_channels.m_added.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        const std::wstring id = std::wstring(published[i].name) + L"_Id";
        EXPECT_EQ(m_channels.m_added[i].first, id);
        CComQIPtr<IChannelConfiguration> channel(m_channels.m_added[i].second);
        // This cast is unchecked and holds only as long as RecordingChannels hands out FakeChannel
        // objects.
        auto* fake = static_cast<services_test::FakeChannel*>(channel.p);
        EXPECT_TRUE(services_test::Validates(fake->m_xml.c_str())) << published[i].name;
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(_bstr_t(fake->m_xml.c_str()), false, &g_NullNamespaceManager);
        EXPECT_EQ(CXMLUtilities::GetAttributeValue(document, L"/FDT/FDTChannel", L"fdt:id", true).wstr(), id);
        EXPECT_EQ(CXMLUtilities::GetAttributeValue(document, L"//ReadCommand", L"commandNumber", true).wstr(),
                  std::to_wstring(published[i].command));
        CComPtr<IXMLDOMNodeList> references;
        ASSERT_EQ(document->selectNodes(CComBSTR(L"//ReadCommand/Reply/fdt:ChannelReference"), &references), S_OK);
        LONG count = 0;
        references->get_length(&count);
        EXPECT_GT(count, 0) << published[i].name;
        CComPtr<IXMLDOMNodeList> writes;
        ASSERT_EQ(document->selectNodes(CComBSTR(L"//WriteCommand"), &writes), S_OK);
        // Starts at -1 so that a get_length that fails without setting the count cannot pass for
        // the expected 0.
        LONG writeCount = -1;
        writes->get_length(&writeCount);
        EXPECT_EQ(writeCount, 0);
    }
}

} // namespace
