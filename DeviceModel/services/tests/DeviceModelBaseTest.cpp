/*
 * Checks how the root of the device model builds its services, in which order it logs them and
 * what remains after a failed start. TestDeviceModel overrides factory operations so that they
 * create HART services over the fixture's doubles, or throw on request. A test makes a model and
 * calls Start, which puts the interface bundle in place and then runs Initialize; afterwards it
 * compares log records, frame errors and getters. The doubles belong to the fixture and are shared
 * by the models a test makes.
 */
#include "DeviceModel/services/DeviceModelBase.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/parameters/DummyUpdater.h"
#include "DeviceModel/services/ExportServiceBase.h"
#include "DeviceModel/services/HARTIdentificationService.h"
#include "DeviceModel/services/ParameterInitializerCustom.h"
#include "DeviceModel/services/PersistenceService.h"
#include "DeviceModel/services/SynchroniseService.h"
#include "DeviceModel/services/UploadService.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/UIService.h"
#include "dtmframework/foundation/LookupService.h"

#include <gtest/gtest.h>

namespace {

using services_test::CapturingLogger;
using services_test::RecordingFrame;
using services_test::RecordingPersistenceManager;
using services_test::RecordingUIManager;
using services_test::ScriptedContainer;

// A rule that keeps the menu builder it is handed and asks for a refresh of scope 2.
class MenuRule : public CDummyUpdater {
public:
    using CDummyUpdater::CDummyUpdater;
    UpdateScope SetMenuBuilder(IMenuBuilder* menuBuilder) override
    {
        // Calls CUpdaterBase by name and so passes over CDummyUpdater; this is the call that
        // stores the builder which MenuBuilderOf reads back.
        CUpdaterBase::SetMenuBuilder(menuBuilder);
        // A null builder asks for no refresh, so only a model with a menu builder produces the
        // refresh texts that the good start expects.
        return menuBuilder != nullptr ? 2 : 0;
    }
};

class OneParameterTable : public CParameterInitializerBase {
public:
    using CParameterInitializerBase::CParameterInitializerBase;
    void Initialize() override
    {
        // The parameter has to exist before the next line looks it up to attach the rule.
        CParameterFactory(m_pDataSet, m_pCommonServices).CreateNumericParameter(300, L"X", 10);
        m_pDataSet->GetPrimitiveParameter(300)->AddUpdater(new MenuRule(m_pDataSet, m_pOperations));
    }
};

// Works only after the initializers have run: parameter 300 must exist, and MenuRule must be its
// first updater, because index 0 is read without a check.
IMenuBuilder* MenuBuilderOf(IVirtualMemory* dataSet)
{
    return dataSet->GetPrimitiveParameter(300)->GetUpdaters()[0]->GetMenuBuilder();
}

// The device model of a test device: HART services over the simulated device; each factory
// operation can be told to fail.
class TestDeviceModel : public CDeviceModelBase {
public:
    // Each value except None makes one factory operation throw, and the kinds of exception differ
    // on purpose of coverage: a framework exception for Export, a standard one for Operations and
    // Initializers, and a plain int for OnlineConsistency. FailingStepTest expects a different
    // error code for each kind.
    enum class Failure { None, Export, Operations, Initializers, OnlineConsistency };

    // The references and pointers are borrowed, so the doubles must outlive the model. The fixture
    // ensures this, since its members are destroyed after the test body and the model local to it.
    TestDeviceModel(Failure failure, CDTMBase* dtmBase, RecordingFrame& frame, RecordingUIManager& ui,
                    ScriptedContainer& container, RecordingPersistenceManager& persistence,
                    CHartAccessSynchron* hartAccess)
        : m_failure(failure), m_frame(frame), m_ui(ui), m_container(container), m_persistence(persistence),
          m_hartAccess(hartAccess), m_dtmBase(dtmBase)
    {
    }

