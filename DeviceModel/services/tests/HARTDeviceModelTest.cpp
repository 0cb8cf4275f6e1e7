/*
 * Tests the start-up of the HART device model: which services it creates, which initializer tables
 * it runs and in what order, and what remains when a table fails. TestHARTDeviceModel overrides
 * the factory methods for the tables and returns recording steps, which log their names into one
 * shared list and check the state they find. The fixture supplies the surroundings as test
 * doubles, and Start packs them into a bundle and runs the whole start-up. Settings such as
 * m_failingStep must therefore be made before Start. Two tests start from a CDTMBase pointer
 * instead, one of them null, and one uses the model without overrides.
 */
#include "DeviceModel/services/HARTDeviceModel.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/methods/HARTMethodEnvironment.h"
#include "DeviceModel/services/HARTDownloadService.h"
#include "DeviceModel/services/HARTExportService.h"
#include "DeviceModel/services/HARTIdentificationService.h"
#include "DeviceModel/services/HartUploadService.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmframework/base/DTMBase.h"
#include "dtmframework/base/DTMBaseCollaborators.h"

#include <gtest/gtest.h>

namespace {

using services_test::CapturingLogger;
using services_test::RecordingFrame;
using services_test::RecordingPersistenceManager;
using services_test::RecordingUIManager;
using services_test::ScriptedContainer;

// One step of a table: records its name when it runs, optionally fails.
class RecordingInitializer : public IInitializer {
public:
    // Keeps a reference to the list, which must outlive the step. Without a body the step only
    // records its name.
    RecordingInitializer(std::vector<std::wstring>& runs, std::wstring name, std::function<void()> body = {})
        : m_runs(runs), m_name(std::move(name)), m_body(std::move(body))
    {
    }
    void Initialize() override
    {
        // Recorded before the body runs, so a step that throws still appears in the list.
        m_runs.push_back(m_name);
        if (m_body) {
            m_body();
        }
    }

private:
    std::vector<std::wstring>& m_runs;
    std::wstring m_name;
    std::function<void()> m_body;
};

// The overrides run while the model is starting up, so their expectations check what already
// exists when each table is asked for.
class TestHARTDeviceModel : public CHARTDeviceModel {
public:
    std::wstring m_failingStep;
    std::vector<std::wstring> m_runs;
    // Filled while the services step runs, and meant only for a comparison with null afterwards.
    IInitializer* m_servicesInitializerWhileRunning = nullptr;

