// A simulated HART field device behind the synchronous HART access interface. It answers from a
// table of its own, keyed by command and transaction, and can be told to misbehave: answer busy,
// time out, answer for another command, send short or long replies, ask for command 48, or keep the
// channel owned by somebody else. It records every request it receives. It builds and parses its
// frames with its own code, so that it catches faults of the DTM's command assembly.
#pragma once

#include "dtmframework/HART/HartAccessSynchron.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace simhart {

// Hexadecimal text of bytes (upper case, two characters per byte) and back; the device's own helpers.
std::wstring ToHex(const std::vector<BYTE>& bytes);
// Throws std::invalid_argument for an odd length or a character that is not hexadecimal.
std::vector<BYTE> FromHex(const std::wstring& text);
// The text of HART packed ASCII bytes (four 6-bit characters in three bytes), trailing blanks
// dropped; a last incomplete group of bytes is ignored.
std::wstring UnpackAscii(const std::vector<BYTE>& bytes);

// One answer of the device's table.
struct SimAnswer {
    // Reply data field without response code and device status (for an extended command without
    // the echoed command number, which the device puts in front itself).
    std::vector<BYTE> data;
    BYTE responseCode = 0;
    BYTE deviceStatus = 0;
    // false: responseCode is a communication status reported with the reply.
    bool isResponseCode = true;

    static SimAnswer Hex(const std::wstring& dataHex, BYTE responseCode = 0, BYTE deviceStatus = 0);
};

// What the device answers to one exchange, in the terms of the HART data field.
struct SimReply {
    // false: the device stays silent (a time-out fault); nothing else is set.
    bool answered = true;
    // The command number the reply names (another one with the "answer for other command" fault).
    BYTE commandByte = 0;
    // Reply data bytes after response code and device status (for an extended command with the
    // echoed command number in front).
    std::vector<BYTE> data;
    BYTE responseCode = 0;
    BYTE deviceStatus = 0;
    // false: responseCode is a communication status.
    bool isResponseCode = true;
};

// One request as the device received it.
struct SimRequest {
    BYTE commandByte = 0;
    // The command the device executed: the command byte, or for command 31 the extended number.
    int command = 0;
    // The transaction of the table entry that answered; -1 when none did.
    int transaction = -1;
    // The request data field exactly as received (for command 31 with the extended number in front).
    std::wstring requestHex;
    // Whether the sender held the channel ownership during the exchange.
    bool owned = false;
};

class CSimulatedHartDevice : public CHartAccessSynchron {
public:
    // Response code of a command the table does not know (HART: command not implemented).
    static constexpr BYTE kCommandNotImplemented = 64;
    static constexpr BYTE kBusy = 32;
    static constexpr BYTE kMoreStatusAvailable = 0x10;

    CSimulatedHartDevice();
    ~CSimulatedHartDevice() override;

    // --- the device's table ---------------------------------------------------------------------
    // Files the answer of a command's transaction. With a request pattern (hexadecimal text of the
    // request data, without the extended command number) the entry answers only requests with
    // exactly that data; without one it answers any request of the command that no patterned entry
    // of the command matches. A later entry for the same command and transaction replaces the earlier.
    void SetAnswer(int command, int transaction, const SimAnswer& answer,
                   std::optional<std::wstring> requestPattern = std::nullopt);
    void RemoveAnswer(int command, int transaction);
    // Asked for every request that no entry of the table answers: the answer and the transaction
    // it stands for, or none (the command is not implemented). Called under the device's lock.
    using Responder =
        std::function<std::optional<SimAnswer>(int command, const std::vector<BYTE>& requestData, int& transaction)>;
    void SetResponder(Responder responder);

    // --- misbehaviour, each for the next exchanges (of one command, or of any with -1) -------------
    void AnswerBusy(unsigned count, int command = -1);
    void TimeOut(unsigned count, int command = -1);
    // The answer names another command byte: the access object reports the mismatch.
    void AnswerForOtherCommand(unsigned count, int command = -1);
    // Drops (negative) or adds (positive, bytes 0xEE) reply data bytes.
    void ChangeReplyLength(int delta, unsigned count = 1, int command = -1);
    // Echoes another number than the requested one in front of an extended command's reply.
    void EchoOtherExtendedCommand(unsigned count = 1);
    // Sets the "more status available" bit in every reply until command 48 has been read.
    void SetMoreStatusAvailable(bool on);
    // Another owner keeps the channel: every ownership request waits its full time-out and fails.
    void HoldOwnership(bool held);
    // Whether a communication provider is bound; without one every call fails with 528.
    void SetBound(bool bound);
    void SetConnected(bool connected);
    // The time the device takes to answer an exchange that times out (ms, through the clock).
    void SetExchangeTimeout(DWORD ms);

    // --- what happened ----------------------------------------------------------------------------
    std::vector<SimRequest> Requests() const;
    std::vector<int> Commands() const;
    void ClearRequests();
    unsigned ReconnectCount() const;
    unsigned AbortCount() const;
    bool LastAbortFlag() const;
    unsigned OwnershipObtained() const;
    unsigned OwnershipReleased() const;
    bool IsOwned() const;

    // One exchange on the data field: the command byte and the request data bytes (for command 31
    // with the extended number in front). Records the request and applies the faults; never waits
    // and never throws for a fault, so that a frame can put the answer into its own documents.
    SimReply Exchange(BYTE commandByte, const std::vector<BYTE>& request);

    // --- CHartAccessSynchron ------------------------------------------------------------------------
    bool ObtainOwnership(DWORD timeoutMs) override;
    void ReleaseOwnership() override;
    bool IsConnected() override;
    void Reconnect() override;
    _bstr_t DataExchange(BYTE command, CDataExchangeStatus& status, const _bstr_t& request) override;
    void Abort(bool asAbort) override;

private:
    struct Entry {
        int command;
        int transaction;
        SimAnswer answer;
        std::optional<std::wstring> pattern;
    };
    struct Fault {
        enum Kind { Busy, Timeout, OtherCommand, Length, OtherEcho } kind;
        unsigned count;
        int command;
        int delta;
    };

    void ThrowIfUnbound(const wchar_t* method) const;
    bool TakeFault(Fault::Kind kind, int command, int* delta = nullptr);
    const Entry* FindEntry(int command, const std::wstring& data) const;
    SimReply ExchangeLocked(BYTE commandByte, const std::vector<BYTE>& request);
    // The table entry's answer, else the responder's (which names the transaction of the request
    // recorded last).
    std::optional<SimAnswer> AnswerOf(const Entry* entry, int command, const std::vector<BYTE>& data);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Responder m_responder;
    std::vector<Fault> m_faults;
    std::vector<SimRequest> m_requests;
    bool m_moreStatus = false;
    bool m_held = false;
    bool m_bound = true;
    bool m_connected = true;
    bool m_owned = false;
    DWORD m_exchangeTimeout = 10000;
    unsigned m_reconnects = 0;
    unsigned m_aborts = 0;
    bool m_lastAbortFlag = false;
    unsigned m_obtained = 0;
    unsigned m_released = 0;
};

} // namespace simhart