    // The bundle must be in place before Initialize, which refuses to start without it. Passing
    // false for withBundle leaves the pointer null to reach that refusal. The kind selects the UI
    // service.
    void Start(LONG kind, bool withBundle = true)
    {
        if (withBundle) {
            m_pBaseLibraryInterfaces = std::make_unique<CHartBaseLibraryInterfaces>(
                &m_frame, &m_ui, L"/nowhere/", nullptr, &m_container, nullptr, &m_frame, &m_persistence, m_hartAccess);
        }
        // The offline control's id comes before the online one; exchanged, the notification
        // targets of the two data sets would be exchanged too.
        Initialize(m_dtmBase, kind, nullptr, L"PELTOOffline.UICtrl", L"ZELK_HART_PELTO_Online.UICtrl");
    }

    using CDeviceModelBase::GetOfflineDataSet;
    using CDeviceModelBase::GetOnlineDataSet;
    CBaseLibraryInterfaces* Bundle() { return m_pBaseLibraryInterfaces.get(); }

protected:
    void NewCommunicationService() override
    {
        // Held by its concrete type until the bundle is set, then moved into the base's member.
        // The order test expects the log line below, so it belongs to the operation.
        auto service = std::make_unique<CHARTCommunicationService>(&m_container, &m_frame, &m_parameters,
                                                                   GetCommonServices(), &m_ui);
        service->SetBaseLibraryInterfaces(m_pBaseLibraryInterfaces.get());
        m_pCommunicationService = std::move(service);
        GetCommonServices()->GetLogger()->LogInfo(L"Communication is up and running!", L"");
    }
    void NewIdentificationService() override
    {
        m_pIdentificationService = std::make_unique<CHARTIdentificationService>(m_hartAccess);
        GetCommonServices()->GetLogger()->LogInfo(L"Identification Service is up and running!", L"");
    }
    void NewMethodLayer() override
    {
        // Thrown before the environment is created or the log line written, so a failed step
        // leaves neither behind.
        if (m_failure == Failure::Operations) {
            throw std::runtime_error("no method layer");
        }
        m_pMethodEnvironment = std::make_unique<CMethodEnvironment>(GetCommonServices());
        GetCommonServices()->GetLogger()->LogInfo(L"Method Layer is up and ready!", L"");
    }
    void NewExportService(CDTMBase*) override
    {
        if (m_failure == Failure::Export) {
            // Carries its own code, 512, which the test expects to find unchanged on the exception
            // that leaves Initialize.
            throw CBaseException(L"TestDeviceModel::NewExportService", 512, L"no export");
        }
        m_pExportService = std::make_unique<CExportServiceBase>(GetCommonServices(), &m_parameters);
    }
    void Callback_RunInitializers(CDeviceType*) override
    {
        if (m_failure == Failure::Initializers) {
            throw std::runtime_error("standard parameters failed");
        }
        // Both data sets get the same table, so parameter 300 and its rule exist once in each.
        // Only the online run is handed the common services.
        CHARTParameterInitializerOf<OneParameterTable>(GetOnlineDataSet(), GetCommonServices(), nullptr).Initialize();
        CHARTParameterInitializerOf<OneParameterTable>(GetOfflineDataSet(), nullptr, nullptr).Initialize();
    }
    void NewOnlineConsistencyService() override
    {
        if (m_failure == Failure::OnlineConsistency) {
            // An int has neither a message nor a code, so this reaches the handling for exceptions
            // of unknown type; the test expects code 516.
            throw 42;
        }
        CDeviceModelBase::NewOnlineConsistencyService();
    }

private:
    Failure m_failure;
    RecordingFrame& m_frame;
    RecordingUIManager& m_ui;
    ScriptedContainer& m_container;
    RecordingPersistenceManager& m_persistence;
    CHartAccessSynchron* m_hartAccess;
    CDTMBase* m_dtmBase;
};

class DeviceModelBaseTest : public ::testing::Test {
protected:
    // Puts the texts in place before a model is made, since the tests compare translated messages.
    DeviceModelBaseTest() { services_test::AddServiceTexts(); }