    using CDeviceModelBase::GetOfflineDataSet;
    using CDeviceModelBase::GetOnlineDataSet;
    IInitializer* ServicesInitializer() const { return m_pServicesInitializer; }
    CBaseLibraryInterfaces* Bundle() const { return m_pBaseLibraryInterfaces.get(); }
    IChannelAdministration* Channels() const { return m_pChannelAdministration; }
    CMethodEnvironment* MethodEnvironment() const { return m_pMethodEnvironment.get(); }

protected:
    // The lambda copies name and body because it runs after this call has returned. The failure
    // comes after the body, so a failing "online" step has already created its parameter 300.
    std::unique_ptr<IInitializer> Step(const std::wstring& name, std::function<void()> body = {})
    {
        return std::make_unique<RecordingInitializer>(m_runs, name, [this, name, body] {
            if (body) {
                body();
            }
            if (name == m_failingStep) {
                throw CBaseException(L"TestHARTDeviceModel", 530, L"table failed");
            }
        });
    }
    // Called for both data sets, which are told apart by pointer. Only the online one may come
    // with the common services; the offline one must get null.
    std::unique_ptr<IInitializer> NewParameterInitializer(CVirtualMemory* dataSet, ICommonServices* common,
                                                          IOperations*) override
    {
        const bool online = dataSet == GetOnlineDataSet();
        EXPECT_EQ(common, online ? GetCommonServices() : nullptr);
        // Checked when the step runs and not when it is created, because the standard parameters
        // only have to be present by then.
        return Step(online ? L"online" : L"offline", [dataSet] {
            EXPECT_TRUE(dataSet->HasParameter(-254)) << "standard HART parameters come first";
            // Parameter 300 is the mark of a table that ran: tests look for it in both data sets,
            // and the model without overrides must not have it.
            CParameterFactory(dataSet, nullptr).CreateNumericParameter(300, L"X", 10);
        });
    }
    // The assembler and the selector must be the communication service's own, so that service has
    // to exist before the command table is requested.
    std::unique_ptr<IInitializer> NewCommandInitializer(CCommandAssembler* assembler,
                                                        CCommandSelector* selector) override
    {
        auto* communication = dynamic_cast<ICommandBasedCommunication*>(GetCommunicationService());
        EXPECT_EQ(assembler, communication->GetCommandAssembler());
        EXPECT_EQ(selector, communication->GetCommandSelector());
        return Step(L"commands");
    }
    std::unique_ptr<IInitializer> NewCommunicationServiceInitializer(IUploadService* upload,
                                                                     IDownloadService* download) override
    {
        EXPECT_EQ(upload, GetUploadService());
        EXPECT_EQ(download, GetDownloadService());
        return Step(L"upload list");
    }
    std::unique_ptr<IInitializer> NewMenuInitializer(IMenuBuilder* menuBuilder) override
    {
        // Compared through a cast because the menu builder has to be the UI service itself, seen
        // through another interface.
        EXPECT_EQ(menuBuilder, dynamic_cast<IMenuBuilder*>(GetUIService()));
        return Step(L"menus");
    }
    std::unique_ptr<IInitializer> NewMethodInitializer(CMethodEnvironment* environment) override
    {
        // The method store must already be attached when the table is requested, not just when it
        // runs.
        EXPECT_TRUE(environment->HasMethodStore());
        return Step(L"methods");
    }
    std::unique_ptr<IInitializer> NewDeviceModelServicesInitializer() override
    {
        // Reads the member from inside the step, the one moment at which the initializer is sure
        // to be running.
        return Step(L"services", [this] { m_servicesInitializerWhileRunning = m_pServicesInitializer; });
    }
};

class HARTDeviceModelTest : public ::testing::Test {
protected:
    HARTDeviceModelTest() { services_test::AddServiceTexts(); }

    // The two bundles differ in their class and in the HART access at the end. The model decides
    // by this whether it gets an identification service.
    void Start(bool hartBundle = true, LONG kind = CDeviceModelBase::kMenuBuildingUIService)
    {
        std::unique_ptr<CBaseLibraryInterfaces> bundle;
        if (hartBundle) {
            bundle = std::make_unique<CHartBaseLibraryInterfaces>(&m_frame, &m_ui, L"/nowhere/", nullptr, &m_container,
                                                                  nullptr, &m_frame, &m_persistence, &m_device);
        } else {
            bundle = std::make_unique<CBaseLibraryInterfaces>(&m_frame, &m_ui, L"/nowhere/", nullptr, &m_container,
                                                              nullptr, &m_frame, &m_persistence);
        }
        // The base pointer is just the address of an int, enough to be non-null. Nothing may be
        // called through it, so this start only suits paths that leave the DTM base alone.
        m_model.InitializeFromBundle(reinterpret_cast<CDTMBase*>(&m_dtmBaseStandIn), std::move(bundle), nullptr, kind,
                                     L"PELTOOffline.UICtrl", L"ZELK_HART_PELTO_Online.UICtrl");
    }
    int Count(const std::wstring& message) const { return m_logger.Count(message); }

