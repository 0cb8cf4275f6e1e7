// The release thread of a DTM that runs without a decoupler window, and state changes from
// several threads while observers come and go.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"

#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Testing;

namespace {

// Device type document with HART as its one bus category, which the second _InitNew needs to take
// the DTM on towards the configured state.
const wchar_t* const kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"33\" deviceTypeId=\"9\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"1\"><fdt:VersionInformation name=\"ZELK PELTO\" "
    L"vendor=\"Zelk\" version=\"1.0.0\" date=\"2024-03-01\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\"><fdt:CommunicationTypeEntry "
    L"communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType>";

TEST(ReleaseThread, AnnouncesOnTheFramesThreadAfterPrepareToReleaseReturned)
{
    ScopedCapturingLogger logger;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComPtr<IFdtContainer> containerInterface;
        platform::CreateComObject<FakeContainer>(&containerInterface);
        auto* container = static_cast<FakeContainer*>(containerInterface.p);
        FakeFactory factory;
        TestDtm dtm(factory);
        ASSERT_TRUE(dtm.Initialize(nullptr));
        // Guards the purpose of the test: with another strategy the checks below would not
        // exercise the release thread.
        EXPECT_EQ(dtm.GetReleaseStrategy(), CDTMBase::ReleaseThread);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(dtm._InitNew(), S_OK);
        ASSERT_EQ(dtm._Environment(_bstr_t(L"system-5"), containerInterface, &result), S_OK);
        ASSERT_EQ(dtm._InitNew(_bstr_t(kDeviceType), &result), S_OK);
        ASSERT_EQ(dtm._Config(_bstr_t(L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation "
                                      L"userLevel=\"operator\"/></FDT>"),
                              &result),
                  S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(dtm._PrepareToRelease(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_EQ(dtm.GetImpl(), nullptr); // terminated before the handler returned
        // The count is still zero because this thread has not served its queue since the call; the
        // announcement can run here no earlier than the waits below.
        EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 0u);
        // Published from Configured under the data-set lock, which waits for the frame to save.
        EXPECT_EQ(container->Count(L"LockDataSet"), 1u);
        EXPECT_GE(container->Count(L"SaveRequest"), 1u);
        // The announcement travels to this apartment and runs while it serves its queue.
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Waits at most 200 times 10 ms, about two seconds, and stops as soon as the announcement
        // has arrived. The event is never signalled, so each wait either times out or serves
        // calls.
        for (int i = 0; i < 200 && container->Count(L"OnPreparedToRelease") == 0; ++i) {
            DWORD index = 0;
            CoWaitForMultipleHandles(0, 10, 1, &never, &index);
        }
        CloseHandle(never);
        EXPECT_EQ(container->Count(L"OnPreparedToRelease"), 1u);
        EXPECT_EQ(container->lastSystemTag, L"system-5");
        EXPECT_EQ(container->releasedOnThread, GetCurrentThreadId());
        // A DTM that has announced its release cannot be initialised again.
        ASSERT_EQ(dtm._InitNew(), E_FAIL);
    }
    CoUninitialize();
}

// Counts state changes; the counter is atomic because the notifications may come from the thread
// that changes the state.
class CountingObserver : public IStateObserver {
public:
    void OnStateChanged(DtmState, DtmState, const _bstr_t&) override { ++calls; }
    std::atomic<int> calls{0};
};

TEST(StateTracker, ObserversRegisterWhileOtherThreadsChangeTheState)
{
    CDTMStateMachine machine;
    CountingObserver observer;
    std::atomic<bool> stop{false};
    // This trigger stays registered for the whole run, so a change to online finds at least this
    // one, whatever the registrar is doing.
    const DWORD kept = machine.GetStateTracker()->RegisterTrigger(DtmStateOnline, &observer);
    std::thread changer([&] {
        // Odd rounds go online, which makes 1000 of the 2000 changes; the even ones in between
        // make each of them a real change.
        for (int i = 0; i < 2000; ++i)
            machine.SetState(i % 2 ? DtmStateOnline : DtmStateCommunicationSet, true, L"");
        // Ends the registrar only after the last change, so that registering and unregistering
        // overlap the whole run.
        stop = true;
    });
    std::thread registrar([&] {
        while (!stop) {
            const DWORD id = machine.GetStateTracker()->RegisterTrigger(DtmStateOnline, &observer);
            machine.GetStateTracker()->UnregisterTrigger(id);
        }
    });
    changer.join();
    registrar.join();
    // A lower bound, because the registrar's short-lived triggers use the same observer and can
    // add calls of their own.
    EXPECT_GE(observer.calls.load(), 1000);
    // The observer is declared after the machine and destroyed before it, so the trigger is taken
    // out while the observer still exists.
    machine.GetStateTracker()->UnregisterTrigger(kept);
}

} // namespace
