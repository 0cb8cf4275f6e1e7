/*
 * Drives COperations through scripted methods and checks its answers, the counters kept by each
 * method and the log records. The fixture registers method 20001 in the store that COperations
 * provides. Tests that need to look inside a run register a further ScriptedMethod whose callback
 * calls back into the same operations object, because the layer is idle again once CallMethod has
 * returned. The running state decides most outcomes: it refuses nested calls and lets Cancel,
 * Response and EndWaits through to the method.
 */
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace model_test;

namespace {

class OperationsFixture : public ::testing::Test {
protected:
    OperationsFixture()
    {
        // The body runs after all members are initialised, so operations already has its store
        // here. The fixture keeps the pointer only to read the counters and does not delete it.
        method = new ScriptedMethod(20001, L"guided_setup");
        operations.GetMethodStore()->AddMethod(20001, method);
    }

    // Declaration order matters: environment takes the address of services and operations takes
    // the address of environment, so each must be built after, and destroyed before, the one it
    // points to.
    TestCommonServices services;
    CMethodEnvironment environment{&services};
    COperations operations{&environment};
    ScriptedMethod* method = nullptr;
};

} // namespace

TEST_F(OperationsFixture, TheEnvironmentHoldsTheStoreTheOperationsCreated)
{
    EXPECT_EQ(operations.GetMethodStore(), environment.GetMethodStore());
    // Adding the method to the store also entered its name in the lookup, which is what the calls
    // by name rely on.
    EXPECT_EQ(20001, services.lookup.GetIDForName(L"guided_setup"));
    // No COperations was built on this environment, so it has no store, and asking for one throws
    // instead of giving null.
    CMethodEnvironment empty;
    EXPECT_THROW(empty.GetMethodStore(), std::runtime_error);
}

TEST_F(OperationsFixture, AKnownMethodRunsOnceAndLeavesTheLayerIdle)
{
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
    EXPECT_EQ(1, method->executions);
    // This form of CallMethod passes on the UI id only; the method sees an empty argument and a
    // null caller.
    EXPECT_EQ(std::wstring(L""), method->lastArgument);
    EXPECT_EQ(std::wstring(L"Ctrl"), method->lastUiId);
    EXPECT_EQ(nullptr, method->lastCaller);
    EXPECT_FALSE(operations.IsMethodRunning());
    EXPECT_TRUE(operations.CallMethodByName(L"guided_setup", L""));
    EXPECT_EQ(2, method->executions);
}

TEST_F(OperationsFixture, AnUnknownIdRunsNothingAndAnswersFalse)
{
    EXPECT_FALSE(operations.CallMethod(20099, L"Ctrl"));
    ASSERT_EQ(1u, services.logger.records.size());
    EXPECT_EQ(0, services.logger.records[0].level);
    EXPECT_EQ(std::wstring(L"Access violation!"), services.logger.records[0].message);
    EXPECT_EQ(std::wstring(L"Method with id 20099 does not exist"), services.logger.records[0].context);
    // Fetching by an unknown id gives null, whereas GetMethodByName throws for an unknown name.
    EXPECT_EQ(nullptr, operations.GetMethod(20099));
}

TEST_F(OperationsFixture, ANestedCallIsRefusedAndLogged)
{
    // The UI id of the inner call selects the record: an empty one is logged at level 1 as
    // possible recursion, a filled one at level 0 as possible corruption. Both are refused.
    struct Case {
        const wchar_t* uiId;
        LONG level;
        const wchar_t* message;
    } cases[] = {
        {L"", 1, L"Possible endless recursion in Method Layer. The Method is not executed!"},
        {L"Ctrl", 0, L"Possible Corruption in Method Layer."},
    };
    for (const auto& c : cases) {
        // Starts as true so that the later check for false also fails if the callback never ran.
        bool nestedAnswer = true;
        auto* outer = new ScriptedMethod(20002, L"outer", [&] { nestedAnswer = operations.CallMethod(20001, c.uiId); });
        operations.GetMethodStore()->AddMethod(20002, outer);
        // In the second round AddMethod replaces the entry 20002 of the first round, which is
        // logged as well. Clearing after it leaves just the records of the call.
        services.logger.records.clear();
        // The refusal concerns the inner call alone; the outer method finishes normally and its
        // call answers true.
        EXPECT_TRUE(operations.CallMethod(20002, L"Ctrl"));
        EXPECT_FALSE(nestedAnswer) << c.message;
        EXPECT_EQ(0, method->executions);
        ASSERT_FALSE(services.logger.records.empty());
        EXPECT_EQ(c.level, services.logger.records.back().level);
        EXPECT_EQ(std::wstring(c.message), services.logger.records.back().message);
        EXPECT_FALSE(operations.IsMethodRunning());
    }
}

