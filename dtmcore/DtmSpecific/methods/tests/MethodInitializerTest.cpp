// The transmitter's method initializer: the 30 methods of the table in the store with their keys,
// and a method that cannot be created failing the start-up with its error.
#include "dtmcore/DtmSpecific/methods/MethodInitializer.h"
#include "DeviceModel/methods/Method.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodStore.h"
#include "dtmcore/DtmSpecific/methods/DeviceMethodSettings.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

class MethodInitializerTest : public ::testing::Test {
protected:
    // Runs after all members exist, so the environment gets the address of a store that is already
    // constructed.
    MethodInitializerTest() { m_environment.SetMethodStore(&m_store); }

    // Declared first, so it captures what the members below log while they are built and
    // destroyed.
    Testing::ScopedCapturingLogger m_logger;
    CCommonServices m_services;
    CMethodEnvironment m_environment{&m_services};
    CMethodStore m_store{&m_services};
    CDeviceMethodSettings m_settings;
};

// Fails to create the fifth row of the table.
class FailingInitializer : public CMethodInitializer {
public:
    using CMethodInitializer::CMethodInitializer;

protected:
    // Throws a plain standard exception, so the CBaseException that the test expects has to come
    // from Initialize converting it.
    IMethod* Create(const MethodRow& row) override
    {
        if (row.id == Table()[4].id) {
            throw std::bad_alloc();
        }
        return CMethodInitializer::Create(row);
    }
};

} // namespace

TEST_F(MethodInitializerTest, TheStoreHoldsExactlyTheThirtyMethodsWithTheirKeysAndNoStartScreen)
{
    // The initializer is a temporary that is gone after this line; the methods checked below must
    // live on in the store without it.
    CMethodInitializer(&m_environment, &m_settings).Initialize();
    const auto& table = CMethodInitializer::Table();
    ASSERT_EQ(table.size(), 30u);
    std::set<LONG> ids;
    for (const CMethodInitializer::MethodRow& row : table) {
        ids.insert(row.id);
        // An assertion rather than an expectation, because the next lines dereference the method
        // that GetMethod returns.
        ASSERT_TRUE(m_store.HasMethod(row.id)) << row.id;
        IMethod* method = m_store.GetMethod(row.id);
        EXPECT_EQ(method->GetId(), row.id);
        EXPECT_EQ(method->GetName().wstr(), row.name);
        EXPECT_EQ(method->GetLabel().wstr(), row.labelKey);
        // A row may have a null help key; its method then has an empty help text.
        EXPECT_EQ(method->GetHelp().wstr(), row.helpKey != nullptr ? row.helpKey : L"") << row.id;
        EXPECT_FALSE(method->ShowsStartScreen()) << row.id;
    }
    // A set drops duplicates, so 30 entries prove that no two rows share an id.
    EXPECT_EQ(ids.size(), 30u);
    // Looks at 19990 to 20110, both ends included, so a method stored there under an id that the
    // table lacks shows up too.
    for (LONG id = 19990; id <= 20110; ++id) {
        EXPECT_EQ(m_store.HasMethod(id), ids.count(id) == 1) << id;
    }
    // Asking for an id that is not in the store gives null and does not throw.
    EXPECT_EQ(m_store.GetMethod(20006), nullptr);
    // Rows that the Part writes with lower-case keys and the two that share theirs.
    EXPECT_EQ(m_store.GetMethod(20008)->GetLabel().wstr(), L"meth_enable_or_disble_protect_mode_label");
    EXPECT_EQ(m_store.GetMethod(20033)->GetHelp().wstr(), L"meth_read_primary_var_code_help");
    EXPECT_EQ(m_store.GetMethod(20004)->GetLabel().wstr(), m_store.GetMethod(20009)->GetLabel().wstr());
    EXPECT_EQ(m_store.GetMethod(20004)->GetHelp().wstr(), m_store.GetMethod(20009)->GetHelp().wstr());
}

TEST_F(MethodInitializerTest, AMethodThatCannotBeCreatedFailsTheStartUpWithItsErrorAndKeepsTheRowsBefore)
{
    FailingInitializer initializer(&m_environment, &m_settings);
    EXPECT_THROW(initializer.Initialize(), CBaseException);
    const auto& table = CMethodInitializer::Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Row index 4 fails, so rows 0 to 3 stay in the store, and neither the failing row nor a
        // later one is there.
        EXPECT_EQ(m_store.HasMethod(table[i].id), i < 4) << table[i].id;
    }
    int errors = 0;
    for (const auto& record : m_logger.Records()) {
        // The three texts are searched as one, so the test does not depend on which of them names
        // the method.
        const std::wstring all = record.location + record.message + record.details;
        errors += all.find(L"CMethodInitializer::Initialize") != std::wstring::npos ? 1 : 0;
    }
    EXPECT_GE(errors, 1) << "the failure is logged";
}
