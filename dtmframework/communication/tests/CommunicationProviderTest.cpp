// The communication provider's checks before it asks the frame, on one thread, against a frame
// channel that only records, and without the outside events proxy.
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/FdtInterfaceAccess.h"
#include "dtmframework/communication/CommunicationProviderEx.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/ComObject.h"

#include "dtmframework/communication/tests/ErrorCode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class RecordingChannel : public platform::ComObject<IFdtCommunication> {
public:
    HRESULT Abort(BSTR) override { return Record(L"Abort"); }
    HRESULT ConnectRequest(IFdtCommunicationEvents*, BSTR, BSTR, BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return Record(L"ConnectRequest");
    }
    HRESULT DisconnectRequest(BSTR, BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return Record(L"DisconnectRequest");
    }
    HRESULT TransactionRequest(BSTR, BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return Record(L"TransactionRequest");
    }
    HRESULT GetSupportedProtocols(BSTR* protocols) override
    {
        *protocols = SysAllocString(L"<FDT/>");
        return Record(L"GetSupportedProtocols");
    }
    HRESULT SequenceBegin(BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return Record(L"SequenceBegin");
    }
    HRESULT SequenceStart(BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return Record(L"SequenceStart");
    }
    HRESULT SequenceEnd(BSTR, VARIANT_BOOL* result) override
    {
        *result = VARIANT_TRUE;
        return Record(L"SequenceEnd");
    }
    std::vector<std::wstring> m_calls;

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IFdtCommunication*>(this) : nullptr;
    }

private:
    HRESULT Record(const wchar_t* call)
    {
        m_calls.push_back(call);
        return S_OK;
    }
};

class Dtm : public IDTMStatus, public IFdtInterfaceAccess {
public:
    explicit Dtm(DtmState state) { m_machine.SetState(state, true, L""); }
    void SetState(DtmState state, bool force, const _bstr_t& text) override
    {
        if (m_machine.GetState() == state)
            return;
        m_machine.SetState(state, force, text);
        m_states.push_back(state);
    }
    DtmState GetState() override { return m_machine.GetState(); }
    void VerifyCondition(DtmTrigger trigger) override
    {
        if (!m_machine.IsTriggerAllowed(trigger))
            throw CBaseException(L"Dtm::VerifyCondition", 525, L"");
    }
    using IDTMStatus::VerifyCondition;
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}
    CComPtr<IFdtCommunication> GetFdtCommunication() override { return m_channel; }
    CComPtr<IFdtContainer> GetFdtContainer() override { return nullptr; }
    CComPtr<IDtmEvents> GetDtmEvents() override { return nullptr; }
    CComPtr<IDtmEvents2> GetDtmEvents2() override { return nullptr; }
    CComPtr<IDtmScanEvents> GetDtmScanEvents() override { return nullptr; }
    CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() override { return nullptr; }

    CDTMStateMachine m_machine;
    CComPtr<RecordingChannel> m_channel{new RecordingChannel};
    std::vector<DtmState> m_states;
};

TEST(CommunicationProvider, RequestsBeforeInitializeAndWithoutStatusAreRefused)
{
    Testing::ScopedCapturingLogger logger;
    CCommunicationProviderEx provider;
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.ConnectRequest(L"i", L"p", L"<FDT/>"); }), 528);
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.TransactionRequest(L"i", L"<FDT/>", false); }), 528);
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.GetSupportedProtocols(); }), 528);
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.Abort(L"<FDT/>", true); }), 528);
    EXPECT_FALSE(provider.IsOnline());
    std::wstring message;
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.Initialize(nullptr, nullptr); }, &message), 551);
    EXPECT_EQ(message, L"poDTMStatus == NULL");
    EXPECT_NO_THROW(provider.Uninitialize());
}