TEST_F(OperationsFixture, AnExceptionOutOfExecuteClearsTheRunningState)
{
    operations.GetMethodStore()->AddMethod(
        20003, new ScriptedMethod(20003, L"broken", [] { throw std::runtime_error("broken"); }));
    // The exception passes through CallMethod to the caller. If the running state survived it, the
    // following call of 20001 would be refused as nested.
    EXPECT_THROW(operations.CallMethod(20003, L"Ctrl"), std::runtime_error);
    EXPECT_FALSE(operations.IsMethodRunning());
    EXPECT_TRUE(operations.CallMethod(20001, L"Ctrl"));
}

TEST_F(OperationsFixture, CancelAndResponseReachOnlyARunningMethod)
{
    // With nothing running, Cancel answers false and leaves a level 1 record instead of throwing.
    EXPECT_FALSE(operations.Cancel());
    EXPECT_EQ(std::wstring(L"Corruption in Method Layer"), services.logger.records.back().message);
    EXPECT_EQ(1, services.logger.records.back().level);
    // The answer may hold a password: its text does not reach the record.
    EXPECT_FALSE(operations.Response(L"<Response clicked='ok'><Value tag='420' value='s3cret'/></Response>"));
    EXPECT_EQ(std::wstring(L"There was a response for a method which is not running"),
              services.logger.records.back().message);
    EXPECT_EQ(std::wstring::npos, services.logger.records.back().context.find(L"s3cret"));
    EXPECT_TRUE(operations.CanCancelDirectly());

    // Each flag starts at the opposite of its expected value, so a callback that does not run
    // fails the test.
    bool cancelled = false, answered = false, direct = true;
    auto* running = new ScriptedMethod(20004, L"waiting", [&] {
        cancelled = operations.Cancel();
        answered = operations.Response(L"<yes/>");
        direct = operations.CanCancelDirectly();
    });
    // Must be set before the call, because the callback asks CanCancelDirectly during the run. The
    // answer is then false, while the idle layer above answered true.
    running->hasAbortMethods = true;
    operations.GetMethodStore()->AddMethod(20004, running);
    EXPECT_TRUE(operations.CallMethod(20004, L"Ctrl"));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(direct);
    EXPECT_EQ(1, running->cancels);
    EXPECT_EQ((std::vector<std::wstring>{L"<yes/>"}), running->responses);
}

TEST_F(OperationsFixture, TheEndOfTheWaitsReachesOnlyARunningMethod)
{
    // Without a running method this call is simply dropped. The same holds after the run below,
    // where the count stays at 1.
    operations.EndWaits();
    EXPECT_EQ(0, method->endWaits);
    auto* running = new ScriptedMethod(20005, L"waiting", [&] { operations.EndWaits(); });
    operations.GetMethodStore()->AddMethod(20005, running);
    EXPECT_TRUE(operations.CallMethod(20005, L"Ctrl"));
    EXPECT_EQ(1, running->endWaits);
    operations.EndWaits();
    EXPECT_EQ(1, running->endWaits);
}

TEST_F(OperationsFixture, MethodsByName)
{
    EXPECT_TRUE(operations.HasMethod(L"guided_setup"));
    EXPECT_FALSE(operations.HasMethod(L"no_such_method"));
    EXPECT_EQ(method, operations.GetMethodByName(L"guided_setup"));
    // HasMethod is the query to use when a name may be missing; fetching or calling by an unknown
    // name throws.
    EXPECT_ANY_THROW(operations.GetMethodByName(L"no_such_method"));
    EXPECT_ANY_THROW(operations.CallMethodByName(L"no_such_method", L""));
}

TEST_F(OperationsFixture, AReplacedMethodIsLoggedAndTheNewOneRuns)
{
    // Same id and same name as the method of the fixture: the later registration wins, and the
    // call by id reaches the replacement only.
    auto* replacement = new ScriptedMethod(20001, L"guided_setup");
    operations.GetMethodStore()->AddMethod(20001, replacement);
    EXPECT_EQ(std::wstring(L"There is already a method with id 20001 ! The old one was overwritten."),
              services.logger.records.back().context);
    EXPECT_TRUE(operations.CallMethod(20001, L""));
    EXPECT_EQ(1, replacement->executions);
    EXPECT_EQ(0, method->executions);
}

TEST(OperationsWithoutServices, NameLookUpsFailCleanly)
{
    // This environment has no common services, hence no name lookup. Calls by name throw
    // std::logic_error, while a call by an unregistered id still just answers false.
    CMethodEnvironment bare;
    COperations operations(&bare);
    EXPECT_THROW(operations.CallMethodByName(L"guided_setup", L""), std::logic_error);
    EXPECT_THROW(operations.GetMethodByName(L"guided_setup"), std::logic_error);
    EXPECT_FALSE(operations.CallMethod(20001, L""));
}