    std::unique_ptr<TestDeviceModel> Make(TestDeviceModel::Failure failure = TestDeviceModel::Failure::None)
    {
        return std::make_unique<TestDeviceModel>(failure, DtmBase(), m_frame, m_ui, m_container, m_persistence,
                                                 &m_device);
    }
    // The DTM base is only handed on by the root; any distinct address stands for it.
    CDTMBase* DtmBase() { return reinterpret_cast<CDTMBase*>(&m_dtmBaseStandIn); }

    // Keeps the info messages of the device model in the order they were logged. Messages that
    // begin with L"Device Model Logger" are dropped, as rfind with position 0 matches at the start
    // only. Without that filter the logger's own closing message could follow the shutdown message
    // that tests expect at the back.
    std::vector<std::wstring> InfoRecords() const
    {
        std::vector<std::wstring> messages;
        for (const auto& record : m_logger.Records()) {
            if (record.level == LOG_LEVEL_INFO && record.source == L">>DeviceModel<<" &&
                record.message.rfind(L"Device Model Logger", 0) != 0) {
                messages.push_back(record.message);
            }
        }
        return messages;
    }
    // Needs no filter on the text, unlike InfoRecords; level and source are enough to select the
    // records.
    std::vector<std::wstring> ErrorRecords() const
    {
        std::vector<std::wstring> messages;
        for (const auto& record : m_logger.Records()) {
            if (record.level == LOG_LEVEL_ERROR && record.source == L">>DeviceModel<<") {
                messages.push_back(record.message);
            }
        }
        return messages;
    }

    CapturingLogger m_logger;
    RecordingFrame m_frame;
    RecordingUIManager m_ui;
    ScriptedContainer m_container;
    RecordingPersistenceManager m_persistence;
    simhart::CSimulatedHartDevice m_device;
    int m_dtmBaseStandIn = 0;
};

TEST_F(DeviceModelBaseTest, BeforeTheStartOnlyTheAdministrationAndTheCommonServicesExist)
{
    auto model = Make();
    IDeviceModel& face = *model;
    EXPECT_NE(face.GetParameters(), nullptr);
    EXPECT_NE(face.GetCommonServices(), nullptr);
    // No data set is active yet, although the administration that will hold the data sets exists
    // already.
    EXPECT_EQ(face.GetParameters()->GetActiveDataSet(), nullptr);
    EXPECT_EQ(face.GetCommunicationService(), nullptr);
    EXPECT_EQ(face.GetUIService(), nullptr);
    EXPECT_EQ(face.GetUploadService(), nullptr);
    EXPECT_EQ(face.GetObserveService(), nullptr);
    EXPECT_EQ(face.GetDownloadService(), nullptr);
    EXPECT_EQ(face.GetSynchroniseService(), nullptr);
    EXPECT_EQ(face.GetDocumentationService(), nullptr);
    EXPECT_EQ(face.GetReservedService(), nullptr);
    EXPECT_EQ(face.GetIdentificationService(), nullptr);
    EXPECT_EQ(face.GetPersistenceService(), nullptr);
    EXPECT_EQ(face.GetExportService(), nullptr);
    EXPECT_EQ(face.GetOperations(), nullptr);
    EXPECT_EQ(face.GetOnlineConsistencyService(), nullptr);
}

TEST_F(DeviceModelBaseTest, WithoutBundleTheStartIsRefusedBeforeAnythingIsBuilt)
{
    auto model = Make();
    // Caught by hand, so that the message can be compared as well as the type; ADD_FAILURE covers
    // a start that returns normally.
    try {
        model->Start(1, false);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetMessage().wstr(), L"m_pBaseLibraryInterfaces is NULL");
    }
    // The control ids are kept even though the start is refused, so they are stored independently
    // of the bundle.
    EXPECT_EQ(model->GetOnlineControlProgId().wstr(), L"ZELK_HART_PELTO_Online.UICtrl");
    EXPECT_EQ(model->GetOfflineControlProgId().wstr(), L"PELTOOffline.UICtrl");
    EXPECT_EQ(InfoRecords(), std::vector<std::wstring>{
                                 L"Device Model can not be initialized because m_pBaseLibraryInterfaces is NULL!"});
    // The refusal is logged and thrown but not signalled to the frame, in contrast to the failing
    // steps further down.
    EXPECT_TRUE(m_frame.m_errors.empty());
    EXPECT_EQ(model->GetParameters()->GetActiveDataSet(), nullptr);
}