    CapturingLogger m_logger;
    RecordingFrame m_frame;
    RecordingUIManager m_ui;
    ScriptedContainer m_container;
    RecordingPersistenceManager m_persistence;
    simhart::CSimulatedHartDevice m_device;
    int m_dtmBaseStandIn = 0;
    // Declared last and so destroyed first, while the frame, the container and the device its
    // bundle points to still exist.
    TestHARTDeviceModel m_model;
};

TEST_F(HARTDeviceModelTest, BuildsTheHARTServicesAndRunsTheTablesInTheirOrder)
{
    Start();

    // The method table runs before the parameter tables, the online data set is filled before the
    // offline one, and the services table closes the run.
    EXPECT_EQ(m_model.m_runs, (std::vector<std::wstring>{L"methods", L"online", L"offline", L"commands", L"upload list",
                                                         L"menus", L"services"}));
    auto* communication = dynamic_cast<CHARTCommunicationService*>(m_model.GetCommunicationService());
    ASSERT_NE(communication, nullptr);
    EXPECT_EQ(communication->GetHartAccess(), &m_device);
    EXPECT_NE(dynamic_cast<CHARTIdentificationService*>(m_model.GetIdentificationService()), nullptr);
    EXPECT_NE(dynamic_cast<CHartUploadService*>(m_model.GetUploadService()), nullptr);
    EXPECT_NE(dynamic_cast<CHARTDownloadService*>(m_model.GetDownloadService()), nullptr);
    EXPECT_EQ(m_model.GetSynchroniseService(), nullptr);
    EXPECT_NE(dynamic_cast<CHARTExportService*>(m_model.GetExportService()), nullptr);
    auto* environment = dynamic_cast<CHARTMethodEnvironment*>(m_model.MethodEnvironment());
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->GetCommunication(), communication);
    EXPECT_EQ(environment->GetIdentificationService(), m_model.GetIdentificationService());
    EXPECT_EQ(environment->GetOperations(), m_model.GetOperations());
    EXPECT_EQ(environment->GetUIService(), m_model.GetUIService());
    // The three negative ids are standard HART parameters that the model adds itself, while 300
    // comes from the recording step. Both data sets must hold all four.
    for (LONG id : {-254, -255, -256, 300}) {
        EXPECT_TRUE(m_model.GetOnlineDataSet()->HasParameter(id)) << id;
        EXPECT_TRUE(m_model.GetOfflineDataSet()->HasParameter(id)) << id;
    }
    // The model keeps the services initializer only during the run: set inside the step, null
    // again afterwards.
    EXPECT_NE(m_model.m_servicesInitializerWhileRunning, nullptr);
    EXPECT_EQ(m_model.ServicesInitializer(), nullptr);
    for (const wchar_t* line : {L"Communication is up and running!", L"Identification Service is up and running!",
                                L"Method Layer is up and ready!", L"Device Model is up and running!"}) {
        EXPECT_EQ(Count(line), 1) << line;
    }
}

// The communication service keeps its HART type even with the plain bundle but has no access
// object. Only the identification service and its log line are missing.
TEST_F(HARTDeviceModelTest, APlainBundleGivesNoIdentificationAndNoHARTAccess)
{
    Start(false);

    EXPECT_EQ(m_model.GetIdentificationService(), nullptr);
    EXPECT_EQ(Count(L"Identification Service is up and running!"), 0);
    EXPECT_EQ(Count(L"Communication is up and running!"), 1);
    EXPECT_EQ(Count(L"Method Layer is up and ready!"), 1);
    auto* communication = dynamic_cast<CHARTCommunicationService*>(m_model.GetCommunicationService());
    ASSERT_NE(communication, nullptr);
    EXPECT_EQ(communication->GetHartAccess(), nullptr);
}

TEST_F(HARTDeviceModelTest, WithThePlainUIServiceNoMenusAreBuilt)
{
    // With this kind the menu table is left out and the other six keep their order.
    Start(true, CDeviceModelBase::kLayoutFileUIService);

    EXPECT_EQ(m_model.m_runs,
              (std::vector<std::wstring>{L"methods", L"online", L"offline", L"commands", L"upload list", L"services"}));
    EXPECT_NE(m_model.GetOnlineConsistencyService(), nullptr);
}

TEST_F(HARTDeviceModelTest, AFailingTableEndsTheRunAndTheStartUpWithItsCode)
{
    // The second step fails, so the list must end after "methods" and "online".
    m_model.m_failingStep = L"online";
    try {
        Start();
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 530);
        // The location is searched and not compared as a whole, as only the callback's name
        // matters here.
        EXPECT_NE(error.GetLocation().wstr().find(L"CHARTDeviceModel::Callback_RunInitializers"), std::wstring::npos);
    }
    EXPECT_EQ(m_model.m_runs, (std::vector<std::wstring>{L"methods", L"online"}));
    // The standard parameters are added to a data set just before its own table runs. A failure in
    // the online table therefore leaves the offline data set without even -254.
    EXPECT_FALSE(m_model.GetOfflineDataSet()->HasParameter(-254)) << "the offline data set was not filled";
    // The pointer must be null after a failed run too, just as after a complete one.
    EXPECT_EQ(m_model.ServicesInitializer(), nullptr);
    EXPECT_EQ(m_frame.m_errors, std::vector<std::wstring>{L"The device model could not be created."});
}

