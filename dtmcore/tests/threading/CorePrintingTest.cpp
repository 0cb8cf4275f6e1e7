// Printouts of the device's data against the simulated transmitter: the print layout walked
// screen by screen, each screen's parameters read from the device first, every read command once
// per documentation, DTM-local values not read, and a read that fails.
#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"
#include "dtmframework/documents/FunctionManagerImpl.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using core_test::CoreFixture;

// Prints through a documentation service built on the core's own model and judges the result by
// the commands the simulated device received, the logged errors and the printed XML. Function 14
// reads the device before it prints; function 16 prints the data set as held. Both get a layout
// with the same three screens, so a difference between them does not come from the content. The
// fixture empties the device's request list and the log last, so each test starts from blank
// traces.
constexpr const wchar_t* kPrintLayout = L"ZELK_HART_PELTO_PRINT";
constexpr LONG kTag = -254;
constexpr LONG kPollingAddress = -255;
constexpr LONG kLongTag = 501;
constexpr LONG kDescriptor = 511;
constexpr LONG kUpperRange = 536;
constexpr LONG kLowerRange = 537;
constexpr LONG kFactoryAccess = 80001;
constexpr LONG kDeviceIcon = 60004;

class CorePrintingTest : public CoreFixture {
protected:
    CorePrintingTest()
    {
        // The exact texts matter: PrintErrors compares with this one, and the printout is searched
        // for the resolved headline "Device data".
        GetLanguageSupport().AddText(L"ERROR_UPLOAD_PRINT", L"The device data could not be read for printing.");
        GetLanguageSupport().AddText(L"PRINT_HEADLINE", L"Device data");
        m_functions.Initialize(nullptr, nullptr, nullptr, nullptr);
        m_functions.AddActiveXFunction(14, L"", kPrintLayout, 0, false);
        m_functions.AddActiveXFunction(16, L"", L"ZELK_HART_PELTO_PRINT_DATA_SET", 2, false);
        CZelkPeltoDeviceModel& model = m_core.Model();
        m_service =
            std::make_unique<CDocumentationService>(model.GetCommonServices(), model.GetParameters(), &m_core, &m_core,
                                                    nullptr, &m_functions, model.GetCommunicationService());
        m_service->SetUIService(model.GetUIService());
        EXPECT_TRUE(m_service->AddUserInterfaceDocumentation(14, 2, L"{PRINT_HEADLINE}", L"{PRINT_DEFAULT_SECTION}"));
        EXPECT_TRUE(m_service->AddUserInterfaceDocumentation(16, 1, L"{PRINT_HEADLINE}",
                                                             L"{PRINT_DTM_DATA_SET_DEFAULT_SECTION}"));
        // The DTM keeps the polling address itself.
        Online().LookupParameter(kPollingAddress)->SetDeviceParameter(false);
        BuildPrintLayouts();
        // The printout reads the device only in a state with communication; in the configured
        // state it sends nothing.
        m_core.m_state = DtmStateOnline;
        // Last, so that nothing the set-up above may have sent or logged is counted in a test.
        m_device.ClearRequests();
        m_log.Clear();
    }

    // Adds one screen inside the menu that is open at the time, so the caller must have begun the
    // root menu and must end it afterwards.
    void Menu(IMenuBuilder& menus, LONG id, std::initializer_list<LONG> parameters)
    {
        menus.BeginMenu(id, L"", L"{PRINT_HEADLINE}", true, -1);
        menus.AddImage(L"Images\\separator.png");
        for (LONG parameter : parameters)
            menus.AddParameter(parameter, true, false, false, -1, -1, false);
        menus.EndMenu();
    }
    // Three screens: the descriptor's command comes back on the last one.
    void BuildPrintLayouts()
    {
        // A cast to a reference throws if the UI service is no menu builder, so a wrong set-up
        // ends here and not in an empty printout.
        auto& menus = dynamic_cast<IMenuBuilder&>(*m_core.Model().GetUIService());
        for (const wchar_t* layout : {kPrintLayout, L"ZELK_HART_PELTO_PRINT_DATA_SET"}) {
            menus.BeginLayout(layout, false);
            menus.BeginMenu(1007000, L"Printing Device Configuration", L"{PRINT_HEADLINE}", true, -1);
            menus.AddCaption(L"{PRINT_HEADLINE}", true);
            // The device icon and the factory access are DTM-local and must add no command,
            // although they stand on a screen that is read.
            Menu(menus, 1050002, {kDescriptor, kDeviceIcon, kFactoryAccess});
            Menu(menus, 1050003, {kTag, kLongTag, kPollingAddress});
            // The descriptor was already on the first screen; its command must not be sent a
            // second time here.
            Menu(menus, 1050004, {kUpperRange, kLowerRange, kDescriptor});
            menus.EndMenu();
        }
    }
    IVirtualMemory& Online() { return *m_core.Model().GetParameters()->GetDataSet(2); }
    // The read command of a parameter.
    int ReadCommand(LONG id)
    {
        auto* commands = dynamic_cast<ICommandBasedCommunication*>(m_core.Model().GetCommunicationService());
        // Parameters can share a command, so the number, not the parameter, is what the tests
        // count.
        return commands->GetCommandIdentifierForParameterRead(id).m_commandNumber;
    }
    // Comparing the whole map checks two things at once: how often each command went out and that
    // no other command did.
    std::map<int, int> SentCommands()
    {
        std::map<int, int> counts;
        for (int command : m_device.Commands())
            ++counts[command];
        return counts;
    }
    std::wstring Print(LONG functionId, bool readFromDevice)
    {
        _bstr_t text;
        m_service->GetDocumentation(text, functionId, readFromDevice);
        return text.wstr();
    }
    std::vector<std::wstring> PrintErrors()
    {
        std::vector<std::wstring> found;
        // Other error events may be logged as well; only the printout's own message counts.
        for (const std::wstring& event : m_log.With(L"error "))
            if (event == L"error The device data could not be read for printing.")
                found.push_back(event);
        return found;
    }