TEST_F(DeviceModelBaseTest, AGoodStartBuildsEveryServiceInItsOrder)
{
    auto model = Make();
    model->Start(CDeviceModelBase::kMenuBuildingUIService);

    // The whole list is compared, so a missing, additional or moved step fails. The communication,
    // identification and method-layer lines come from the overrides above, the others from outside
    // them.
    EXPECT_EQ(InfoRecords(), (std::vector<std::wstring>{
                                 L"Initializing Device Model!", L"Diagnosis Parameters are up and running!",
                                 L"Configuration Parameters are up and running!", L"Communication is up and running!",
                                 L"Identification Service is up and running!", L"FDT Services are up and running!",
                                 L"Method Layer is up and ready!", L"UI Service is up and running!",
                                 L"Device Model is up and running!"}));
    IParameters* parameters = model->GetParameters();
    EXPECT_EQ(parameters->GetActiveDataSetId(), 2);
    EXPECT_EQ(parameters->GetDataSet(1)->GetName().wstr(), L"OfflineParameters");
    EXPECT_EQ(parameters->GetDataSet(2)->GetName().wstr(), L"OnlineParameters");
    EXPECT_EQ(parameters->GetDataSet(2)->GetNotificationTargets(),
              NotificationTargetList{_bstr_t(L"ZELK_HART_PELTO_Online.UICtrl")});
    EXPECT_EQ(parameters->GetDataSet(1)->GetNotificationTargets(),
              NotificationTargetList{_bstr_t(L"PELTOOffline.UICtrl")});
    EXPECT_EQ(parameters->GetDataSet(1)->GetNotificationSink(), &m_ui);
    // Only the offline data set has a working copy, which is what an upload's preparation reverts
    // and its success commits.
    EXPECT_TRUE(dynamic_cast<CVirtualMemory*>(parameters->GetDataSet(1))->HasWorkingCopy());
    EXPECT_FALSE(dynamic_cast<CVirtualMemory*>(parameters->GetDataSet(2))->HasWorkingCopy());
    // OneParameterTable creates 300 only, so -256 shows that the initializer wrapped around the
    // table contributed its parameters as well.
    EXPECT_TRUE(parameters->GetDataSet(1)->HasParameter(-256));
    EXPECT_TRUE(parameters->GetDataSet(2)->HasParameter(300));

    EXPECT_NE(model->GetCommunicationService(), nullptr);
    EXPECT_NE(model->GetIdentificationService(), nullptr);
    EXPECT_NE(model->GetUploadService(), nullptr);
    EXPECT_NE(model->GetDownloadService(), nullptr);
    ASSERT_NE(model->GetSynchroniseService(), nullptr);
    // The same object, not a second one: the upload service refuses a new preparation while it
    // holds a snapshot, and that only works when both users share it.
    EXPECT_EQ(model->GetSynchroniseService()->GetUploadService(), model->GetUploadService());
    EXPECT_NE(model->GetObserveService(), nullptr);
    EXPECT_NE(model->GetPersistenceService(), nullptr);
    EXPECT_NE(model->GetExportService(), nullptr);
    EXPECT_NE(model->GetOnlineConsistencyService(), nullptr);
    EXPECT_EQ(model->GetReservedService(), nullptr);
    ASSERT_NE(dynamic_cast<CMenuBuilder*>(model->GetUIService()), nullptr);
    EXPECT_EQ(model->GetDocumentationService()->GetUIService(), model->GetUIService());
    // The UI service of this kind is itself the menu builder, so the rules of both data sets must
    // point to this very object.
    auto* menuBuilder = dynamic_cast<IMenuBuilder*>(model->GetUIService());
    EXPECT_EQ(MenuBuilderOf(parameters->GetDataSet(1)), menuBuilder);
    EXPECT_EQ(MenuBuilderOf(parameters->GetDataSet(2)), menuBuilder);
    EXPECT_EQ(m_ui.Texts(122), (std::vector<std::wstring>{L"300", L"300"}))
        << "each data set reports the rule's refresh to its control";
    EXPECT_TRUE(m_frame.m_errors.empty());

    // Destroyed here and not at the end of the scope, so that the shutdown records can be read
    // while the fixture still has its logger.
    model.reset();
    EXPECT_EQ(InfoRecords().back(), L"Shutting down Device Model ...");
    // Reads the raw records, because InfoRecords leaves out messages with this beginning.
    EXPECT_EQ(m_logger.Records().back().message, L"Device Model Logger terminated.")
        << "the logger outlives every service and data set";
}

