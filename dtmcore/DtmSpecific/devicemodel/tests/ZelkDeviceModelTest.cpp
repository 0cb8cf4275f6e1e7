/*
 * Checks the transmitter's identity check and the wiring of its device model against a simulated
 * device. The identification tests store a serial number in the online data set, run the check,
 * and then look at the commands sent, the questions asked and the number left in the data set.
 * BenchDeviceModel lends the bench's parameters and communication to the service under test. The
 * last two tests cover the initializer that sets the expected identity and the start-up of the
 * real device model.
 */
#include "DeviceModel/services/SynchroniseService.h"
#include "dtmcore/DtmSpecific/devicemodel/DeviceModelServicesInitializer.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkIdentificationService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDeviceModel.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDownloadService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoOnlineConsistencyService.h"
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoUploadService.h"
#include "dtmcore/DtmSpecific/devicemodel/tests/ZelkTestBench.h"

#include <gtest/gtest.h>

namespace {

using zelk_test::ZelkTestBench;

// The device model as the identity check sees it: the bench's parameters and communication.
class BenchDeviceModel : public IDeviceModel {
public:
    // The bench is held by reference and must outlive this object. Services that these tests do
    // not need are answered with null.
    explicit BenchDeviceModel(ZelkTestBench& bench) : m_bench(bench) {}
    IParameters* GetParameters() override { return &m_bench.m_parameters; }
    ICommunication* GetCommunicationService() override { return &m_bench.m_service; }
    IUIService* GetUIService() override { return nullptr; }
    IUploadService* GetUploadService() override { return nullptr; }
    IObserveService* GetObserveService() override { return nullptr; }
    IDownloadService* GetDownloadService() override { return nullptr; }
    CSynchroniseService* GetSynchroniseService() override { return nullptr; }
    IDocumentationService* GetDocumentationService() override { return nullptr; }
    IReservedService* GetReservedService() override { return nullptr; }
    IIdentificationService* GetIdentificationService() override { return m_identification; }
    IPersistenceService* GetPersistenceService() override { return nullptr; }
    IExportService* GetExportService() override { return nullptr; }
    IOperations* GetOperations() override { return nullptr; }
    IOnlineConsistencyService* GetOnlineConsistencyService() override { return nullptr; }
    ICommonServices* GetCommonServices() override { return &m_bench.m_common; }

    ZelkTestBench& m_bench;
    // Null until a test sets it; the initializer test points it at its own service, which stays
    // owned by the test.
    IIdentificationService* m_identification = nullptr;
};

// The texts and the expected identity are set up before each test, so a test has to store a serial
// number and, where a question is expected, script the answer.
class ZelkIdentificationTest : public ::testing::Test {
protected:
    ZelkIdentificationTest()
    {
        GetLanguageSupport().AddText(L"SERIAL_NUMBER_MISMATCH_TITLE", L"Other device");
        GetLanguageSupport().AddText(L"SERIAL_NUMBER_MISMATCH_MESSAGE", L"Stored %s, connected %s. Go on?");
        // The last value fits the reply built by Command0Reply(2); a reply built with 3 does not
        // match.
        m_service.SetExpectedIdentity(107, 233, 2);
    }
    void Store(const wchar_t* serialNumber)
    {
        _bstr_t reason;
        // A failed ASSERT leaves this helper but not the test that called it, so the test would go
        // on with the old number.
        ASSERT_TRUE(m_bench.m_online.GetPrimitiveParameter(417)->SetFromEngineeringValue(serialNumber, reason));
    }

