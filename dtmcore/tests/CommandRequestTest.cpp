/*
 * Checks how the constructors of a request spread their arguments over its fields, and how the
 * predicates choose requests by type, operation and filter text. The requests are plain local
 * objects, read back directly; no queue or worker takes part.
 */
#include "dtmcore/CommandRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandRequestTest, EachConstructorFillsItsFields)
{
    const CommandRequest order(CommandRequestType::Upload, L"id-1");
    EXPECT_EQ(order.m_type, 0);
    EXPECT_EQ(order.m_invokeId, _bstr_t(L"id-1"));
    EXPECT_EQ(order.m_text, _bstr_t(L""));
    EXPECT_EQ(order.m_filterText, _bstr_t(L""));

    // Position decides the field: of the three texts the second goes to the filter text and the
    // third to m_text2, while the invoke id stays empty.
    const CommandRequest session(CommandRequestType::ManageEditSession, 2, 4, L"17", L"view-1", L"x");
    EXPECT_EQ(session.m_invokeId, _bstr_t(L""));
    EXPECT_EQ(session.m_sessionId, 2);
    EXPECT_EQ(session.m_operation, 4);
    EXPECT_EQ(session.m_text, _bstr_t(L"17"));
    EXPECT_EQ(session.m_filterText, _bstr_t(L"view-1"));
    EXPECT_EQ(session.m_text2, _bstr_t(L"x"));

    // With three texts and no numbers the order is invoke id, m_text, m_text2; the filter text has
    // no argument here and stays empty.
    const CommandRequest method(CommandRequestType::ExecuteMethod, L"", L"meth_b", L"control");
    EXPECT_EQ(method.m_text, _bstr_t(L"meth_b"));
    EXPECT_EQ(method.m_text2, _bstr_t(L"control"));
    EXPECT_EQ(method.m_filterText, _bstr_t(L""));
}

TEST(CommandRequestTest, PredicatesMatchTheRequestsTheyName)
{
    // readA and readB differ in the filter text alone, readA and applyA in the operation alone, so
    // each predicate argument is tested by itself.
    CommandRequest readA(CommandRequestType::ManageEditSession, 0, 4, L"1", L"A", L"");
    CommandRequest readB(CommandRequestType::ManageEditSession, 0, 4, L"1", L"B", L"");
    CommandRequest applyA(CommandRequestType::ManageEditSession, 0, 5, L"1", L"A", L"");
    CommandRequest upload(CommandRequestType::Upload, L"u");
    CommandRequest download(CommandRequestType::Download, L"d");
    // Another type with the operation field of a read.
    CommandRequest print(CommandRequestType::Print, 0, 4, L"", L"A", L"");

    const struct {
        const char* name;
        // The reference is bound to a temporary within the braces, which extends the temporary's
        // life to that of the array.
        const Threading::CPredicateBase<CommandRequest>& predicate;
        std::vector<bool> expected; // readA, readB, applyA, upload, download, print
    } cases[] = {
        {"flush", CFlushPredicate(), {true, true, true, true, true, true}},
        {"flush but orders", CFlushAllButOrdersPredicate(), {true, true, true, false, false, true}},
        {"reads", CManageEditSessionPredicate(4), {true, true, false, false, false, false}},
        {"reads of A", CManageEditSessionPredicate(4, L"A", false), {true, false, false, false, false, false}},
        {"all reads", CManageEditSessionPredicate(4, L"A", true), {true, true, false, false, false, false}},
        {"applies of A", CManageEditSessionPredicate(5, L"A", false), {false, false, true, false, false, false}},
        {"base", Threading::CPredicateBase<CommandRequest>(), {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        // The order must be that of the columns in expected, since results are compared by index.
        CommandRequest* requests[] = {&readA, &readB, &applyA, &upload, &download, &print};
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(c.predicate(requests[i]), c.expected[i]) << c.name << " request " << i;
    }
}

} // namespace
