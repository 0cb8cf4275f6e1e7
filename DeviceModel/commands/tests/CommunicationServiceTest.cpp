/*
 * Runs the communication service against a simulated device and checks which commands go out, in
 * which order, and what is reported on failure. A read or write passes the checks of handling,
 * visibility and range, gets a command identifier from the selector, and is sent; units are read
 * before a read command, dependents after a write. Errors end up in three places that the tests
 * compare: the log, the error list of the frame and the exception that leaves the service. A
 * failure also clears the pending ids of the optimizer.
 */
#include "DeviceModel/commands/CommunicationOptimizer.h"

#include "DeviceModel/commands/tests/HARTTestBench.h"
#include "DeviceModel/parameters/NumericParameter.h"

#include <gtest/gtest.h>

using namespace hart_test;
using simhart::SimAnswer;

namespace {

class CommunicationServiceTest : public ::testing::Test {
protected:
    CHARTCommunicationService& Service() { return *m_bench.m_service; }
    std::vector<int> Sent() { return m_bench.m_device.Commands(); }
    HARTTestBench m_bench;
};

TEST_F(CommunicationServiceTest, HandlingAndVisibilityDecideWhetherAnythingIsSent)
{
    // A read needs handling read or read/write, a write needs write or read/write, and both need a
    // visible parameter. For example, handling read with write = true sends nothing.
    struct Case {
        const char* name;
        LONG handling;
        bool visible;
        bool write;
        bool sent;
    } cases[] = {
        {"read, handling read", PARAMETER_HANDLING_READ, true, false, true},
        {"read, handling read/write", PARAMETER_HANDLING_READ_WRITE, true, false, true},
        {"read, handling write", PARAMETER_HANDLING_WRITE, true, false, false},
        {"read, handling none", PARAMETER_HANDLING_NONE, true, false, false},
        {"read, invisible", PARAMETER_HANDLING_READ_WRITE, false, false, false},
        {"write, handling write", PARAMETER_HANDLING_WRITE, true, true, true},
        {"write, handling read/write", PARAMETER_HANDLING_READ_WRITE, true, true, true},
        {"write, handling read", PARAMETER_HANDLING_READ, true, true, false},
        {"write, handling none", PARAMETER_HANDLING_NONE, true, true, false},
        {"write, invisible", PARAMETER_HANDLING_READ_WRITE, false, true, false},
    };
    for (const Case& c : cases) {
        HARTTestBench bench;
        CPrimitiveParameter* parameter = bench.Parameter(kWord);
        parameter->SetHandling(c.handling);
        parameter->SetVisible(c.visible);
        // A claim made beforehand shows two things: it does not keep ReadParameter from sending,
        // and the read removes it even when handling or visibility stops the request.
        bench.m_service->GetOptimizer()->AddPending(kWord);
        if (c.write) {
            bench.m_service->WriteParameter(kWord, false);
        } else {
            bench.m_service->ReadParameter(kWord);
        }
        EXPECT_EQ(!bench.m_device.Requests().empty(), c.sent) << c.name;
        // A request stopped by handling or visibility counts as normal, so the frame gets no
        // error.
        EXPECT_TRUE(bench.m_frame.m_errors.empty()) << c.name;
        if (!c.write) {
            auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(bench.m_service->GetOptimizer());
            EXPECT_FALSE(optimizer->IsPending(kWord)) << c.name << ": a read releases its id either way";
        }
    }
}

TEST_F(CommunicationServiceTest, AParameterWithoutReadCommandIsNotRead)
{
    // kDamping has no read command registered, and the read ends quietly. Asking for its
    // identifier directly throws instead, as AMissingIdentifierNamesTheParameter shows.
    Service().ReadParameter(kDamping);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_bench.m_frame.m_errors.empty());
}

TEST_F(CommunicationServiceTest, ACommandWithoutDataIsWrittenByItsId)
{
    CHARTCommand* command = m_bench.NewCommand(38); // a command that carries no parameter
    m_bench.Add(command);
    // 9038 is registered for writing only and has no parameter behind it. WriteParameter must
    // therefore look for a command before it treats an id as unknown.
    m_bench.Selector().AddCommandIdentifier(9038, 38, 0, true);
    Service().WriteParameter(9038, true);
    EXPECT_EQ(Sent(), (std::vector<int>{38}));

    m_bench.m_device.TimeOut(1, 38);
    EXPECT_THROW(Service().WriteParameter(9038, true), CBaseException);
    ASSERT_FALSE(m_bench.m_frame.m_errors.empty());
    // With no parameter there is no name to put into the message, so even a timeout of command 38
    // is reported to the frame as an id that does not exist.
    EXPECT_EQ(m_bench.m_frame.m_errors.back(), L"Parameter 9038 does not exist.");
}