    // The order of declaration matters: the model refers to the bench, and the service is given
    // pointers to both. They are destroyed in the reverse order.
    ZelkTestBench m_bench;
    BenchDeviceModel m_model{m_bench};
    CZelkIdentificationService m_service{&m_bench.m_device, &m_model, &m_bench.m_container};
};

TEST_F(ZelkIdentificationTest, TheSameSerialNumberOrNoneStoredIsAcceptedWithoutAQuestion)
{
    // The first round has equal numbers, the second an empty stored one. In both, the number read
    // from the device ends up in the data set.
    for (const wchar_t* stored : {L"SN000001", L""}) {
        Store(stored);
        // Forgets the requests of the round before, so the comparison below sees one check.
        m_bench.m_device.ClearRequests();
        EXPECT_TRUE(m_service.IsExpectedDeviceTypeConnected()) << stored;
        // The exact list also fixes the order: the identity is checked with command 0 before
        // command 12 fetches the serial number.
        EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{0, 12})) << "the serial number is read";
        EXPECT_EQ(m_bench.Online(417), L"SN000001");
    }
    EXPECT_TRUE(m_bench.m_container.m_messages.empty());
}

TEST_F(ZelkIdentificationTest, AnotherSerialNumberIsAcceptedOnlyWhenTheUserSaysYes)
{
    // The frame's answers, as its answer document names the pressed button.
    const struct {
        // Three answers other than yes are tried, so a closed or unanswered dialog must count as a
        // refusal just like a plain no.
        const wchar_t* answer;
        bool accepted;
    } cases[] = {{L"buttonNo", false}, {L"buttonCancel", false}, {L"nobutton", false}, {L"buttonYes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Stored again in each round, so a round does not depend on what the previous check left
        // in the data set.
        Store(L"SN999999");
        m_bench.m_container.m_messages.clear();
        m_bench.m_container.AnswerAsTheFrame(c.answer);
        EXPECT_EQ(m_service.IsExpectedDeviceTypeConnected(), c.accepted);
        ASSERT_EQ(m_bench.m_container.m_messages.size(), 1u);
        const std::wstring& message = m_bench.m_container.m_messages[0];
        // The stored number comes first and the connected one second. That the connected one
        // appears at all shows it was read before the question.
        EXPECT_NE(message.find(L"Stored SN999999, connected SN000001. Go on?"), std::wstring::npos) << message;
        EXPECT_NE(message.find(L"Other device"), std::wstring::npos);
        EXPECT_NE(message.find(L"messageQuestion"), std::wstring::npos);
        EXPECT_NE(message.find(L"buttonsYesNo"), std::wstring::npos);
        // After a yes the data set keeps the number of the connected device. After a refusal it
        // must hold the stored number again, or the next check would find them equal and not ask.
        EXPECT_EQ(m_bench.Online(417), c.accepted ? L"SN000001" : L"SN999999")
            << "read before the question; a refused number is not kept";
        EXPECT_EQ(m_bench.m_device.Commands().back(), 12) << "read before the question";
    }
}

TEST_F(ZelkIdentificationTest, AFormatInTheTranslatedQuestionIsFilledSafely)
{
    // The text has conversions that do not fit and more of them than the two serial numbers can
    // fill. Given to a printf-style function, %d would take a string pointer for a number and %n
    // would write through an argument that was never passed. The check must still ask once and
    // accept the answer.
    GetLanguageSupport().AddText(L"SERIAL_NUMBER_MISMATCH_MESSAGE", L"%d %s %s %s %n");
    Store(L"SN999999");
    m_bench.m_container.AnswerAsTheFrame(L"buttonYes");
    EXPECT_TRUE(m_service.IsExpectedDeviceTypeConnected());
    ASSERT_EQ(m_bench.m_container.m_messages.size(), 1u);
}

TEST_F(ZelkIdentificationTest, AnotherDeviceRevisionFailsBeforeTheSerialNumber)
{
    Store(L"SN999999");
    // Replaces the answer to command 0 with one built with 3, while the fixture expects 2.
    m_bench.m_device.SetAnswer(0, 0, simhart::SimAnswer::Hex(zelk_test::Command0Reply(3)));

    EXPECT_FALSE(m_service.IsExpectedDeviceTypeConnected());

    // Command 12 is missing from the list, so the failed identity check ended the run. The stored
    // number is therefore untouched and no question was asked, although the numbers differ.
    EXPECT_EQ(m_bench.m_device.Commands(), std::vector<int>{0});
    EXPECT_EQ(m_bench.Online(417), L"SN999999");
    EXPECT_TRUE(m_bench.m_container.m_messages.empty());
}

TEST(DeviceModelServicesInitializerTest, SetsTheIdentityOfThisTransmitter)
{
    ZelkTestBench bench;
    BenchDeviceModel model(bench);
    // The plain HART service is enough here, because the initializer works on the service the
    // model returns and not on the transmitter's own class.
    CHARTIdentificationService identification(&bench.m_device);
    model.m_identification = &identification;
    CDeviceModelServicesInitializer(&model).Initialize();
    // Both directions are needed: the refused reply shows that an identity was really set and that
    // not just any answer passes.
    EXPECT_TRUE(identification.CheckCommand0Response(zelk_test::Command0Reply(2)));
    EXPECT_FALSE(identification.CheckCommand0Response(zelk_test::Command0Reply(3)));

    // Without a device model the failure is logged, not passed on.
    EXPECT_NO_THROW(CDeviceModelServicesInitializer(nullptr).Initialize());
    bool logged = false;
    for (const auto& record : bench.m_logger.Records()) {
        // One matching record is enough. The location is searched for the method name, so text
        // around the name does not matter.
        logged |= record.level == LOG_LEVEL_ERROR &&
                  record.location.find(L"CDeviceModelServicesInitializer::Initialize") != std::wstring::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(ZelkPeltoDeviceModelTest, StartsWithTheServicesOfThisTransmitter)
{
    ZelkTestBench bench;
    int dtmBaseStandIn = 0;
    CZelkPeltoDeviceModel model;
    // Runs the real start-up with the doubles of the bench. The int address takes the place of the
    // CDTMBase pointer and must not be dereferenced as one.
    model.InitializeFromBundle(reinterpret_cast<CDTMBase*>(&dtmBaseStandIn),
                               std::make_unique<CHartBaseLibraryInterfaces>(
                                   &bench.m_frame, &bench.m_ui, L"/nowhere/", nullptr, &bench.m_container, nullptr,
                                   &bench.m_frame, &bench.m_persistence, &bench.m_device),
                               nullptr, CDeviceModelBase::kMenuBuildingUIService, L"PELTOOffline.UICtrl",
                               L"ZELK_HART_PELTO_Online.UICtrl");

    // The cast succeeds only if the model recognised the HART bundle; with another bundle it would
    // have made no identification service.
    auto* identification = dynamic_cast<CZelkIdentificationService*>(model.GetIdentificationService());
    ASSERT_NE(identification, nullptr);
    // The matching reply shows that the start-up also ran the services initializer on this
    // service, since the test sets no identity itself.
    EXPECT_TRUE(identification->CheckCommand0Response(zelk_test::Command0Reply(2)));
    EXPECT_NE(dynamic_cast<CZelkPeltoUploadService*>(model.GetUploadService()), nullptr);
    EXPECT_NE(dynamic_cast<CZelkPeltoDownloadService*>(model.GetDownloadService()), nullptr);
    ASSERT_NE(model.GetSynchroniseService(), nullptr);
    // Compares addresses: the synchronise service must use the very upload and download the model
    // hands out, not a second pair.
    EXPECT_EQ(model.GetSynchroniseService()->GetUploadService(), model.GetUploadService());
    EXPECT_EQ(model.GetSynchroniseService()->GetDownloadService(), model.GetDownloadService());
    EXPECT_NE(dynamic_cast<CZelkPeltoOnlineConsistencyService*>(model.GetOnlineConsistencyService()), nullptr);
    // Looks up the same ids in both data sets, among them 303, the point count the upload relies
    // on, and 417, the serial number.
    for (LONG dataSet : {1, 2}) {
        for (LONG id : {-254, 303, 417, 538}) {
            EXPECT_TRUE(model.GetParameters()->GetDataSet(dataSet)->HasParameter(id)) << dataSet << " " << id;
        }
    }
    // A start-up that reported an error to the frame would fail here even though all services were
    // made.
    EXPECT_TRUE(bench.m_frame.m_errors.empty());
}

} // namespace