TEST_F(DeviceModelBaseTest, TheStartedServicesWorkOnTheModelsDataSets)
{
    auto model = Make();
    model->Start(CDeviceModelBase::kMenuBuildingUIService);
    IPersistence* persistence = model->GetPersistenceService()->GetPersistence();
    const std::wstring written = persistence->WriteToXML().wstr();
    EXPECT_NE(written.find(L"<OnlineData>000000000000000000</OnlineData>"), std::wstring::npos) << written;
    // The preparation works on the administration's data set 1 and its buffer administration, so
    // true shows that the service was given them. No snapshot can be held yet on a fresh model,
    // which would be the reason for false.
    EXPECT_TRUE(model->GetUploadService()->PrepareUpload());
}

TEST_F(DeviceModelBaseTest, StartedModelsShareTheirNamesAndKeepTheirOwnChanges)
{
    // Both models are alive together; started one after the other with the first destroyed, they
    // could not show that names are shared.
    auto first = Make();
    auto second = Make();
    first->Start(CDeviceModelBase::kMenuBuildingUIService);
    second->Start(CDeviceModelBase::kMenuBuildingUIService);
    auto* firstLookup = dynamic_cast<CLookupService*>(first->GetCommonServices()->GetLookup());
    auto* secondLookup = dynamic_cast<CLookupService*>(second->GetCommonServices()->GetLookup());
    ASSERT_NE(firstLookup, nullptr);
    ASSERT_NE(secondLookup, nullptr);
    EXPECT_TRUE(firstLookup->IsShared());
    EXPECT_TRUE(secondLookup->IsShared());
    // Taken before the changes, because Unregister works by name and the second model is asked for
    // the same name afterwards.
    const _bstr_t name = firstLookup->GetNameForID(300);
    ASSERT_TRUE(firstLookup->HasID(300)) << "the parameter's name is registered";
    EXPECT_EQ(secondLookup->GetNameForID(300), name);
    // Removing a name and adding one are both tried on the first model, and the second must see
    // neither: it still knows the old name and does not know L"first_only".
    firstLookup->Unregister(name);
    firstLookup->Register(-9999, L"first_only");
    EXPECT_FALSE(firstLookup->HasID(300));
    EXPECT_TRUE(secondLookup->HasName(name));
    EXPECT_FALSE(secondLookup->HasName(L"first_only"));
}

TEST_F(DeviceModelBaseTest, OtherUIServiceKindsBuildTheLayoutServiceOrNone)
{
    auto layout = Make();
    layout->Start(CDeviceModelBase::kLayoutFileUIService);
    auto* service = dynamic_cast<CUIService*>(layout->GetUIService());
    ASSERT_NE(service, nullptr);
    // The service stays in place without a layout: a file that does not load is reported, but the
    // start goes on.
    EXPECT_FALSE(service->HasLayout());
    EXPECT_EQ(m_logger.Count(L"Error Loading UI Description! DTM's User Interfaces won't work!"), 1);
    EXPECT_EQ(m_frame.m_errors,
              std::vector<std::wstring>{L"Error Loading UI Description! DTM's User Interfaces won't work!"})
        << "the frame hears that the layout file did not load";

    // The layout service is not handed to the rules as a menu builder, so the rule of parameter
    // 300 keeps a null one.
    EXPECT_EQ(MenuBuilderOf(layout->GetParameters()->GetDataSet(1)), nullptr);

    auto none = Make();
    // Kind 7 selects no UI service. The start still has to run to its end, which the online
    // consistency service shows, because it is built late.
    none->Start(7);
    EXPECT_EQ(none->GetUIService(), nullptr);
    EXPECT_EQ(MenuBuilderOf(none->GetParameters()->GetDataSet(2)), nullptr);
    EXPECT_EQ(none->GetDocumentationService()->GetUIService(), nullptr);
    EXPECT_NE(none->GetOnlineConsistencyService(), nullptr);
}

