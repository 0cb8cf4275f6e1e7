// Notifications that the DTM's threads send while the control handles an event: the control's
// IUpdateUI is reached from another thread through the global interface table, as the DTM reaches
// it; every notification is handled on the control's thread, after the event, in the order sent.
#include "platform/com/GlobalInterfaceTable.h"
#include "tools/testframe/FrameThread.h"
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace edittest;

constexpr long kView = 1005020;
constexpr int kRounds = 20;
// The count is both what the sender sends in a round and what the event waits for. Texts are round
// * 10 + i, so they stay distinct for up to ten per event: round 2 sends 20, 21 and 22.
constexpr int kPerEvent = 3;

// One entry of a log kept in the order things happen; the test compares positions in it. The event
// markers carry code 0 and an empty text.
struct Seen {
    enum Kind { Arrived, Handled, EventStarted, EventEnded } kind;
    long code;
    std::wstring text;
    std::thread::id thread;
};

// Notes a notification when it reaches the control, before the base class decides what to do with
// it, so arrival and handling are separate entries.
class RecordingControl : public shelltest::ShellTestControl {
public:
    std::vector<Seen>* seen = nullptr;
    HRESULT UpdateUI(LONG code, VARIANT data) override
    {
        // The text is converted into a variant of its own, so the base class gets the data as it
        // was sent.
        _variant_t text;
        VariantChangeType(&text, &data, 0, VT_BSTR);
        seen->push_back({Seen::Arrived, code, W(text.bstrVal), std::this_thread::get_id()});
        return ShellTestControl::UpdateUI(code, data);
    }
};

// Records what it handles; inside each event it tells the sender to go and waits until the
// notifications have reached the control, so that they meet the event.
class RecordingEditModel : public TestEditModel {
public:
    using TestEditModel::TestEditModel;
    std::vector<Seen>* seen = nullptr;
    RecordingControl* control = nullptr;
    // Set for a single event of a round and null otherwise; an event that finds null does not
    // wait.
    std::promise<void>* eventStarted = nullptr;

    void UpdateUI(long code, const _bstr_t& text) override
    {
        seen->push_back({Seen::Handled, code, text.wstr(), std::this_thread::get_id()});
        TestEditModel::UpdateUI(code, text);
    }
    bool HandleEvent(CUIEventBase* event) override
    {
        seen->push_back({Seen::EventStarted, 0, L"", std::this_thread::get_id()});
        const bool handled = TestEditModel::HandleEvent(event);
        if (eventStarted) {
            eventStarted->set_value();
            // A promise can be fulfilled once, and a second set_value would throw, so the pointer
            // is cleared before the pumping below can bring in another event.
            eventStarted = nullptr;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // The calls from the other thread arrive through this thread's messages, so waiting
            // without pumping would keep them out. The deadline turns missing notifications into
            // failed expectations instead of a test that hangs.
            while (control->DeferredUpdates() < static_cast<std::size_t>(kPerEvent) &&
                   std::chrono::steady_clock::now() < deadline) {
                Pump();
                std::this_thread::yield();
            }
        }
        seen->push_back({Seen::EventEnded, 0, L"", std::this_thread::get_id()});
        return handled;
    }
};

class NotificationsDuringEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The control, its window and the registration are made on the one thread that later
        // handles the events. The log pointers are set before Init, because a notification during
        // the start already writes through them.
        m_thread.Run([this] {
            m_dtm = new FakeEditDtm;
            m_dtm->AddRef();
            m_edit = std::make_unique<RecordingEditModel>(kOnlineFeatures);
            m_edit->seen = &m_seen;
            m_control = new RecordingControl;
            m_control->AddRef();
            m_control->seen = &m_seen;
            m_edit->control = m_control;
            m_control->SetProgId(kProgId);
            m_control->EnableDeferredUpdates(true);
            m_control->SetEditModel(m_edit.get());
            m_control->CreateAndInitialise(800, 600);
            VARIANT_BOOL result = VARIANT_FALSE;
            HRESULT hr =
                m_control->Init(_bstr_t(kInvokeId).GetBSTR(), _bstr_t(kFunctionCall).GetBSTR(), m_dtm, &result);
            // An early return leaves the cookie at 0, and the assertion after Run turns that into
            // a failure of the setup.
            if (FAILED(hr))
                return hr;
            HWND window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 100, 100,
                                          m_control->Controller().GetMainWindow(), nullptr, nullptr, nullptr);
            m_control->Controller().RegisterView(kView, new TestView(m_viewLog, L"View", window));
            m_control->Controller().ActivateView(kView);
            CComPtr<IGlobalInterfaceTable> table;
            hr = platform::CreateStdGlobalInterfaceTable(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table));
            // The table hands out the interface by cookie, so another thread can get a pointer fit
            // for its own apartment instead of using this one directly.
            if (SUCCEEDED(hr))
                hr = table->RegisterInterfaceInGlobal(static_cast<IUpdateUI*>(m_control), IID_IUpdateUI, &m_cookie);
            m_table = table;
            return hr;
        });
        ASSERT_NE(m_cookie, 0u);
    }
    void TearDown() override
    {
        m_thread.Run([this] {
            // Revoking comes first because the table holds a reference to the control. The window
            // goes next, with its messages pumped, then the control, and after it the edit model
            // and the DTM that the control was given.
            if (m_table && m_cookie)
                m_table->RevokeInterfaceFromGlobal(m_cookie);
            m_table.Release();
            if (m_control) {
                if (m_control->IsWindow())
                    m_control->DestroyWindow();
                Pump();
                m_control->Release();
            }
            m_edit.reset();
            if (m_dtm)
                m_dtm->Release();
            return S_OK;
        });
    }

    testframe::CFrameThread m_thread;
    std::vector<Seen> m_seen;
    Calls m_viewLog;
    FakeEditDtm* m_dtm = nullptr;
    std::unique_ptr<RecordingEditModel> m_edit;
    RecordingControl* m_control = nullptr;
    CComPtr<IGlobalInterfaceTable> m_table;
    DWORD m_cookie = 0;
};

