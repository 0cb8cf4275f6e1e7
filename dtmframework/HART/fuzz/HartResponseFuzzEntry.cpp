/*
 * Feeds arbitrary text as the frame's answer into the DTM's reading code, first through the
 * provider's own parsers and then through a whole DataExchange over a fake channel. The first
 * input byte is the command number and the rest is the answer in UTF-8. An accepted answer is
 * written again by the test frame and exchanged a second time, which must give the same status and
 * bytes. A refused one must leave the caller's status alone.
 */
#include "dtmframework/HART/fuzz/HartResponseFuzzEntry.h"

#include "dtmframework/HART/HartAccessSynchron.h"
#include "dtmframework/communication/CommunicationProviderEx.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Text.h"
#include "tools/testframe/HartDocuments.h"

#include <stdexcept>

namespace hart::fuzz {

namespace {

// Holds the characters that XML has to escape, so each exchange also tests the escaping in the
// request builder.
const wchar_t* const kReference = L"ref <&\"'> 1";
const std::vector<BYTE> kRequestBytes = {0x01, 0xA2};

// The DTM's end of the frame's channel: the request is read as the frame reads it, and the
// answer is the given text.
class Channel : public CCommunicationProviderBase {
public:
    explicit Channel(const _bstr_t& answer) : m_answer(answer) {}

    void Initialize(IDTMStatus*, IFdtInterfaceAccess*) override {}
    void Uninitialize() override {}
    CResponseBuffer* GetResponseBuffer() override { return nullptr; }
    void Abort(const _bstr_t&, bool) override {}
    void ConnectRequest(const _bstr_t&, const _bstr_t&, const _bstr_t&) override {}
    void DisconnectRequest(const _bstr_t&, const _bstr_t&) override {}
    // Problems are noted instead of thrown: DataExchange would catch an exception and raise it
    // again, and Run would then take it for a refused answer.
    void TransactionRequest(const _bstr_t&, const _bstr_t& document, bool) override
    {
        testframe::DataExchangeRequest request;
        std::wstring reason;
        if (!testframe::ReadDataExchangeRequest(document.wstr(), &request, &reason))
            problem = "the frame refuses the request: " + platform::ToUtf8(reason);
        else if (request.commandNumber != command || request.data != kRequestBytes ||
                 request.communicationReference != kReference)
            problem = "the frame reads another request from " + document.utf8();
    }
    _bstr_t GetSupportedProtocols() override { return L""; }
    void SequenceBegin(const _bstr_t&) override {}
    void SequenceEnd(const _bstr_t&) override {}
    void SequenceStart(const _bstr_t&) override {}
    void ClearPendingRequests() override {}
    bool IsOnline() override { return true; }
    _bstr_t GetCommunicationReference() override { return kReference; }
    // Ignores the invoke id and the timeout and hands out the same answer each time, so the
    // outcome depends on the answer text alone.
    WaitResult WaitForResponse(const _bstr_t&, RequestItem& item, DWORD) override
    {
        item.SetResponse(m_answer);
        return WaitResultReceived;
    }
    SchemaVersion GetParentFdtVersion() override { return SchemaVersion(); }
    ConnectionState GetConnectionState() override { return Connected; }
    bool ObtainOwnership(DWORD) override { return true; }
    void ReleaseOwnership() override {}

    // Must be set before the exchange, since TransactionRequest compares the request with it.
    BYTE command = 0;
    std::string problem;

private:
    _bstr_t m_answer;
};

// The provider's reading of the frame's answers, without a frame behind it.
class Provider : public CCommunicationProviderEx {
public:
    using CCommunicationProviderEx::ExtractCommunicationReference;
    using CCommunicationProviderEx::HasCommunicationError;
    using CCommunicationProviderEx::ProcessConnectResponseEx;
};

struct Exchange {
    bool accepted = false;
    // Recognisable start values that show whether the status was written. The flag 7 cannot come
    // from an answer, as GetStatus writes 0 or 1.
    CDataExchangeStatus status{0xA5, 7, 0x5A};
    _bstr_t bytes;
    std::string problem;
};

Exchange Run(BYTE command, const _bstr_t& answer)
{
    Exchange exchange;
    // Channel and access object are new for each run, so nothing from the first exchange can
    // influence the second.
    Channel channel(answer);
    channel.command = command;
    CHartAccessSynchron access;
    access.SetCommunicationProvider(&channel);
    try {
        exchange.bytes = access.DataExchange(command, exchange.status, _bstr_t(simhart::ToHex(kRequestBytes)));
        exchange.accepted = true;
    } catch (const CBaseException&) {
        exchange.accepted = false;
    }
    exchange.problem = channel.problem;
    return exchange;
}

bool SameStatus(const CDataExchangeStatus& a, const CDataExchangeStatus& b)
{
    return a.m_deviceStatus == b.m_deviceStatus && a.m_isResponseCode == b.m_isResponseCode && a.m_code == b.m_code;
}

} // namespace

std::string HartResponseFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no command number, so there is nothing to test.
    if (size < 1)
        return {};
    const BYTE command = data[0];
    const _bstr_t answer(platform::FromUtf8(reinterpret_cast<const char*>(data + 1), size - 1));

    Provider provider;
    _bstr_t reference;
    // The results of these calls are not looked at; they just have to cope with any text without
    // throwing.
    provider.ExtractCommunicationReference(answer, reference);
    provider.HasCommunicationError(answer);
    // The id belongs to no request, so this also covers a connect answer that nobody is waiting
    // for.
    provider.ProcessConnectResponseEx(L"no such request", answer, answer);
    const SchemaVersion parent = provider.GetParentFdtVersion();
    if (parent.GetMajor() < 0 || parent.GetMinor() < 0 || parent.GetRelease() < 0 || parent.GetBuild() < 0)
        return "a negative parent version";

    const Exchange first = Run(command, answer);
    if (!first.problem.empty())
        return first.problem;
    // A default Exchange holds the start values, so any difference means that a failed exchange
    // wrote to the status.
    if (!first.accepted)
        return SameStatus(first.status, Exchange().status) ? "" : "a refused answer changed the exchange status";
    if (first.status.m_isResponseCode != 0 && first.status.m_isResponseCode != 1)
        return "the response-code flag is " + std::to_string(first.status.m_isResponseCode);

    simhart::SimReply reply;
    try {
        // GetByteArray returns the attribute text unchecked, so an accepted answer may still hold
        // something other than hexadecimal digits.
        reply.data = simhart::FromHex(first.bytes.wstr());
    } catch (const std::invalid_argument&) {
        return {}; // the device model refuses reply bytes that are no hexadecimal text
    }
    reply.commandByte = command;
    reply.deviceStatus = first.status.m_deviceStatus;
    reply.isResponseCode = first.status.m_isResponseCode == 1;
    reply.responseCode = first.status.m_code;
    // The bytes are compared with the text that ToHex makes of the decoded data, not with the
    // first answer's text, so another spelling of the same digits is no difference.
    const Exchange second = Run(command, _bstr_t(testframe::DataExchangeResponse(kReference, reply)));
    if (!second.accepted || !SameStatus(second.status, first.status) ||
        second.bytes != _bstr_t(simhart::ToHex(reply.data)))
        return "the answer written again by the frame reads otherwise";
    return {};
}

} // namespace hart::fuzz
