/*
 * Checks how an optimizer keeps a set of pending parameter ids, so that one read command is not
 * planned again for values it already brings. NeedsRead looks up the read command of an id, claims
 * the parameters in its reply and answers whether anything new was among them. Claims end by
 * RemovePending, RemovePendingOfCommand or Clear, or when the service and the assembler finish
 * with a reply or give up on it. Tests of the bare bookkeeping use m_optimizer, while tests of the
 * release during communication must use the optimizer held by the bench's service, because that is
 * the one the service and assembler work with.
 */
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/HARTIndexArray.h"

#include "DeviceModel/commands/tests/HARTTestBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace hart_test;

namespace {

class CommunicationOptimizerTest : public ::testing::Test {
protected:
    CommunicationOptimizerTest()
        : m_optimizer(&m_bench.Selector(), &m_bench.Assembler(), &m_bench.m_parameters, nullptr)
    {
    }
    HARTTestBench m_bench;
    // Must stay below m_bench: members are built in order of declaration, and the constructor
    // takes pointers to the bench's selector, assembler and parameters. The fourth argument is
    // null, so this optimizer works without a service.
    CCommunicationOptimizer m_optimizer;
};

TEST_F(CommunicationOptimizerTest, NeedsReadClaimsTheRepliesOfTheReadCommand)
{
    EXPECT_TRUE(m_optimizer.NeedsRead(kBitsA));
    for (int id : {kBitsA, kBitsB, kBitsC, kWord, kTriple}) {
        EXPECT_TRUE(m_optimizer.IsPending(id)) << id;
    }
    EXPECT_FALSE(m_optimizer.NeedsRead(kWord)) << "the same command brings nothing new";

    // Releasing one of the five claimed ids is enough to make the command worth sending again.
    // Asking for kTriple then returns true and claims kBitsB anew, although kTriple itself was
    // still pending.
    m_optimizer.RemovePending(kBitsB);
    EXPECT_TRUE(m_optimizer.NeedsRead(kTriple));
    EXPECT_TRUE(m_optimizer.IsPending(kBitsB));
}

TEST_F(CommunicationOptimizerTest, WithoutReadCommandNothingIsNeededOrClaimed)
{
    EXPECT_FALSE(m_optimizer.NeedsRead(kDamping));
    EXPECT_FALSE(m_optimizer.IsPending(kDamping));
    EXPECT_FALSE(m_optimizer.NeedsRead(12345));
}

TEST_F(CommunicationOptimizerTest, ARepliesOfConstantsOnlyBringNothing)
{
    CHARTCommand* command = m_bench.NewCommand(190);
    // The reply holds a constant and no parameter, so there is no id to claim and NeedsRead
    // returns false although a read command is registered.
    command->AddReplyConstant(1, 0);
    m_bench.Add(command);
    m_bench.Selector().AddCommandIdentifier(kIndexedUnit, 190, 0, false);
    EXPECT_FALSE(m_optimizer.NeedsRead(kIndexedUnit));
}

TEST_F(CommunicationOptimizerTest, ParameterIdZeroIsClaimedAndReleasedLikeAnyOther)
{
    CParameterFactory factory(m_bench.m_online.get(), &m_bench.m_common);
    factory.CreateNumericParameter(0, _bstr_t(L"Zero"), 10);
    CHARTCommand* command = m_bench.NewCommand(191);
    command->AddReplyItem(0, 0, 0, -1, 0);
    command->AddReplyArrayItem(46002, new IndexPath{IndexPathEntry(0, false)}, 0, 0, -1, 0);
    m_bench.Add(command);
    m_bench.Selector().AddCommandIdentifier(0, 191, 0, false);

    // An unresolved array element can make NeedsRead return true by itself, so only the IsPending
    // check after it proves that id 0 was claimed and not taken for "no parameter".
    EXPECT_TRUE(m_optimizer.NeedsRead(0));
    EXPECT_TRUE(m_optimizer.IsPending(0));
    m_optimizer.RemovePendingOfCommand(0);
    EXPECT_FALSE(m_optimizer.IsPending(0));
}

TEST_F(CommunicationOptimizerTest, AddPendingTakesOnlyKnownPrimitiveParameters)
{
    m_optimizer.AddPending(kPV);
    m_optimizer.AddPending(kPV);
    // No parameter has this id, so the call leaves no claim behind. The repeated kPV above is
    // harmless: one Clear removes it.
    m_optimizer.AddPending(424242);
    EXPECT_TRUE(m_optimizer.IsPending(kPV));
    EXPECT_FALSE(m_optimizer.IsPending(424242));
    m_optimizer.Clear();
    EXPECT_FALSE(m_optimizer.IsPending(kPV));
}

TEST_F(CommunicationOptimizerTest, RemovePendingOfCommandReleasesEveryReply)
{
    m_optimizer.NeedsRead(kBitsA);
    m_optimizer.AddPending(kPV);
    // The id only serves to find the read command. kWord is read by the same command as kBitsA, so
    // all five claims go, while kPV comes with another command and stays.
    m_optimizer.RemovePendingOfCommand(kWord);
    for (int id : {kBitsA, kBitsB, kBitsC, kWord, kTriple}) {
        EXPECT_FALSE(m_optimizer.IsPending(id)) << id;
    }
    EXPECT_TRUE(m_optimizer.IsPending(kPV));
}

TEST_F(CommunicationOptimizerTest, TakingTheReplyApartReleasesItsValues)
{
    ICommunicationOptimizer* optimizer = m_bench.m_service->GetOptimizer();
    ASSERT_NE(optimizer, nullptr);
    EXPECT_TRUE(optimizer->NeedsRead(kBitsA));
    // The assembler releases the claims in the service's optimizer while it takes the reply apart,
    // which is why the claim above was not made in m_optimizer.
    m_bench.Assembler().DisassembleReply(CCommandIdentifier(2, 0), _bstr_t(L"E75ABEEF010203"));
    auto* concrete = dynamic_cast<CCommunicationOptimizer*>(optimizer);
    ASSERT_NE(concrete, nullptr);
    for (int id : {kBitsA, kBitsB, kBitsC, kWord, kTriple}) {
        EXPECT_FALSE(concrete->IsPending(id)) << id;
    }
}

TEST_F(CommunicationOptimizerTest, ElementsOfAnIndexArrayAreReleasedWhenTheirReplyIsTakenApart)
{
    constexpr int kArray = 46001;
    CParameterFactory factory(m_bench.m_online.get(), &m_bench.m_common);
    CHARTIndexArray* array = factory.CreateIndexArray(kArray, _bstr_t(L"Slots"));
    ASSERT_NE(array, nullptr);
    array->AddElement(0, kBitsA, _bstr_t(L"Slot0"), _bstr_t(L""));
    array->AddElement(1, kBitsB, _bstr_t(L"Slot1"), _bstr_t(L""));

    // The element that the value of the index parameter selects.
    CHARTCommand* command = m_bench.NewCommand(171);
    command->AddReplyArrayItem(kArray, new IndexPath{IndexPathEntry(kUnitIndex, true)}, 0, 0, -1, 0);
    m_bench.Add(command);
    m_bench.Selector().AddCommandIdentifier(kIndexedUnit, 171, 0, false);
    // Index 1 selects the element added as 1, kBitsB. With 0 the same reply item would mean
    // kBitsA, so claim and release both depend on the value held at that moment.
    m_bench.Value(kUnitIndex)->SetUInt8(1);

    auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(m_bench.m_service->GetOptimizer());
    EXPECT_TRUE(optimizer->NeedsRead(kIndexedUnit));
    EXPECT_TRUE(optimizer->IsPending(kBitsB));
    EXPECT_FALSE(optimizer->NeedsRead(kIndexedUnit));

    EXPECT_EQ(m_bench.Assembler().GetExpectedReplyLength(CCommandIdentifier(171, 0)), 1u);
    // The single reply byte 05 is stored in kBitsB, the resolved element, and the claim must be
    // dropped for that same id. If only the id of the array were released, kBitsB would stay
    // pending and block later reads.
    m_bench.Assembler().DisassembleReply(CCommandIdentifier(171, 0), _bstr_t(L"05"));
    EXPECT_EQ(m_bench.Value(kBitsB)->GetUInt8(), 5);
    EXPECT_FALSE(optimizer->IsPending(kBitsB)) << "the element is released, not only the array";
    EXPECT_TRUE(optimizer->NeedsRead(kIndexedUnit)) << "a later read of the element is not suppressed";
}

TEST_F(CommunicationOptimizerTest, AnElementThatDoesNotResolveCountsAsNew)
{
    CHARTCommand* command = m_bench.NewCommand(172);
    command->AddReplyArrayItem(47000, new IndexPath{IndexPathEntry(0, false)}, 0, 0, -1, 0);
    m_bench.Add(command);
    m_bench.Selector().AddCommandIdentifier(kIndexedUnit, 172, 0, false);
    EXPECT_TRUE(m_optimizer.NeedsRead(kIndexedUnit));
    EXPECT_TRUE(m_optimizer.NeedsRead(kIndexedUnit)) << "nothing was claimed for it";
    // An element without a parameter adds no bytes to the expected length, and taking apart a
    // reply that still carries one byte must not throw.
    EXPECT_EQ(m_bench.Assembler().GetExpectedReplyLength(CCommandIdentifier(172, 0)), 0u);
    m_bench.Assembler().DisassembleReply(CCommandIdentifier(172, 0), _bstr_t(L"05"));
}

TEST_F(CommunicationOptimizerTest, AReadWhoseReplyIsRefusedReleasesItsClaims)
{
    // Each case spoils the answer to the read in another way. In the last one, isResponseCode =
    // false turns the value 0x82 from a response code into a communication error.
    struct Case {
        const char* name;
        std::function<void(HARTTestBench&)> misbehave;
    } cases[] = {
        {"failure response code",
         [](HARTTestBench& bench) { bench.m_device.SetAnswer(2, 0, simhart::SimAnswer::Hex(L"", 16)); }},
        {"busy for ever", [](HARTTestBench& bench) { bench.m_device.AnswerBusy(1000, 2); }},
        {"communication error",
         [](HARTTestBench& bench) {
             simhart::SimAnswer answer = simhart::SimAnswer::Hex(L"", 0x82);
             answer.isResponseCode = false;
             bench.m_device.SetAnswer(2, 0, answer);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each case keeps the prepared device answers and the claims of one case
        // out of the next.
        HARTTestBench bench;
        c.misbehave(bench);
        auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(bench.m_service->GetOptimizer());
        ASSERT_TRUE(optimizer->NeedsRead(kBitsA));
        // The claims made just before do not stop this call from reading. It must also return
        // without an exception in all three cases, since nothing here catches one.
        bench.m_service->ReadParameter(kBitsA);
        for (int id : {kBitsB, kBitsC, kWord, kTriple}) {
            EXPECT_FALSE(optimizer->IsPending(id)) << id;
        }
        EXPECT_TRUE(optimizer->NeedsRead(kWord)) << "a later read is not suppressed";
    }
}

TEST_F(CommunicationOptimizerTest, AUnitReadThatSendsNothingReleasesItsClaims)
{
    // The unit of PV is read by command 2, which brings four further values; the unit is hidden, so
    // reading it sends nothing.
    m_bench.Parameter(kPV)->SetUnitParameter(m_bench.Parameter(kBitsA));
    m_bench.Parameter(kBitsA)->SetVisible(false);
    auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(m_bench.m_service->GetOptimizer());
    m_bench.m_service->ReadParameter(kPV);
    // Only command 1, which reads kPV, reaches the device. No reply of command 2 will arrive to
    // release the claims made for the unit, so the service has to release them itself.
    EXPECT_EQ(m_bench.m_device.Commands(), (std::vector<int>{1}));
    for (int id : {kBitsA, kBitsB, kBitsC, kWord, kTriple}) {
        EXPECT_FALSE(optimizer->IsPending(id)) << id;
    }
}

TEST_F(CommunicationOptimizerTest, ARequestThatCannotBeAssembledReleasesItsClaims)
{
    CHARTCommand* command = m_bench.NewCommand(173);
    command->AddRequestItem(999, 0, 0, -1, 0);
    command->AddReplyItem(kWord, 0, 0, -1, 0);
    m_bench.Add(command);
    auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(m_bench.m_service->GetOptimizer());
    // The claim is set by hand because ExecuteCommand is called directly. The request item 999
    // makes assembling throw before anything is sent, and the claim on the reply value must still
    // be gone afterwards.
    optimizer->AddPending(kWord);
    CCommandIdentifier identifier(173, 0);
    EXPECT_ANY_THROW(m_bench.m_service->ExecuteCommand(identifier));
    EXPECT_TRUE(m_bench.m_device.Requests().empty());
    EXPECT_FALSE(optimizer->IsPending(kWord));
}

} // namespace
