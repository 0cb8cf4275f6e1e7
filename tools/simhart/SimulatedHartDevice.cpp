/*
 * Simulates a HART device in memory: each exchange is logged, answered from a table of prepared
 * answers or else by a responder callback, and can be disturbed by queued faults. DataExchange,
 * which takes hexadecimal text, and Exchange, which takes bytes, both run through ExchangeLocked,
 * which picks the answer, applies the faults and builds the reply. Answer table, fault queue,
 * request log, ownership and connection flags share one non-recursive mutex, so the internal
 * helpers expect the caller to hold it already. Answers and faults must be set before the exchange
 * they are meant to affect.
 */
#include "tools/simhart/SimulatedHartDevice.h"

#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/Clock.h"

#include <algorithm>
#include <stdexcept>

namespace simhart {

namespace {

constexpr BYTE kExtendedCommandByte = 31;
constexpr BYTE kTooFewDataBytes = 5;
const wchar_t* const kSourceFile = L"SimulatedHartDevice";

// Gives -1 for a character that is no hexadecimal digit, which FromHex turns into an exception.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    return -1;
}

} // namespace

// The digits are upper case without separators; FindEntry compares request patterns as text and
// relies on this one spelling.
std::wstring ToHex(const std::vector<BYTE>& bytes)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return text;
}

// Accepts both letter cases, so "a5" and "A5" both give 0xA5. An odd length or a foreign
// character, a space included, throws std::invalid_argument; empty text gives no bytes.
std::vector<BYTE> FromHex(const std::wstring& text)
{
    if (text.size() % 2 != 0) {
        throw std::invalid_argument("odd number of hexadecimal characters");
    }
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            throw std::invalid_argument("character that is not hexadecimal");
        }
        bytes.push_back(static_cast<BYTE>((high << 4) | low));
    }
    return bytes;
}

// Unpacks HART packed ASCII, four 6-bit characters in three bytes. One or two bytes left over at
// the end are ignored.
std::wstring UnpackAscii(const std::vector<BYTE>& bytes)
{
    std::wstring text;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        const unsigned group = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            // Codes below 0x20 stand for 0x40 to 0x5F, the others for themselves: 04 20 C4 splits
            // into 1, 2, 3, 4 and gives "ABCD", while 0x31 stays the digit 1.
            const unsigned c = (group >> shift) & 0x3F;
            text += static_cast<wchar_t>(c < 0x20 ? c + 0x40 : c);
        }
    }
    // Packed text is padded with spaces to its field width; only the trailing ones are dropped.
    while (!text.empty() && text.back() == L' ') {
        text.pop_back();
    }
    return text;
}

SimAnswer SimAnswer::Hex(const std::wstring& dataHex, BYTE responseCode, BYTE deviceStatus)
{
    SimAnswer answer;
    answer.data = FromHex(dataHex);
    answer.responseCode = responseCode;
    answer.deviceStatus = deviceStatus;
    return answer;
}

CSimulatedHartDevice::CSimulatedHartDevice() = default;
CSimulatedHartDevice::~CSimulatedHartDevice() = default;

// Command and transaction together identify an entry. Setting the same pair again replaces answer
// and pattern but keeps the entry's place, which matters because FindEntry takes the first match.
// A malformed pattern throws before the table is touched.
void CSimulatedHartDevice::SetAnswer(int command, int transaction, const SimAnswer& answer,
                                     std::optional<std::wstring> requestPattern)
{
    if (requestPattern) {
        // Normalise the pattern to upper case through the device's own parser.
        requestPattern = ToHex(FromHex(*requestPattern));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& entry : m_entries) {
        if (entry.command == command && entry.transaction == transaction) {
            entry.answer = answer;
            entry.pattern = requestPattern;
            return;
        }
    }
    m_entries.push_back(Entry{command, transaction, answer, requestPattern});
}

void CSimulatedHartDevice::RemoveAnswer(int command, int transaction)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_entries,
                  [&](const Entry& entry) { return entry.command == command && entry.transaction == transaction; });
}

// The responder is called while the device's mutex is held, so it must not call back into this
// device's locking methods, or it would deadlock.
void CSimulatedHartDevice::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

// Like the other fault setters, this adds to a queue: command -1 matches every command, and the
// fault is used up after count matching exchanges.
void CSimulatedHartDevice::AnswerBusy(unsigned count, int command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(Fault{Fault::Busy, count, command, 0});
}

void CSimulatedHartDevice::TimeOut(unsigned count, int command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(Fault{Fault::Timeout, count, command, 0});
}

void CSimulatedHartDevice::AnswerForOtherCommand(unsigned count, int command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(Fault{Fault::OtherCommand, count, command, 0});
}

void CSimulatedHartDevice::ChangeReplyLength(int delta, unsigned count, int command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(Fault{Fault::Length, count, command, delta});
}

void CSimulatedHartDevice::EchoOtherExtendedCommand(unsigned count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(Fault{Fault::OtherEcho, count, -1, 0});
}