TEST_F(CommunicationServiceTest, AnUnknownIdIsReportedAndClearsTheOptimizer)
{
    auto* optimizer = dynamic_cast<CCommunicationOptimizer*>(Service().GetOptimizer());
    optimizer->AddPending(kPV);
    EXPECT_THROW(Service().ReadParameter(4711), CBaseException);
    EXPECT_EQ(m_bench.m_frame.m_errors, (std::vector<std::wstring>{L"Parameter 4711 does not exist."}));
    // kPV has nothing to do with id 4711. The failed read clears the whole optimizer, not just the
    // claims of the failing id.
    EXPECT_FALSE(optimizer->IsPending(kPV));
    EXPECT_EQ(m_bench.m_logger.Count(L"Error reading parameter"), 1);
}

TEST_F(CommunicationServiceTest, AFailingReadNamesTheParameterAndAddsItsPlace)
{
    m_bench.m_device.TimeOut(1, 1);
    m_bench.m_device.TimeOut(1, 14);
    // The unit of kPV would otherwise be read first by command 14. Without it the read goes
    // straight to command 1, so the error comes from the parameter's own command.
    m_bench.Parameter(kPV)->SetUnitParameter(nullptr);
    CBaseException caught;
    try {
        Service().ReadParameter(kPV);
    } catch (const CBaseException& error) {
        caught = error;
    }
    // A default-constructed exception is not set, so this fails if ReadParameter returned without
    // throwing.
    ASSERT_TRUE(caught.IsSet());
    EXPECT_EQ(caught.GetErrorCode(), 568);
    // Each level adds its place while the exception travels outwards, so the location holds the
    // inner ExecuteCommand as well as the outer ReadParameter.
    EXPECT_NE(caught.GetLocation().wstr().find(L"CCommunicationService::ReadParameter"), std::wstring::npos);
    EXPECT_NE(caught.GetLocation().wstr().find(L"CHARTCommunicationService::ExecuteCommand"), std::wstring::npos);
    EXPECT_EQ(m_bench.m_frame.m_errors.back(), L"Reading Primary variable failed.");
}

TEST_F(CommunicationServiceTest, UnitParametersAreReadInAscendingOrderBeforeTheCommand)
{
    // Two reply values with the units 23 and 20; neither unit is carried by the command.
    CHARTCommand* command = m_bench.NewCommand(161);
    command->AddReplyItem(kBitsA, 0, 0, -1, 0);
    command->AddReplyItem(kBitsB, 0, 0, -1, 0);
    m_bench.Add(command);
    m_bench.Selector().AddCommandIdentifier(kIndexedUnit, 161, 0, false);
    // The reply names kUpperRange (23) as a unit first and kUnit (20) second. Command 14 reads
    // kUnit and 15 reads kUpperRange, so the expected order 14, 15 proves that the ids are sorted
    // and not taken in reply order.
    m_bench.Parameter(kBitsA)->SetUnitParameter(m_bench.Parameter(kUpperRange));
    m_bench.Parameter(kBitsB)->SetUnitParameter(m_bench.Parameter(kUnit));
    m_bench.m_device.SetAnswer(161, 0, SimAnswer::Hex(L"0102"));
    CCommandIdentifier identifier(161, 0);
    Service().ExecuteReadCommand(identifier);
    EXPECT_EQ(Sent(), (std::vector<int>{14, 15, 161}));
}

TEST_F(CommunicationServiceTest, AUnitCarriedByTheCommandIsNotReadBeforehand)
{
    CHARTCommand* command = m_bench.NewCommand(3);
    command->AddReplyItem(kUnit, 0, 0, -1, 0);
    command->AddReplyItem(kPV, 0, 0, -1, 0);
    m_bench.Add(command);
    // Byte 09 goes to kUnit, and the next four, 41A00000, to kPV; as a single-precision float they
    // are 20.0. The unit of kPV arrives in the same reply, so command 14 must not appear before
    // command 3.
    m_bench.m_device.SetAnswer(3, 0, SimAnswer::Hex(L"0941A00000"));
    CCommandIdentifier identifier(3, 0);
    Service().ExecuteReadCommand(identifier);
    EXPECT_EQ(Sent(), (std::vector<int>{3}));
    EXPECT_EQ(m_bench.Value(kUnit)->GetUInt8(), 9);
}

