// The observe list used from several threads, and its change notice as a control of the frame
// receives it through the UI manager.
#include "DeviceModel/uidescription/ObserveService.h"

#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/base/UIManager.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;
using namespace uiservice_test;

namespace {

class CountingUIManager : public CUIManager {
public:
    void NotifyAll(LONG code, const _bstr_t&) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        codes.push_back(code);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return codes.size();
    }

private:
    std::mutex m_lock;
    std::vector<LONG> codes;
};

} // namespace

TEST(ObserveServiceThreading, TheControlsHearOfEachChangeOfTheListAndOfNothingElse)
{
    TwoDataSets sets;
    CParameterFactory(&sets.online, nullptr).CreateNumericParameter(120, L"pressure", EFloat);
    CTestFrame frame{InstallOptions{}};
    CUIManager manager;
    manager.Initialize(nullptr, nullptr, nullptr);
    auto recorder = std::make_shared<CCallRecorder>();
    CComPtr<CFakeControl> control;
    // The control is created and registered on the frame's thread, which is the thread the
    // delivery check below compares with.
    ASSERT_EQ(frame.Thread().Run([&] {
        control = new CFakeControl(L"ZELK_HART_PELTO_Observe.UICtrl", recorder);
        manager.RegisterControl(L"ZELK_HART_PELTO_Observe.UICtrl", L"observe-1", static_cast<IUpdateUI*>(control.p));
        return S_OK;
    }),
              S_OK);

    CObserveService service(&sets.parameters, &manager);
    service.AddObservedParameter(120);
    ASSERT_TRUE(recorder->WaitFor(L"IUpdateUI::UpdateUI", 1));
    service.AddObservedParameter(120);
    service.RemoveObservedParameter(4711);
    service.RemoveObservedParameter(120);
    // The count includes the notice of the first add, so 2 means that one more has come since.
    ASSERT_TRUE(recorder->WaitFor(L"IUpdateUI::UpdateUI", 2));
    manager.Terminate();
    EXPECT_EQ(recorder->Notifications(), (std::vector<std::wstring>{L"1700:", L"1700:"}))
        << "the repeated add and the removal of an id not listed send nothing";
    for (const FrameCall& call : recorder->CallsOf(L"IUpdateUI::UpdateUI"))
        EXPECT_EQ(call.threadId, frame.Thread().ThreadId()) << "delivered in the control's apartment";
    // The last reference is dropped on the thread that created the control.
    frame.Thread().Run([&] {
        control.Release();
        return S_OK;
    });
}

TEST(ObserveServiceThreading, ThreadsThatChangeAndReadTheListAtOnceKeepItWhole)
{
    TwoDataSets sets;
    CParameterFactory factory(&sets.online, nullptr);
    for (LONG id = 1; id <= 40; ++id)
        factory.CreateNumericParameter(id, _bstr_t((L"p" + std::to_wstring(id)).c_str()), EUInt8);
    CountingUIManager manager;
    CObserveService service(&sets.parameters, &manager);
    constexpr LONG kThreads = 4;
    constexpr LONG kIds = 10;
    std::vector<std::thread> threads;
    for (LONG t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t. Thread 0
        // works on ids 1 to 10 and thread 3 on 31 to 40, so no two threads share an id and the
        // number of notices does not depend on their timing.
        threads.emplace_back([&, t] {
            for (LONG round = 0; round < 5; ++round) {
                for (LONG i = 1; i <= kIds; ++i) {
                    service.AddObservedParameter(t * kIds + i);
                    service.AddObservedParameter(t * kIds + i);
                }
                // Searching backwards from position 0 can match only at the start, so this tests
                // the prefix. The rest of the answer varies with what the other threads have
                // listed.
                EXPECT_EQ(service.GetObserveUIParams().wstr().rfind(L"<ObserveUIParams", 0), 0u);
                for (LONG i = 1; i <= kIds; ++i)
                    service.RemoveObservedParameter(t * kIds + i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(service.GetObservedParameters().empty());
    // 4 threads, 5 rounds, 10 ids and 2 changes make 400 notices. If the repeated adds were
    // announced too, there would be 600.
    EXPECT_EQ(manager.Count(), static_cast<size_t>(kThreads * 5 * kIds * 2)) << "one notice per add and per removal";
}
