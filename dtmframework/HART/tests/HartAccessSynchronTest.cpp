// The HART access object without a communication provider.
#include "dtmframework/HART/HartAccessSynchron.h"
#include "dtmframework/communication/tests/ErrorCode.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

namespace {

// Runs each access step on an object that was given no provider. The steps in the table must fail
// with 528, while Abort must come back without an exception.
TEST(HartAccessSynchron, WithoutProviderEveryStepButAbortFailsWith528)
{
    Testing::ScopedCapturingLogger logger;
    CHartAccessSynchron access;
    // The three sevens are markers: a 7 still there afterwards shows that the failed DataExchange
    // did not write its status.
    CDataExchangeStatus status(7, 7, 7);
    const std::vector<std::function<void()>> steps = {
        [&] { access.DataExchange(1, status, L"00"); },
        [&] { access.Connect(L"tag", 1, L"", SchemaVersion()); },
        [&] { access.Reconnect(); },
        [&] { access.Disconnect(); },
        [&] { access.ObtainOwnership(10); },
        [&] { access.ReleaseOwnership(); },
        [&] { access.IsConnected(); },
    };
    for (const auto& step : steps)
        EXPECT_EQ(comm_test::ErrorCodeOf(step), 528);
    EXPECT_EQ(status.m_code, 7);
    // The refused steps leave no record, so the single error record counted below comes from
    // Abort.
    EXPECT_TRUE(logger.Records().empty());
    EXPECT_NO_THROW(access.Abort(true));
    ASSERT_EQ(logger.Records().size(), 1u);
    EXPECT_EQ(logger.Records()[0].level, LOG_LEVEL_ERROR);
}

// Error 563 carries the whole answer document as its message, text that is no complete XML gives
// 526, and 0 stands for a call that raised nothing.
TEST(HartAccessSynchron, AnAnswerWithACommunicationErrorIsRefusedWithTheAnswer)
{
    CHartAccessSynchron access;
    const std::wstring answer = L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:CommunicationError "
                                L"communicationError='busy'/></FDT>";
    std::wstring message;
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { access.ValidateResponseXML(answer.c_str()); }, &message), 563);
    EXPECT_EQ(message, answer);
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { access.ValidateResponseXML(L"<FDT"); }), 526);
    EXPECT_EQ(comm_test::ErrorCodeOf(
                  [&] { access.ValidateResponseXML(L"<FDT><DataExchangeResponse commandNumber='3'/></FDT>"); }),
              0);
}

} // namespace
