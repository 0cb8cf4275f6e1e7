// The device-specific services over a small command table of their own: every command that the
// upload and the online consistency send, each reply carrying one 8-bit value of its own (command
// 180 the number of linearisation points in use, command 12 the serial number), transactions told
// apart by a request constant, command 54 with the device-variable code as request item.
#pragma once

#include "DeviceModel/services/tests/ServicesTestBench.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelk_test {

using services_test::ServicesTestBench;

constexpr LONG kDeviceVariableCode = 538;
constexpr LONG kPointsInUse = 303;
constexpr LONG kSerialNumber = 417;

// The value parameter that a command's transaction reads.
inline LONG ValueId(int command, int transaction)
{
    return 5000 + command * 10 + transaction;
}

using CommandUse = std::pair<int, int>;

inline const std::vector<CommandUse>& TableCommands()
{
    static const std::vector<CommandUse> commands = {
        {0, 0},   {7, 0},   {9, 1},   {12, 0},  {13, 0},  {14, 0},  {15, 0},  {16, 0},  {20, 0},  {48, 0},  {50, 0},
        {54, 0},  {90, 0},  {95, 0},  {130, 0}, {140, 0}, {150, 0}, {151, 0}, {152, 0}, {156, 0}, {165, 0}, {172, 0},
        {180, 0}, {183, 0}, {183, 1}, {183, 2}, {183, 3}, {190, 0}, {520, 0}, {523, 0}, {523, 1}};
    return commands;
}

// Commands with more than one transaction, whose transactions carry a request constant.
inline bool HasSeveralTransactions(int command)
{
    return command == 9 || command == 183 || command == 523;
}

// The identity of this transmitter in command 0 (bytes 1, 2 and 5: 107, 233, 2) and one value byte.
inline const wchar_t* Command0Reply(BYTE revision = 2)
{
    static std::wstring reply;
    reply = std::wstring(L"FE6BE90505") + simhart::ToHex({revision}) + L"11";
    return reply.c_str();
}

class ZelkTestBench : public ServicesTestBench {
public:
    ZelkTestBench()
    {
        Fill(m_online, &m_common);
        Fill(m_offline, nullptr);
        std::set<int> added;
        for (const CommandUse& use : TableCommands()) {
            // The commands 150 to 152 of the bench's own table stay as they are.
            if (!added.insert(use.first).second || m_service.GetCommandAssembler()->GetCommand(use.first) != nullptr) {
                continue;
            }
            auto* command = new CHARTCommand(use.first);
            for (const CommandUse& other : TableCommands()) {
                if (other.first == use.first) {
                    AddTransaction(*command, other.first, other.second);
                }
            }
            command->AddResponseCode(new CHARTResponseCode(0, 0, L"no_command_specific_errors", L""));
            m_service.GetCommandAssembler()->AddCommand(command, use.first);
        }
        m_service.GetCommandSelector()->AddCommandIdentifier(kSerialNumber, 12, 0, 0);
        SetPointsInUse(8);
        SetSerialNumber("SN000001");
        m_device.SetAnswer(0, 0, simhart::SimAnswer::Hex(Command0Reply()));
        m_identification.SetExpectedIdentity(107, 233, 2);
    }

    void SetPointsInUse(BYTE points)
    {
        m_device.SetAnswer(180, 0, simhart::SimAnswer::Hex(simhart::ToHex({points, 0x18})));
    }
    void SetSerialNumber(const std::string& text)
    {
        m_device.SetAnswer(
            12, 0, simhart::SimAnswer::Hex(simhart::ToHex(std::vector<BYTE>(text.begin(), text.end())) + L"0C"));
    }

    // The command and the request data of every request after the first n.
    std::vector<std::pair<int, std::wstring>> Sent(size_t skip = 0) const
    {
        std::vector<std::pair<int, std::wstring>> sent;
        const auto requests = m_device.Requests();
        for (size_t i = skip; i < requests.size(); ++i) {
            std::wstring data = requests[i].requestHex;
            if (requests[i].commandByte == 31) {
                data = data.substr(4); // the extended number in front
            }
            sent.push_back({requests[i].command, data});
        }
        return sent;
    }

private:
    static void Fill(CVirtualMemory& dataSet, ICommonServices* names)
    {
        CParameterFactory factory(&dataSet, names);
        factory.CreateNumericParameter(kDeviceVariableCode, L"device_variable_code", 10);
        factory.CreateNumericParameter(kPointsInUse, L"v_num_points_to_use", 10);
        factory.CreateStringParameter(kSerialNumber, L"v_serial_number", 81, 8);
        for (const CommandUse& use : TableCommands()) {
            factory.CreateNumericParameter(
                ValueId(use.first, use.second),
                _bstr_t((L"value_" + std::to_wstring(use.first) + L"_" + std::to_wstring(use.second)).c_str()), 10);
        }
    }

    void AddTransaction(CHARTCommand& command, int number, int transaction)
    {
        command.AddTransaction(transaction);
        if (HasSeveralTransactions(number)) {
            command.AddRequestConstant(static_cast<BYTE>(transaction), transaction);
        }
        if (number == 54) {
            command.AddRequestItem(kDeviceVariableCode, transaction, 0, -1, 0);
        }
        if (number == 180) {
            command.AddReplyItem(kPointsInUse, transaction, 0, -1, 0);
        }
        if (number == 12) {
            command.AddReplyItem(kSerialNumber, transaction, 0, -1, 0);
        }
        if (number == 0) {
            // The identity bytes of Command0Reply.
            for (BYTE constant : {0xFE, 0x6B, 0xE9, 0x05, 0x05, 0x02}) {
                command.AddReplyConstant(constant, transaction);
            }
        }
        command.AddReplyItem(ValueId(number, transaction), transaction, 0, -1, 0);
        const BYTE value = static_cast<BYTE>(number * 3 + transaction);
        if (number == 0 || number == 180 || number == 12) {
            return;
        }
        std::optional<std::wstring> pattern;
        if (HasSeveralTransactions(number)) {
            pattern = simhart::ToHex({static_cast<BYTE>(transaction)});
        }
        m_device.SetAnswer(number, transaction, simhart::SimAnswer::Hex(simhart::ToHex({value})), pattern);
    }
};

} // namespace zelk_test
