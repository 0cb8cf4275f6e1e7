/*
 * Plays one fuzz input as a complete command exchange. The first four bytes select the command,
 * the status and the behaviour of a scripted device, and the rest becomes its reply text. A fresh
 * test bench runs the command against that device, and the stored values are compared before and
 * after. An empty result means that the property held; otherwise the text names the command and
 * the reply.
 */
#include "DeviceModel/commands/fuzz/HartReplyFuzzEntry.h"

#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "platform/com/Text.h"

#include <map>
#include <vector>

namespace model::fuzz {

namespace {

// The position in this table is part of the input format: with 11 entries, a first byte of 14
// gives index 3 and so command 34. Reordering or extending the table changes what saved inputs do.
const int kCommands[] = {14, 1, 15, 34, 2, 35, 53, 1280, 48, 140, 130};

constexpr std::uint8_t kCommunicationStatus = 1;
constexpr std::uint8_t kRawText = 2;
constexpr std::uint8_t kEcho = 4;
constexpr std::uint8_t kTimeOut = 8;
constexpr std::uint8_t kBusyFirst = 16;

// A device that answers the chosen command with the input's reply, and every other command (the
// status read of command 48 while the chosen one is another) with "command not implemented".
class ScriptedDevice : public CHartAccessSynchron {
public:
    ScriptedDevice(BYTE commandByte, const CDataExchangeStatus& status, const _bstr_t& reply, bool timeOut,
                   bool busyFirst)
        : m_commandByte(commandByte), m_status(status), m_reply(reply), m_timeOut(timeOut), m_busyFirst(busyFirst)
    {
    }
    bool ObtainOwnership(DWORD) override { return true; }
    void ReleaseOwnership() override {}
    bool IsConnected() override { return true; }
    void Reconnect() override {}
    void Abort(bool) override {}
    _bstr_t DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t&) override
    {
        if (command != m_commandByte) {
            status = CDataExchangeStatus(0, 1, 64);
            return _bstr_t(L"");
        }
        // Tested before the busy flag, so with both flags set the device times out. The flag is
        // not cleared, so a repeated request times out as well.
        if (m_timeOut)
            throw CBaseException(L"ScriptedDevice::DataExchange", 568, _bstr_t(L"258"));
        if (m_busyFirst) {
            // Cleared on first use, so that a retry gets the scripted reply. Otherwise the device
            // would stay busy for good.
            m_busyFirst = false;
            status = CDataExchangeStatus(m_status.m_deviceStatus, 1, 32);
            return _bstr_t(L"");
        }
        status = m_status;
        return m_reply;
    }

private:
    BYTE m_commandByte;
    CDataExchangeStatus m_status;
    _bstr_t m_reply;
    bool m_timeOut;
    bool m_busyFirst;
};

std::map<LONG, std::vector<BYTE>> StoredValues(CVirtualMemory& dataSet)
{
    std::map<LONG, std::vector<BYTE>> values;
    for (LONG id : dataSet.GetParameterIds()) {
        // The device status may change even when a reply is refused, so it must stay out of the
        // comparison.
        if (id == hart_test::kDeviceStatus)
            continue;
        CPrimitiveParameter* parameter = dataSet.GetPrimitiveParameter(id);
        if (!parameter)
            continue;
        const BYTE* bytes = parameter->GetData();
        values[id] = std::vector<BYTE>(bytes, bytes + parameter->GetSize());
    }
    return values;
}

// Raw input is passed on as text and ignores echo, which lets malformed digits through. Otherwise
// two digits are written per byte, after the four digits of a non-negative echo: 1280 is 0x0500
// and gives "0500".
_bstr_t ReplyText(const std::uint8_t* data, std::size_t size, bool raw, int echo)
{
    if (raw)
        return _bstr_t(platform::FromUtf8(reinterpret_cast<const char*>(data), size));
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    if (echo >= 0) {
        for (int shift = 12; shift >= 0; shift -= 4)
            text += digits[(echo >> shift) & 15];
    }
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return _bstr_t(text);
}

} // namespace

std::string HartReplyFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    // Bytes 0 to 3 are read unconditionally below, and the reply length is size - 4, which would
    // wrap around for shorter input.
    if (size < 4)
        return {};
    const int command = kCommands[data[0] % (sizeof(kCommands) / sizeof(kCommands[0]))];
    const std::uint8_t flags = data[3];
    const bool extended = command > 255;
    const CDataExchangeStatus status(data[2], (flags & kCommunicationStatus) ? 0 : 1, data[1]);
    // The conditional applies to the whole && expression. A command that fits in one byte
    // therefore gets -1, no prefix, whatever the echo flag says.
    const _bstr_t reply =
        ReplyText(data + 4, size - 4, (flags & kRawText) != 0, extended && (flags & kEcho) ? command : -1);
    // A command number above 255 does not fit the command byte and travels under command 31
    // instead, so the device has to listen for 31.
    ScriptedDevice device(static_cast<BYTE>(extended ? 31 : command), status, reply, (flags & kTimeOut) != 0,
                          (flags & kBusyFirst) != 0);

    hart_test::HARTTestBench bench;
    CHartBaseLibraryInterfaces interfaces(&bench.m_frame, &bench.m_ui, _bstr_t(L"./"), nullptr, &bench.m_container,
                                          nullptr, &bench.m_frame, nullptr, &device);
    bench.m_service->SetBaseLibraryInterfaces(&interfaces);

    const auto before = StoredValues(*bench.m_online);
    bool refused = false;
    try {
        CCommandIdentifier identifier(command, 0);
        const CDataExchangeStatus result = bench.m_service->ExecuteCommand(identifier);
        // A refusal can also come back as a status without an exception, so both ways set the same
        // flag. Exceptions not derived from CBaseException are not caught and leave the function.
        refused = !CHARTCommunicationService::IsSuccess(command, result);
    } catch (const CBaseException&) {
        refused = true;
    }
    if (refused && StoredValues(*bench.m_online) != before)
        return "a refused reply to command " + std::to_string(command) +
               " changed stored values: " + platform::ToUtf8(reply.wstr());
    return {};
}

} // namespace model::fuzz