TEST_F(NotificationsDuringEventsTest, TheyAreHandledOnTheControlsThreadAfterTheEventInOrder)
{
    std::thread::id controlThread;
    m_thread.Run([&] {
        controlThread = std::this_thread::get_id();
        // Only what the notifications ask counts, not the start's reads of the identification items.
        m_dtm->calls.clear();
        return S_OK;
    });
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::promise<void> started;
        std::future<void> go = started.get_future();
        // The log and the promise are changed on the control's thread, which is the one that uses
        // them during the event.
        m_thread.Run([&] {
            m_seen.clear();
            m_edit->eventStarted = &started;
            return S_OK;
        });
        // The DTM's notification thread: it reaches the control through the table, as the DTM does.
        std::thread notifier([&, round] {
            // The sender stays blocked until the event is running, so its notifications cannot
            // arrive before it.
            go.wait();
            // In the multithreaded apartment the pointer from the table is a proxy, and its calls
            // are carried over to the control's thread. The inner block releases the proxy before
            // COM is closed on this thread.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            {
                CComPtr<IUpdateUI> target;
                if (SUCCEEDED(
                        m_table->GetInterfaceFromGlobal(m_cookie, IID_IUpdateUI, reinterpret_cast<void**>(&target)))) {
                    for (int i = 0; i < kPerEvent; ++i) {
                        const std::wstring text = std::to_wstring(round * 10 + i);
                        target->UpdateUI(110, _variant_t(text.c_str()));
                    }
                }
            }
            CoUninitialize();
        });
        bool handled = false;
        m_thread.Run([&] {
            CTextDataSetEventImpl event(kView, 20001, L"417", L"2", true, false);
            handled = m_control->Controller().FireEvent(&event);
            return S_OK;
        });
        // The join is made on the test's thread: on the control's thread it would stop the pumping
        // that the sender's calls depend on.
        notifier.join();
        EXPECT_TRUE(handled);
        m_thread.Run([&] {
            Pump();
            // The size stands for "not found", and the first marker of each kind counts. A round
            // logs for example the start at 0, arrivals at 1 to 3, the end at 4 and the handling
            // at 5 to 7.
            std::size_t start = m_seen.size(), end = m_seen.size();
            for (std::size_t i = 0; i < m_seen.size(); ++i) {
                EXPECT_EQ(m_seen[i].thread, controlThread);
                if (m_seen[i].kind == Seen::EventStarted && start == m_seen.size())
                    start = i;
                if (m_seen[i].kind == Seen::EventEnded && end == m_seen.size())
                    end = i;
            }
            std::vector<std::wstring> sent, arrivedInEvent, handledAfter;
            for (int i = 0; i < kPerEvent; ++i)
                sent.push_back(std::to_wstring(round * 10 + i));
            for (std::size_t i = 0; i < m_seen.size(); ++i) {
                const Seen& s = m_seen[i];
                if (s.kind == Seen::Arrived && i > start && i < end)
                    arrivedInEvent.push_back(s.text);
                if (s.kind == Seen::Handled) {
                    EXPECT_GT(i, end) << "handled inside the event";
                    handledAfter.push_back(s.text);
                }
            }
            EXPECT_EQ(arrivedInEvent, sent) << "the notifications met the event";
            // Comparing whole lists also catches a notification that was lost or handled twice.
            EXPECT_EQ(handledAfter, sent) << "handled after it, in the order sent";
            return S_OK;
        });
    }
    // Each handled notification asked the DTM for the description of its parameter.
    m_thread.Run([&] {
        // With 20 rounds of 3 notifications this is 60 calls, counted since the list was cleared
        // before the first round.
        EXPECT_EQ(m_dtm->CallsOf(L"GetParameterDescription").size(), static_cast<std::size_t>(kRounds * kPerEvent));
        return S_OK;
    });
}

} // namespace
