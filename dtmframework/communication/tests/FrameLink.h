// The DTM's communication stack over the test frame: a status object with a real life-cycle state
// machine (it starts in CommunicationSet), the communication provider bound to the frame's
// communication channel through the global interface table, and the HART access object on top.
// Requests run on worker threads of their own (multithreaded apartment); answers reach the
// provider on the frame thread through the communication-events proxy.
#pragma once

#include "dtmframework/HART/HartAccessSynchron.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/base/FdtInterfaceAccess.h"
#include "dtmframework/communication/CommunicationProviderEx.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"
#include "tools/testframe/TestFrame.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace comm_test {

// IDTMStatus and IFdtInterfaceAccess of a DTM, with the states it was moved to.
class LinkStatus : public IDTMStatus, public IFdtInterfaceAccess {
public:
    LinkStatus() { m_machine.SetState(DtmStateCommunicationSet, true, L""); }

    void SetState(DtmState state, bool force, const _bstr_t& text) override
    {
        if (m_machine.GetState() == state)
            return;
        m_machine.SetState(state, force, text);
        std::lock_guard<std::mutex> lock(m_lock);
        m_states.push_back(state);
        m_details.push_back(text.wstr());
    }
    DtmState GetState() override { return m_machine.GetState(); }
    void VerifyCondition(DtmTrigger trigger) override
    {
        if (!m_machine.IsTriggerAllowed(trigger))
            throw CBaseException(L"LinkStatus::VerifyCondition", 525, CDTMStateMachine::GetTriggerName(trigger));
    }
    using IDTMStatus::VerifyCondition;
    _bstr_t GetTag() override { return L"PT-101"; }
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}

    CComPtr<IFdtCommunication> GetFdtCommunication() override
    {
        // The fetch is a call into the frame's apartment: the frame may act meanwhile.
        if (std::function<void()> whileFetching = std::exchange(m_whileFetching, nullptr))
            whileFetching();
        return m_cookie ? GetGIT().GetInterface<IFdtCommunication>(m_cookie) : nullptr;
    }
    CComPtr<IFdtContainer> GetFdtContainer() override { return nullptr; }
    CComPtr<IDtmEvents> GetDtmEvents() override { return nullptr; }
    CComPtr<IDtmEvents2> GetDtmEvents2() override { return nullptr; }
    CComPtr<IDtmScanEvents> GetDtmScanEvents() override { return nullptr; }
    CComPtr<IDtmAuditTrailEvents> GetDtmAuditTrailEvents() override { return nullptr; }

    std::vector<DtmState> TakeStates()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_details.clear();
        return std::exchange(m_states, {});
    }
    std::vector<std::wstring> Details()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_details;
    }

    CDTMStateMachine m_machine;
    DWORD m_cookie = 0;
    // Runs once, inside the next fetch of the frame's communication.
    std::function<void()> m_whileFetching;

private:
    std::mutex m_lock;
    std::vector<DtmState> m_states;
    std::vector<std::wstring> m_details;
};

// What a step on the worker ended with: 0 and an empty message for success.
struct Outcome {
    WORD code = 0;
    std::wstring message;
    std::wstring result;
};

class FrameLink {
public:
    static constexpr DWORD kTimeout = 10000;

    // clock: the manual clock to run on (a fresh one when null).
    explicit FrameLink(testframe::InstallOptions options = {}, bool initialize = true,
                       std::shared_ptr<platform::ManualClock> clock = nullptr)
        : m_clock(clock ? std::move(clock) : std::make_shared<platform::ManualClock>(1000)), m_useClock(m_clock),
          m_frame(std::make_unique<testframe::CTestFrame>(options))
    {
        // Delays of the frame's answering threads pass at once; only waits with a time-out stay.
        m_clock->SetSleepAdvancesClock(true);
        GetXMLLoader()->AddSchemasFromFolder(_bstr_t(m_frame->Installation().SchemaPathText().c_str()), false);
        m_frame->Thread().Run([this] {
            m_status.m_cookie = GetGIT().RegisterInterface(static_cast<IFdtCommunication*>(&m_frame->Communication()),
                                                           IID_IFdtCommunication);
            return S_OK;
        });
        m_access.SetCommunicationProvider(&m_provider);
        m_access.SetTimeouts(kTimeout, kTimeout, kTimeout);
        m_access.SetConnectParameters(L"PT-101", 0, L"");
        if (initialize)
            Initialize();
    }

    ~FrameLink()
    {
        OnWorker([this] { m_provider.Uninitialize(); });
        m_frame->Communication().JoinAnswerThreads();
        m_frame->Thread().Drain();
        m_frame->Thread().Run([this] {
            GetGIT().RevokeInterface(m_status.m_cookie);
            return S_OK;
        });
        m_frame.reset();
    }

    // Binds the provider on the frame thread, as the DTM does in SetCommunication.
    Outcome Initialize()
    {
        Outcome outcome;
        m_frame->Thread().Run([&] {
            outcome = Capture([this] { m_provider.Initialize(&m_status, nullptr); });
            return S_OK;
        });
        return outcome;
    }

    // Runs the step on a fresh worker thread and waits for it. With advanceClock, the step is
    // expected to wait for a time-out: the clock moves to its deadline once it waits.
    Outcome Step(const std::function<std::wstring()>& step, bool advanceClock = false)
    {
        Outcome outcome;
        std::thread worker([&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            std::wstring result;
            outcome = Capture([&] { result = step(); });
            outcome.result = result;
            CoUninitialize();
        });
        if (advanceClock) {
            m_clock->WaitForTimedWaiters(1);
            m_clock->AdvanceToNextDeadline();
        }
        worker.join();
        return outcome;
    }
    void OnWorker(const std::function<void()>& work)
    {
        Step([&] {
            work();
            return std::wstring();
        });
    }

    Outcome Connect(bool advanceClock = false)
    {
        return Step(
            [this] {
                m_access.Reconnect();
                return std::wstring();
            },
            advanceClock);
    }
    Outcome Exchange(BYTE command, const std::wstring& request, CDataExchangeStatus* status = nullptr,
                     bool advanceClock = false)
    {
        return Step(
            [=, this] {
                CDataExchangeStatus local;
                const _bstr_t reply = m_access.DataExchange(command, status ? *status : local, request.c_str());
                return reply.wstr();
            },
            advanceClock);
    }
    Outcome Disconnect(bool advanceClock = false)
    {
        return Step(
            [this] {
                m_access.Disconnect();
                return std::wstring();
            },
            advanceClock);
    }
    // Waits until every answer the frame gave so far has been delivered.
    void Settle()
    {
        m_frame->Communication().JoinAnswerThreads();
        m_frame->Thread().Drain();
    }

    testframe::CTestFrame& Frame() { return *m_frame; }
    testframe::CTestCommunication& Channel() { return m_frame->Communication(); }
    simhart::CSimulatedHartDevice& Device() { return m_frame->Device(); }

    std::shared_ptr<platform::ManualClock> m_clock;
    platform::ScopedClockForTesting m_useClock;
    LinkStatus m_status;
    CCommunicationProviderEx m_provider;
    CHartAccessSynchron m_access;

private:
    static Outcome Capture(const std::function<void()>& work)
    {
        Outcome outcome;
        try {
            work();
        } catch (const CBaseException& e) {
            outcome.code = e.GetErrorCode();
            outcome.message = e.GetMessage().wstr();
        } catch (...) {
            outcome.code = 0xFFFF;
        }
        return outcome;
    }

    std::unique_ptr<testframe::CTestFrame> m_frame;
};

} // namespace comm_test