TEST_F(HARTDeviceModelTest, WithoutTablesAPlainModelHoldsTheStandardParametersOnly)
{
    CHARTDeviceModel plain;
    plain.InitializeFromBundle(reinterpret_cast<CDTMBase*>(&m_dtmBaseStandIn),
                               std::make_unique<CHartBaseLibraryInterfaces>(&m_frame, &m_ui, L"/nowhere/", nullptr,
                                                                            &m_container, nullptr, &m_frame,
                                                                            &m_persistence, &m_device),
                               nullptr, CDeviceModelBase::kMenuBuildingUIService, L"a", L"b");
    // Data set 2 is the online one. It holds the standard parameter -254, but not 300, which only
    // the recording step creates.
    IVirtualMemory* online = plain.GetParameters()->GetDataSet(2);
    EXPECT_TRUE(online->HasParameter(-254));
    EXPECT_FALSE(online->HasParameter(300));
    EXPECT_NE(plain.GetUploadService(), nullptr);
    EXPECT_EQ(plain.GetSynchroniseService(), nullptr);
}

class PlainDTMBaseFactory : public IDTMBaseFactory {
public:
    std::unique_ptr<CUIManager> CreateUIManager() override { return std::make_unique<RecordingUIManager>(); }
    // No message decoupler is needed here, since this test only starts the model and compares
    // pointers.
    std::unique_ptr<IMessageDecoupler> CreateMessageDecoupler(IDecoupledMessages*) override { return nullptr; }
};

TEST_F(HARTDeviceModelTest, TheDTMBaseGivesTheBundleAndTheChannelAdministration)
{
    PlainDTMBaseFactory factory;
    CDTMBase base(factory);

    // No bundle is passed in: the model has to build it from the DTM base and add the HART access
    // given here.
    m_model.InitializeFromBaseLibrary(&base, &m_device, CDeviceModelBase::kMenuBuildingUIService, nullptr,
                                      L"PELTOOffline.UICtrl", L"ZELK_HART_PELTO_Online.UICtrl");

    auto* bundle = dynamic_cast<CHartBaseLibraryInterfaces*>(m_model.Bundle());
    ASSERT_NE(bundle, nullptr);
    // The base implements several interfaces, whose addresses may differ within one object. Each
    // cast picks the part that the bundle's field should point to.
    EXPECT_EQ(bundle->m_pDTMBase, static_cast<IDTMNotification*>(&base));
    EXPECT_EQ(bundle->m_pContainerServices, static_cast<IContainerServices*>(&base));
    EXPECT_EQ(bundle->m_pDTMStatus, static_cast<IDTMStatus*>(&base));
    EXPECT_EQ(bundle->m_pUIManager, base.GetUIManager());
    EXPECT_EQ(bundle->m_pPersistenceManager, base.GetPersistenceManager());
    EXPECT_EQ(bundle->m_pHartAccess, &m_device);
    EXPECT_FALSE(bundle->m_moduleFolder.wstr().empty());
    // The folder has to end with a backslash, so that a file name can be appended directly.
    EXPECT_EQ(bundle->m_moduleFolder.wstr().back(), L'\\');
    EXPECT_EQ(m_model.Channels(), static_cast<IChannelAdministration*>(&base));
    EXPECT_EQ(dynamic_cast<CHARTCommunicationService*>(m_model.GetCommunicationService())->GetHartAccess(), &m_device);
    EXPECT_EQ(m_model.GetOfflineControlProgId().wstr(), L"PELTOOffline.UICtrl");
}

TEST_F(HARTDeviceModelTest, WithoutADTMBaseTheStartIsRefused)
{
    // The null base is refused before any service is created, so the communication service is
    // still null afterwards.
    EXPECT_THROW(m_model.InitializeFromBaseLibrary(nullptr, &m_device, 1, nullptr, L"a", L"b"), CBaseException);
    EXPECT_EQ(m_model.GetCommunicationService(), nullptr);
}

} // namespace