// One failing start and its expected traces. The records and frameErrors list the failed step
// first and the whole model last; a step without a message of its own has only the last. The
// uiService flag tells whether the failure came after the UI service was built.
struct FailingStep {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* what;
    TestDeviceModel::Failure failure;
    std::vector<std::wstring> records;
    std::vector<std::wstring> frameErrors;
    WORD code;
    bool uiService;
};

// Joins the fixture's doubles with the parameter, so that the cases run on the same setup as the
// plain tests.
class FailingStepTest : public DeviceModelBaseTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(FailingStepTest, IsReportedToTheFrameAndThrownOnWithWhatWasBuiltKeptUntilDestruction)
{
    auto model = Make(GetParam().failure);
    try {
        model->Start(CDeviceModelBase::kMenuBuildingUIService);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), GetParam().code);
        // Searched for and not compared as a whole, since the location may also name the place
        // where the exception was first thrown.
        EXPECT_NE(error.GetLocation().wstr().find(L"CDeviceModelBase::Initialize"), std::wstring::npos);
    }
    EXPECT_EQ(ErrorRecords(), GetParam().records);
    EXPECT_EQ(m_frame.m_errors, GetParam().frameErrors);
    EXPECT_EQ(model->GetUIService() != nullptr, GetParam().uiService);
    // This service is absent in each case, while data set 1 and the upload service exist in each:
    // the steps that fail lie between them in the building order, or are the online consistency
    // step itself.
    EXPECT_EQ(model->GetOnlineConsistencyService(), nullptr);
    EXPECT_NE(model->GetParameters()->GetDataSet(1), nullptr);
    EXPECT_NE(model->GetUploadService(), nullptr);
    const std::vector<std::wstring> info = InfoRecords();
    EXPECT_EQ(std::count(info.begin(), info.end(), L"Device Model is up and running!"), 0);
    // A model whose start failed must still shut down in the ordinary way with the services it
    // has.
    model.reset();
    EXPECT_EQ(InfoRecords().back(), L"Shutting down Device Model ...");
}

// The export and operations failures come before the UI service and have two messages each. The
// initializers and the online consistency service fail after it and leave only the message for the
// whole model. The codes follow the kind of exception: 512 is the framework exception's own, 550
// stands for a standard exception and 516 for the int.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStepTest,
    ::testing::Values(FailingStep{"export_service",
                                  TestDeviceModel::Failure::Export,
                                  {L"Could not create Export Service", L"Could not create Device Model"},
                                  {L"The export service could not be created.",
                                   L"The device model could not be created."},
                                  512,
                                  false},
                      FailingStep{"operations",
                                  TestDeviceModel::Failure::Operations,
                                  {L"Could not create operations", L"Could not create Device Model"},
                                  {L"The operations could not be created.", L"The device model could not be created."},
                                  550,
                                  false},
                      FailingStep{"initializers",
                                  TestDeviceModel::Failure::Initializers,
                                  {L"Could not create Device Model"},
                                  {L"The device model could not be created."},
                                  550,
                                  true},
                      FailingStep{"online_consistency",
                                  TestDeviceModel::Failure::OnlineConsistency,
                                  {L"Could not create Device Model"},
                                  {L"The device model could not be created."},
                                  516,
                                  true}),
    [](const ::testing::TestParamInfo<FailingStep>& info) { return std::string(info.param.what); });

} // namespace
