// Test support: the device's online data set (standard HART parameters, then the parameter
// definition), the HART communication service over it, and the simulated device with the image of
// this transmitter behind the HART access object.
#pragma once

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "dtmcore/DtmSpecific/commands/CommandInitializer.h"
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"
#include "tools/simhart/PeltoDeviceImage.h"

#include <memory>
#include <sstream>
#include <string>

namespace commands_test {

struct CommandTableBench {
    // With buildTable false the command table is not loaded, which leaves assembler and selector
    // to the test, for example to fill them in another way.
    explicit CommandTableBench(bool buildTable = true)
        : m_useClock(m_clock), m_online(nullptr, &m_common, _bstr_t(L"OnlineParameters"), true),
          m_bundle(&m_frame, &m_ui, _bstr_t(L"./"), nullptr, &m_container, nullptr, &m_frame, nullptr, &m_device)
    {
        // Waits in the service move the manual clock forward instead of stopping the test.
        m_clock->SetSleepAdvancesClock(true);
        hart_test::AddTexts();
        // The standard parameters go in first and the device's own definition follows on the same
        // data set.
        CStandardHartParameterInitializer(&m_online, &m_common, nullptr).Initialize();
        CParameterInitializerCustom(&m_online, &m_common, nullptr).Initialize();
        m_parameters.AddDataSet(&m_online, 2);
        // The service is given the whole parameter collection, so the online set is registered
        // under 2 and made the active one before the service is created.
        m_parameters.SetActiveDataSet(2);
        m_service =
            std::make_unique<CHARTCommunicationService>(&m_container, &m_frame, &m_parameters, &m_common, &m_ui);
        m_service->SetBaseLibraryInterfaces(&m_bundle);
        m_image.InstallOn(m_device);
        if (buildTable) {
            // Comes last, because assembler and selector belong to the service and exist only once
            // it has been created.
            CCommandInitializer(&Assembler(), &Selector()).Initialize();
        }
    }
    // The service works with pointers to the other members, so it goes first, while they are all
    // still alive.
    ~CommandTableBench() { m_service.reset(); }

    CCommandAssembler& Assembler() { return *m_service->GetCommandAssembler(); }
    CCommandSelector& Selector() { return *m_service->GetCommandSelector(); }
    CPrimitiveParameter* Parameter(int id) { return m_online.GetPrimitiveParameter(id); }
    // The id must be one of a defined parameter, as the result of the lookup is used without a
    // check.
    std::wstring Value(int id) { return Parameter(id)->GetEngineeringValue().wstr(); }
    // The data bytes of the last request the device received, as upper-case hex.
    std::wstring LastRequest()
    {
        const auto requests = m_device.Requests();
        // The marker can't be mistaken for a request without data, which gives an empty string.
        return requests.empty() ? L"<no request>" : requests.back().requestHex;
    }
    int LastCommand()
    {
        const auto requests = m_device.Requests();
        // Zero is a real command number, so -1 stands for no request. For an extended command this
        // is its full number, such as 523, not the byte 31.
        return requests.empty() ? -1 : requests.back().command;
    }

    // Declared ahead of m_useClock, which installs this clock and must find it already created.
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(5000);
    platform::ScopedClockForTesting m_useClock;
    hart_test::CapturingLogger m_logger;
    CCommonServices m_common;
    CVirtualMemory m_online;
    CParameters m_parameters;
    hart_test::RecordingUIManager m_ui;
    hart_test::RecordingFrame m_frame;
    hart_test::RecordingContainer m_container;
    simhart::CSimulatedHartDevice m_device;
    simhart::CPeltoDeviceImage m_image;
    CHartBaseLibraryInterfaces m_bundle;
    std::unique_ptr<CHARTCommunicationService> m_service;
};

// The command model built into a bench, written out: every command of the device's table with its
// response codes and the items of its transactions, then every selection entry.
inline std::wstring DescribeBuiltTable(CommandTableBench& bench)
{
    std::wostringstream out;
    auto items = [&out](const TransactionItemRefs& side) {
        // The cast prints the constant as a number; a byte type could otherwise come out as a
        // character.
        for (const CTransactionItem* item : side) {
            out << L" (" << item->m_kind << L',' << item->m_id << L',' << item->m_mask << L','
                << static_cast<int>(item->m_constant);
            if (item->m_pIndexPath) {
                for (const IndexPathEntry& step : *item->m_pIndexPath) {
                    // An equals sign marks a step taken from a parameter: [=538][1] reads the
                    // index from 538, [0][1] is fixed.
                    out << L'[' << (step.m_fromParameter ? L"=" : L"") << step.m_value << L']';
                }
            }
            out << L')';
        }
    };
    for (const CommandTable::CommandSpec& spec : CommandTable::DeviceCommandTable()) {
        auto* command = dynamic_cast<CHARTCommand*>(bench.Assembler().GetCommand(spec.number));
        out << L"command " << spec.number;
        // A missing command or transaction is written into the text and skipped, so a comparison
        // shows the gap instead of the test crashing on a null pointer.
        if (!command) {
            out << L" missing\n";
            continue;
        }
        for (const auto& [code, responseCode] : command->GetResponseCodes()) {
            out << L' ' << code << L':' << responseCode->GetType() << L':' << responseCode->GetDescription().wstr();
        }
        out << L'\n';
        for (const CommandTable::TransactionSpec& transactionSpec : spec.transactions) {
            const CTransaction* transaction = command->FindTransaction(transactionSpec.number);
            out << L" transaction " << transactionSpec.number;
            if (!transaction) {
                out << L" missing\n";
                continue;
            }
            out << L' ' << transaction->GetDescriptionKey().wstr() << L"\n  request";
            items(transaction->GetRequestItems());
            out << L"\n  reply";
            items(transaction->GetReplyItems());
            out << L'\n';
        }
    }
    // Reads are listed before writes. Each entry is command/transaction/index parameter=index
    // value, so the write of parameter 120 through command 53 appears as 53/0/538=1.
    for (const bool write : {false, true}) {
        for (const auto& [id, identifiers] : bench.Selector().GetAllIdentifiers(write)) {
            out << (write ? L"writes " : L"reads ") << id;
            for (const CCommandIdentifier& identifier : identifiers) {
                out << L' ' << identifier.m_commandNumber << L'/' << identifier.m_transactionNumber << L'/'
                    << identifier.m_indexParameterId << L'=' << identifier.m_indexValue;
            }
            out << L'\n';
        }
    }
    return out.str();
}

} // namespace commands_test