TEST_F(CommunicationServiceTest, DependentsSetByTheUserAreNotReRead)
{
    m_bench.Parameter(kDamping)->AddDependentParameter(m_bench.Parameter(kPV));
    // Writing kDamping would re-read kUpperRange with command 15. The status set by the user keeps
    // that read from overwriting the user's value, so only the added dependent kPV is read, with
    // command 1 and without its unit command 14.
    m_bench.Parameter(kUpperRange)->SetStatus(PARAMETER_STATUS_SET_BY_USER);
    Service().WriteParameter(kDamping, true);
    EXPECT_EQ(Sent(), (std::vector<int>{34, 1})) << "the unit of a dependent is not read either";
}

TEST_F(CommunicationServiceTest, AFailingDependentIsReportedTwice)
{
    // The write itself succeeds and command 15, the read of the dependent, fails afterwards.
    // ReadParameter logs its error and rethrows, then WriteParameter logs its own, and the last
    // message in the frame names the parameter written.
    m_bench.m_device.TimeOut(1, 15);
    EXPECT_THROW(Service().WriteParameter(kDamping, true), CBaseException);
    EXPECT_EQ(Sent(), (std::vector<int>{34, 15}));
    EXPECT_EQ(m_bench.m_logger.Count(L"Error reading parameter"), 1);
    EXPECT_EQ(m_bench.m_logger.Count(L"Error writing parameter"), 1);
    EXPECT_EQ(m_bench.m_frame.m_errors.back(), L"Writing Damping failed.");
}

TEST_F(CommunicationServiceTest, ANumberOutsideItsRangeIsNeverWritten)
{
    auto* damping = dynamic_cast<CNumericParameter*>(m_bench.Parameter(kDamping));
    ASSERT_NE(damping, nullptr);
    damping->SetMinimum(5, 0);
    damping->SetMaximum(20, 0);
    // 0 lies below the minimum of 5, so the write throws before a request goes out. The value 5
    // used further down equals the minimum and is accepted: the lower limit is inclusive.
    m_bench.Value(kDamping)->SetFloat(0.0f);
    EXPECT_THROW(Service().WriteParameter(kDamping, false), CBaseException);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_bench.m_logger.Count(L"Error writing parameter"), 1);

    m_bench.Value(kDamping)->SetFloat(5.0f);
    Service().WriteParameter(kDamping, false);
    EXPECT_EQ(Sent(), (std::vector<int>{34}));
}

TEST_F(CommunicationServiceTest, UnknownRequestKindIsLoggedOnly)
{
    const CommunicationRequest request(3, 1, _bstr_t(L""));
    Service().HandleCommunicationRequest(&request);
    // A null request is ignored without a log entry, so the count below stays at 1, from the
    // unknown kind 3.
    Service().HandleCommunicationRequest(nullptr);
    EXPECT_EQ(m_bench.m_logger.Count(L"Unknown request"), 1);
    EXPECT_TRUE(Sent().empty());

    const CommunicationRequest read(CommunicationRequest::Read, kUpperRange, _bstr_t(L"UpperRange"));
    Service().HandleCommunicationRequest(&read);
    EXPECT_EQ(Sent(), (std::vector<int>{15}));
}

TEST_F(CommunicationServiceTest, CommunicatingStateIsAnnouncedOnChangesOnly)
{
    Service().SetIsCommunicating(true);
    // Repeating the current state sends no second message; only the change to false adds the next
    // one.
    Service().SetIsCommunicating(true);
    EXPECT_EQ(m_bench.m_ui.Texts(1).size(), 1u);
    Service().SetIsCommunicating(false);
    EXPECT_EQ(m_bench.m_ui.Texts(1),
              (std::vector<std::wstring>{L"<DTMInfo isCommunicating='1' />", L"<DTMInfo isCommunicating='0' />"}));
}