    // Declared before the service, which holds a pointer to it, and so destroyed after it.
    CFunctionManagerImpl m_functions;
    std::unique_ptr<CDocumentationService> m_service;
};

} // namespace

TEST_F(CorePrintingTest, EveryReadCommandOfTheScreensIsSentOncePerDocumentation)
{
    // A set, so parameters read by the same command give one entry. The polling address and the
    // DTM-local parameters are left out on purpose.
    std::set<int> expected;
    for (LONG id : {kDescriptor, kTag, kLongTag, kUpperRange, kLowerRange})
        expected.insert(ReadCommand(id));
    // Values on their way for a control do not keep the printout from reading them itself.
    ICommunicationOptimizer* optimizer = m_core.Model().GetCommunicationService()->GetOptimizer();
    ASSERT_NE(optimizer, nullptr);
    // Asking has an effect: the first call marks the command as on its way, which is why the same
    // question is answered with false right after.
    EXPECT_TRUE(optimizer->NeedsRead(kDescriptor));
    EXPECT_FALSE(optimizer->NeedsRead(kDescriptor)) << "its command counts as on its way now";

    const std::wstring printout = Print(14, true);
    std::map<int, int> once;
    for (int command : expected)
        once[command] = 1;
    EXPECT_EQ(SentCommands(), once) << "each command once, the polling address's and DTM-local ones not at all";
    EXPECT_TRUE(PrintErrors().empty());
    EXPECT_NE(printout.find(L"fdt:display=\"TANK 3 LEVEL\""), std::wstring::npos) << "the device's descriptor";
    // The top group and the root menu both resolve to the same headline, hence two nested groups
    // with one name.
    EXPECT_NE(
        printout.find(L"<DocumentVariables fdt:name=\"Device data\"><DocumentVariables fdt:name=\"Device data\">"),
        std::wstring::npos)
        << printout;

    // The next documentation reads again.
    m_device.ClearRequests();
    Print(14, true);
    EXPECT_EQ(SentCommands(), once);
}

TEST_F(CorePrintingTest, AFailedReadIsShownOnceAndThePrintoutGoesOnWithTheValuesHeld)
{
    const int failing = ReadCommand(kDescriptor);
    // The device stops answering the command of the first screen.
    m_device.TimeOut(1000, failing);
    // The thousand time-outs outlast the repeated attempts, and the short exchange time keeps each
    // of them brief.
    m_device.SetExchangeTimeout(1);
    // Taken before printing, as the value that must appear in the printout when nothing could be
    // read.
    const std::wstring held = Online().GetPrimitiveParameter(kLongTag)->GetEngineeringValue().wstr();
    const std::wstring printout = Print(14, true);
    EXPECT_EQ(PrintErrors().size(), 1u);
    for (const auto& [command, count] : SentCommands())
        EXPECT_EQ(command, failing) << "no read after the failed one (" << count << " attempts)";
    // The loop above would also pass on an empty map, so this makes sure that a read was attempted
    // at all.
    EXPECT_FALSE(SentCommands().empty());
    EXPECT_NE(printout.find(L"fdt:display=\"" + held + L"\""), std::wstring::npos) << "the long tag the DTM holds";
    EXPECT_EQ(printout.find(L"TANK 3 LEVEL"), std::wstring::npos) << "nothing was read";
    size_t groups = 0;
    // The blank after the name matches opening tags with attributes and passes over the closing
    // ones.
    for (size_t at = printout.find(L"<DocumentVariables "); at != std::wstring::npos;
         at = printout.find(L"<DocumentVariables ", at + 1))
        ++groups;
    EXPECT_EQ(groups, 5u) << "the top group, the root menu and its three screens";
}

TEST_F(CorePrintingTest, NothingIsReadForTheDataSetOrWithoutCommunication)
{
    // The request list is not cleared between the three printouts, so each check also covers those
    // before it.
    Print(16, true);
    EXPECT_TRUE(m_device.Commands().empty()) << "the data set is printed as it is";
    Print(14, false);
    EXPECT_TRUE(m_device.Commands().empty()) << "not asked to read";
    // Function and read flag are those of a printout that does read; the state alone makes the
    // difference.
    m_core.m_state = DtmStateConfigured;
    Print(14, true);
    EXPECT_TRUE(m_device.Commands().empty()) << "no communication";
    EXPECT_TRUE(PrintErrors().empty());
}
