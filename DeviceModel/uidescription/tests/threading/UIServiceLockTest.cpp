// An edited value is stored under the parameter set's lock, which the device-model services on
// other threads take around their data-set work.
#include "DeviceModel/uidescription/MenuBuilder.h"

#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace uiservice_test;

namespace {

// Whether another thread can take the lock now.
bool FreeForOthers(CRITICAL_SECTION* lock)
{
    bool taken = false;
    std::thread other([&] {
        taken = TryEnterCriticalSection(lock) != FALSE;
        if (taken)
            LeaveCriticalSection(lock);
    });
    other.join();
    return taken;
}

} // namespace

TEST(UIServiceLock, AnEditedValueIsStoredUnderTheLockOfTheParameterSet)
{
    TwoDataSets sets;
    UIServiceCollaborators collaborators;
    collaborators.parameters = &sets.parameters;
    CMenuBuilder service(collaborators);

    bool freeWhileStoring = true;
    sets.Scripted(sets.offline).onConvert = [&] { freeWhileStoring = FreeForOthers(sets.parameters.GetLock()); };
    EXPECT_EQ(service.SetEngineeringValue(1, TwoDataSets::kScripted, L"4.5").wstr(), L"");
    EXPECT_FALSE(freeWhileStoring);
    EXPECT_TRUE(FreeForOthers(sets.parameters.GetLock())) << "the lock is given back with the answer";
}