TEST_F(CommunicationServiceTest, SynchroniserErrorReportsAndThrowsANewException)
{
    // The state must be true beforehand, because only a change is announced and the test expects
    // the final '0' message.
    Service().SetIsCommunicating(true);
    Service().GetOptimizer()->AddPending(kPV);
    CBaseException cause(FormatLocation(L"Somewhere", L"File", 1), 568, _bstr_t(L"0"));
    CBaseException caught;
    try {
        Service().SignalSyncronizerCommunicationError(cause);
    } catch (const CBaseException& error) {
        caught = error;
    }
    // The caller gets a new exception with code 512, not the cause with its 568. Before it is
    // thrown, the service has ended the communicating state, told the frame, cleared the optimizer
    // and logged the error.
    EXPECT_EQ(caught.GetErrorCode(), 512);
    EXPECT_EQ(caught.GetErrorText(), _bstr_t(L"Error during communication with synchronizer!"));
    EXPECT_EQ(m_bench.m_ui.Texts(1).back(), L"<DTMInfo isCommunicating='0' />");
    EXPECT_EQ(m_bench.m_frame.m_errors, (std::vector<std::wstring>{L"Device communication error."}));
    EXPECT_FALSE(dynamic_cast<CCommunicationOptimizer*>(Service().GetOptimizer())->IsPending(kPV));
    EXPECT_EQ(m_bench.m_logger.Count(L"Error during communication with synchronizer!"), 1);
}

TEST_F(CommunicationServiceTest, WithoutOptimizerReadsSkipEveryOptimizerStep)
{
    Service().SetOptimizer(nullptr);
    EXPECT_EQ(Service().GetOptimizer(), nullptr);
    Service().ReadParameter(kPV);
    // Reading the unit first does not depend on the optimizer, so command 14 still precedes
    // command 1.
    EXPECT_EQ(Sent(), (std::vector<int>{14, 1}));
    auto* replacement =
        new CCommunicationOptimizer(&m_bench.Selector(), &m_bench.Assembler(), &m_bench.m_parameters, &Service());
    Service().SetOptimizer(replacement);
    // Passing the optimizer already held must leave it in place. A setter that deleted the old
    // object before storing the new one would keep a dangling pointer here.
    Service().SetOptimizer(replacement);
    EXPECT_EQ(Service().GetOptimizer(), replacement);
}

TEST_F(CommunicationServiceTest, AMissingIdentifierNamesTheParameter)
{
    CBaseException caught;
    try {
        Service().GetCommandIdentifierForParameterRead(kDamping);
    } catch (const CBaseException& error) {
        caught = error;
    }
    // The selector's message stays in front and the service appends a line with the parameter's
    // name, which the selector's text lacks.
    EXPECT_EQ(caught.GetMessage(),
              _bstr_t(L"No command reads the parameter.\nCan't find an identifier to read parameter: Damping"));
    EXPECT_NE(caught.GetLocation().wstr().find(L"CHARTCommunicationService::GetCommandIdentifierForParameterRead"),
              std::wstring::npos);

    // No write command is registered for kPV, so the write fails while choosing the identifier and
    // nothing is sent.
    EXPECT_THROW(Service().WriteParameter(kPV, false), CBaseException);
    EXPECT_EQ(m_bench.m_frame.m_errors.back(), L"Writing Primary variable failed.");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CommunicationServiceTest, PresetsAreWrittenWhenTheIdentifierIsChosen)
{
    CCommandIdentifier reading(53, 0);
    reading.m_readPresets.push_back(std::make_unique<CCommandIdentifier::Preset>(kUnitIndex, 3));
    m_bench.Selector().AddPreparedCommandIdentifier(kIndexedUnit, reading, false);
    // Choosing the identifier has a side effect: its read presets are stored in their parameters,
    // here 3 in kUnitIndex. The values are thus in place before a request could be assembled from
    // them.
    const CCommandIdentifier chosen = Service().GetCommandIdentifierForParameterRead(kIndexedUnit);
    EXPECT_EQ(chosen.m_commandNumber, 53);
    EXPECT_EQ(m_bench.Value(kUnitIndex)->GetUInt8(), 3);

    CCommandIdentifier writing(35, 0);
    // Write presets take effect only through the lookup for writing. 0x0A0B needs both bytes of
    // kWord, so a preset cut to one byte would show.
    writing.m_writePresets.push_back(std::make_unique<CCommandIdentifier::Preset>(kWord, 0x0A0B));
    m_bench.Selector().AddPreparedCommandIdentifier(kStatusB, writing, true);
    Service().GetCommandIdentifierForParameterWrite(kStatusB);
    EXPECT_EQ(m_bench.Value(kWord)->GetUInt16(), 0x0A0B);
}

} // namespace