void CSimulatedHartDevice::SetMoreStatusAvailable(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moreStatus = on;
}

// Makes further ObtainOwnership calls fail as if another party had the channel; an ownership
// already obtained is not taken away.
void CSimulatedHartDevice::HoldOwnership(bool held)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = held;
}

void CSimulatedHartDevice::SetBound(bool bound)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bound = bound;
}

void CSimulatedHartDevice::SetConnected(bool connected)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connected = connected;
}

void CSimulatedHartDevice::SetExchangeTimeout(DWORD ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exchangeTimeout = ms;
}

std::vector<SimRequest> CSimulatedHartDevice::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Extended commands appear under their 16-bit number, not as 31.
std::vector<int> CSimulatedHartDevice::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> commands;
    for (const SimRequest& request : m_requests) {
        commands.push_back(request.command);
    }
    return commands;
}

void CSimulatedHartDevice::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

unsigned CSimulatedHartDevice::ReconnectCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reconnects;
}

unsigned CSimulatedHartDevice::AbortCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aborts;
}

bool CSimulatedHartDevice::LastAbortFlag() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastAbortFlag;
}

unsigned CSimulatedHartDevice::OwnershipObtained() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_obtained;
}

unsigned CSimulatedHartDevice::OwnershipReleased() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_released;
}

bool CSimulatedHartDevice::IsOwned() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_owned;
}

// Reads m_bound without locking, so the caller must hold the mutex.
void CSimulatedHartDevice::ThrowIfUnbound(const wchar_t* method) const
{
    if (!m_bound) {
        throw CBaseException(FormatLocation(method, kSourceFile, __LINE__), 528, _bstr_t(L""));
    }
}

// Uses up one count of the first queued fault of this kind that fits the command. delta is written
// only when a fault is taken, and the count check keeps the unsigned counter from wrapping below
// 0.
bool CSimulatedHartDevice::TakeFault(Fault::Kind kind, int command, int* delta)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->kind == kind && (it->command == -1 || it->command == command) && it->count > 0) {
            if (delta) {
                *delta = it->delta;
            }
            if (--it->count == 0) {
                // Erasing invalidates the iterator; the return right after it keeps the loop from
                // using it again.
                m_faults.erase(it);
            }
            return true;
        }
    }
    return false;
}

// A table entry takes precedence over the responder; with neither there is no answer, which the
// caller reports as command not implemented.
std::optional<SimAnswer> CSimulatedHartDevice::AnswerOf(const Entry* entry, int command, const std::vector<BYTE>& data)
{
    if (entry) {
        return entry->answer;
    }
    if (!m_responder) {
        return std::nullopt;
    }
    int transaction = -1;
    std::optional<SimAnswer> answer = m_responder(command, data, transaction);
    // Completes the log record that ExchangeLocked has just pushed, so this must run after that
    // push and under the same lock.
    m_requests.back().transaction = answer ? transaction : -1;
    return answer;
}

// An entry whose pattern equals the request data wins over one without a pattern, whatever their
// order in the table. The pointer is valid only while the mutex is held and the table is
// unchanged.
const CSimulatedHartDevice::Entry* CSimulatedHartDevice::FindEntry(int command, const std::wstring& data) const
{
    for (const Entry& entry : m_entries) {
        if (entry.command == command && entry.pattern && *entry.pattern == data) {
            return &entry;
        }
    }
    for (const Entry& entry : m_entries) {
        if (entry.command == command && !entry.pattern) {
            return &entry;
        }
    }
    return nullptr;
}

bool CSimulatedHartDevice::ObtainOwnership(DWORD timeoutMs)
{
    {
        // This block ends before the Sleep, so other threads can use the device during the wait.
        std::lock_guard<std::mutex> lock(m_mutex);
        ThrowIfUnbound(L"CSimulatedHartDevice::ObtainOwnership");
        // Ownership is not counted per caller: a second request while it is owned waits and fails
        // too.
        if (!m_held && !m_owned) {
            m_owned = true;
            ++m_obtained;
            return true;
        }
    }
    // Somebody else keeps the channel: the wait runs out.
    Sleep(timeoutMs);
    return false;
}

void CSimulatedHartDevice::ReleaseOwnership()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ThrowIfUnbound(L"CSimulatedHartDevice::ReleaseOwnership");
    m_owned = false;
    // Counts every call, even when nothing was owned, so surplus releases show up against
    // OwnershipObtained.
    ++m_released;
}

bool CSimulatedHartDevice::IsConnected()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ThrowIfUnbound(L"CSimulatedHartDevice::IsConnected");
    return m_connected;
}

void CSimulatedHartDevice::Reconnect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ThrowIfUnbound(L"CSimulatedHartDevice::Reconnect");
    ++m_reconnects;
    m_connected = true;
}

void CSimulatedHartDevice::Abort(bool asAbort)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bound) {
        return; // the real object logs and swallows the missing provider
    }
    ++m_aborts;
    m_lastAbortFlag = asAbort;
    m_connected = false;
}