TEST(CommunicationProvider, WithoutEventsProxyAConnectIsRefusedBeforeTheFrameIsAsked)
{
    Testing::ScopedCapturingLogger logger;
    Dtm dtm(DtmStateCommunicationSet);
    CCommunicationProviderEx provider;
    provider.Initialize(&dtm, nullptr); // the proxy class is not installed here: logged
    std::wstring message;
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.ConnectRequest(L"i", L"p", L"<FDT/>"); }, &message), 534);
    EXPECT_NE(message.find(L"events proxy"), std::wstring::npos);
    EXPECT_TRUE(dtm.m_channel->m_calls.empty());
    EXPECT_TRUE(dtm.m_states.empty());
    EXPECT_EQ(provider.GetConnectionState(), Disconnected);
}

TEST(CommunicationProvider, RequestsThatNeedAConnectionAreRefusedWithoutOne)
{
    Testing::ScopedCapturingLogger logger;
    Dtm dtm(DtmStateCommunicationSet);
    CCommunicationProviderEx provider;
    provider.Initialize(&dtm, &dtm);
    const std::vector<std::function<void()>> calls = {
        [&] { provider.DisconnectRequest(L"i", L"<FDT/>"); },
        [&] { provider.TransactionRequest(L"i", L"<FDT/>", false); },
        [&] { provider.SequenceBegin(L"<FDT/>"); },
        [&] { provider.SequenceStart(L"<FDT/>"); },
        [&] { provider.SequenceEnd(L"<FDT/>"); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(comm_test::ErrorCodeOf(call), 546);
    EXPECT_TRUE(dtm.m_channel->m_calls.empty());
    EXPECT_TRUE(dtm.m_states.empty());
    // What needs no connection goes through.
    EXPECT_EQ(provider.GetSupportedProtocols().wstr(), L"<FDT/>");
    provider.Abort(L"<FDT/>", false);
    EXPECT_EQ(dtm.m_channel->m_calls, (std::vector<std::wstring>{L"GetSupportedProtocols", L"Abort"}));
}

TEST(CommunicationProvider, TheStateMachineRefusesRequestsOfOtherStates)
{
    Testing::ScopedCapturingLogger logger;
    Dtm dtm(DtmStateRunning);
    CCommunicationProviderEx provider;
    provider.Initialize(&dtm, &dtm);
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.ConnectRequest(L"i", L"p", L"<FDT/>"); }), 525);
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { provider.GetSupportedProtocols(); }), 525);
    EXPECT_TRUE(dtm.m_channel->m_calls.empty());
}

TEST(CommunicationProvider, AnAbortOfNoConnectionAndAnswersOfNoRequestChangeNothing)
{
    Testing::ScopedCapturingLogger logger;
    for (const DtmState state : {DtmStateConfigured, DtmStateCommunicationSet}) {
        Dtm dtm(state);
        CCommunicationProviderEx provider;
        provider.Initialize(&dtm, &dtm);
        provider.OnAbort(nullptr);
        provider.OnAbort(_bstr_t(L"some-reference").GetBSTR());
        provider.OnConnectResponse(_bstr_t(L"unknown").GetBSTR(),
                                   _bstr_t(L"<FDT><ConnectResponse communicationReference='r'/></FDT>").GetBSTR());
        provider.OnDisconnectResponse(_bstr_t(L"unknown").GetBSTR(), _bstr_t(L"<FDT/>").GetBSTR());
        provider.OnTransactionResponse(_bstr_t(L"unknown").GetBSTR(), _bstr_t(L"<FDT/>").GetBSTR());
        EXPECT_TRUE(dtm.m_states.empty());
        EXPECT_EQ(dtm.GetState(), state);
        EXPECT_EQ(provider.GetConnectionState(), Disconnected);
        EXPECT_EQ(provider.GetCommunicationReference().wstr(), L"");
        EXPECT_EQ(provider.GetResponseBuffer()->GetQueueSize(), 0u);
    }
}

TEST(CommunicationProvider, TheAbortDocumentOfTheEndIsWrittenByTheXmlLayer)
{
    const std::wstring document = CCommunicationProviderEx::BuildAbortAllDocument(L"r'/><Evil a='").wstr();
    EXPECT_NE(document.find(L"<FDT><Abort communicationReference=\"r'/&gt;&lt;Evil a='\"/></FDT>"), std::wstring::npos)
        << document;
}

} // namespace