// Unlike DataExchange, it neither checks the binding nor waits on a timeout; the caller sees
// answered as false.
SimReply CSimulatedHartDevice::Exchange(BYTE commandByte, const std::vector<BYTE>& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ExchangeLocked(commandByte, request);
}

SimReply CSimulatedHartDevice::ExchangeLocked(BYTE command, const std::vector<BYTE>& request)
{
    SimRequest record;
    record.commandByte = command;
    record.command = command;
    // Taken before the extended number is stripped, so the log keeps the request as it was sent.
    record.requestHex = ToHex(request);
    record.owned = m_owned;

    std::vector<BYTE> data = request;
    const bool extended = command == kExtendedCommandByte;
    // The first two bytes carry the extended number, high byte first: 02 0B gives command 523.
    // With fewer bytes the command stays 31 and is refused below.
    if (extended && data.size() >= 2) {
        record.command = (data[0] << 8) | data[1];
        data.erase(data.begin(), data.begin() + 2);
    }

    const int executed = record.command;
    const Entry* entry = FindEntry(executed, ToHex(data));
    record.transaction = entry ? entry->transaction : -1;
    m_requests.push_back(record);

    SimReply reply;
    reply.commandByte = command;
    // Timeout and wrong-command faults return before the responder runs, so it sees nothing of
    // such a request, though the log does. Other faults stay queued: TimeOut(1) with AnswerBusy(2)
    // gives one timeout, then two busy replies.
    if (TakeFault(Fault::Timeout, executed)) {
        reply.answered = false;
        return reply;
    }
    if (TakeFault(Fault::OtherCommand, executed)) {
        reply.commandByte = static_cast<BYTE>(command + 1);
        return reply;
    }

    if (extended && record.command == kExtendedCommandByte) {
        reply.responseCode = kTooFewDataBytes; // command 31 without its extended number
    } else if (TakeFault(Fault::Busy, executed)) {
        reply.responseCode = kBusy;
    } else if (std::optional<SimAnswer> answer = AnswerOf(entry, executed, data); !answer) {
        reply.responseCode = kCommandNotImplemented;
    } else {
        reply.data = answer->data;
        reply.deviceStatus = answer->deviceStatus;
        reply.responseCode = answer->responseCode;
        reply.isResponseCode = answer->isResponseCode;
        int delta = 0;
        // Changes only the answer's own data, since the extended number is put in front later.
        // With 5 bytes, -2 leaves 3 and -9 leaves none; a positive delta appends filler bytes.
        if (TakeFault(Fault::Length, executed, &delta)) {
            if (delta < 0) {
                const std::size_t drop = std::min<std::size_t>(reply.data.size(), static_cast<std::size_t>(-delta));
                reply.data.resize(reply.data.size() - drop);
            } else {
                reply.data.insert(reply.data.end(), static_cast<std::size_t>(delta), BYTE{0xEE});
            }
        }
    }
    if (m_moreStatus) {
        reply.deviceStatus |= kMoreStatusAvailable;
        // The reply to command 48 still carries the bit; it is gone from the next reply on. A
        // failed command 48 leaves it set.
        if (executed == 48 && reply.responseCode == 0) {
            m_moreStatus = false; // reading the additional status clears the request
        }
    }
    // Refused and busy replies carry the number too. For command 523 the data starts with 02 0B,
    // or 02 0C under the echo fault; the mask wraps 65535 to 0.
    if (extended && record.command != kExtendedCommandByte) {
        int echo = record.command;
        if (TakeFault(Fault::OtherEcho, executed)) {
            echo = (echo + 1) & 0xFFFF;
        }
        reply.data.insert(reply.data.begin(), {static_cast<BYTE>(echo >> 8), static_cast<BYTE>(echo & 0xFF)});
    }
    return reply;
}

_bstr_t CSimulatedHartDevice::DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t& request)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ThrowIfUnbound(L"CSimulatedHartDevice::DataExchange");
    // The request is parsed before the exchange begins, so malformed text throws without being
    // logged or using up a fault.
    const SimReply reply = ExchangeLocked(command, FromHex(request.wstr()));
    if (!reply.answered) {
        const DWORD wait = m_exchangeTimeout;
        // The timeout is copied under the lock, which is then released so that the wait does not
        // block other threads.
        lock.unlock();
        Sleep(wait);
        throw CBaseException(FormatLocation(L"CSimulatedHartDevice::DataExchange", kSourceFile, __LINE__), 568,
                             _bstr_t(L"0"));
    }
    // Both this mismatch and the timeout throw before status is written, so the caller's status
    // keeps its old values.
    if (reply.commandByte != command) {
        throw CBaseException(FormatLocation(L"CSimulatedHartDevice::DataExchange", kSourceFile, __LINE__), 555,
                             _bstr_t(L"Mismatch of request and response command number."));
    }
    status.m_deviceStatus = reply.deviceStatus;
    status.m_isResponseCode = reply.isResponseCode ? 1 : 0;
    status.m_code = reply.responseCode;
    return _bstr_t(ToHex(reply.data));
}

} // namespace simhart
