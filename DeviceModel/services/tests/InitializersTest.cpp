/*
 * Fills a data set through the HART initializer, which creates three standard parameters and then
 * runs the parameter table given as its template argument. The small table used here reports
 * through static flags what it found and can be told to fail halfway. The tests check the order of
 * creation and the properties of the standard parameters, the behaviour without common services,
 * and the state left behind by a failing table.
 */
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/NumericRange.h"
#include "DeviceModel/services/ParameterInitializerCustom.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"

#include <gtest/gtest.h>

namespace {

// A generated parameter table in miniature: two parameters, then optionally a failure.
class SmallParameterTable : public CParameterInitializerBase {
public:
    using CParameterInitializerBase::CParameterInitializerBase;
    // Static, because the tests only name the table as a template argument and never hold the
    // object. The fixture clears this flag before and after each test so that a failure cannot
    // leak into the next one.
    static inline bool s_fail = false;
    static inline bool s_sawStandardParameters = false;

    void Initialize() override
    {
        // Must be read before the table creates anything, as it records the state in which the
        // table was started.
        s_sawStandardParameters = m_pDataSet->HasParameter(STANDARD_HART_TAG);
        CParameterFactory factory(m_pDataSet, m_pCommonServices);
        factory.CreateNumericParameter(300, L"First", 10);
        // Lies between the two parameters, so after a failure 300 exists and 301 does not.
        if (s_fail) {
            throw std::runtime_error("table fault");
        }
        factory.CreateNumericParameter(301, L"Second", 10);
    }
};

class InitializersTest : public ::testing::Test {
protected:
    InitializersTest()
    {
        services_test::AddServiceTexts();
        SmallParameterTable::s_fail = false;
    }
    ~InitializersTest() override { SmallParameterTable::s_fail = false; }

    services_test::CapturingLogger m_logger;
    CCommonServices m_common;
    // Declared after the common services because it is constructed with their address.
    CVirtualMemory m_dataSet{nullptr, &m_common, L"OnlineParameters", true};
};

TEST_F(InitializersTest, TheHartInitializerCreatesTheStandardParametersBeforeTheTable)
{
    CHARTParameterInitializerOf<SmallParameterTable> initializer(&m_dataSet, &m_common, nullptr);
    initializer.Initialize();

    EXPECT_TRUE(SmallParameterTable::s_sawStandardParameters);
    // The ids come in order of creation, not sorted: the three standard ones first, then those of
    // the table.
    EXPECT_EQ(m_dataSet.GetParameterIds(), (ParameterIdList{-255, -254, -256, 300, 301}));
    EXPECT_EQ(m_common.GetLookup()->GetNameForID(-255).wstr(), L"polling_address");
    EXPECT_EQ(m_common.GetLookup()->GetIDForName(L"device_status"), -256);

    auto* address = m_dataSet.GetNumericParameter(-255);
    EXPECT_EQ(address->GetValueType(), 10);
    EXPECT_EQ(address->GetLabel().wstr(), L"STANDARD_HART_ADDRESS_LABEL");
    EXPECT_EQ(address->GetHelp().wstr(), L"STANDARD_HART_ADDRESS_HELP");
    EXPECT_EQ(address->GetHandling(), 2);
    ASSERT_NE(address->GetRanges(), nullptr);
    EXPECT_EQ(address->GetRanges()->GetMinimum(), 0);
    EXPECT_EQ(address->GetRanges()->GetMaximum(), 63);
    EXPECT_EQ(address->GetEngineeringValue().wstr(), L"0");

    CPrimitiveParameter* tag = m_dataSet.GetPrimitiveParameter(-254);
    EXPECT_EQ(tag->GetValueType(), 80);
    // Packed ASCII stores four characters in three bytes, so six bytes hold a tag of eight
    // characters.
    EXPECT_EQ(tag->GetSize(), 6u);
    EXPECT_EQ(tag->GetLabel().wstr(), L"STANDARD_HART_TAG_LABEL");
    EXPECT_EQ(tag->GetHandling(), 2);
    ASSERT_EQ(tag->GetUpdaters().size(), 1u);
    EXPECT_EQ(tag->GetUpdaters()[0]->OnParameterUpdated(), 0);
    EXPECT_EQ(tag->GetUpdaters()[0]->OnParameterChanged(), 0);

    auto* status = dynamic_cast<CBitEnumParameter*>(m_dataSet.GetParameter(-256));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetValueType(), 70);
    EXPECT_EQ(status->GetHandling(), 0);
    EXPECT_TRUE(status->IsDynamic());
    EXPECT_TRUE(status->IsVisible());
    EXPECT_EQ(status->GetPresentation(), 3);
    EXPECT_EQ(status->GetLabel().wstr(), L"STANDARD_HART_DEVICE_STATUS_LABEL");
    EXPECT_EQ(status->GetHelp().wstr(), L"FIELD_DEVICE_STATUS_HELP");
    ASSERT_EQ(status->GetBitCount(), 8);
    // One class for each bit, starting with the lowest: bits 0 to 3 have class 1, bits 4 to 6
    // class 0, and bit 7, the mask 128 for a device malfunction, class 2.
    const LONG classes[] = {1, 1, 1, 1, 0, 0, 0, 2};
    for (LONG index = 0; index < 8; ++index) {
        // The index is turned into a mask: index 4 gives 16. The other lookups by bit take this
        // mask and not the index.
        EXPECT_EQ(status->GetBitAtIndex(index), 1u << index);
        EXPECT_EQ(status->GetBitStatusClass(1u << index), classes[index]) << index;
    }
    EXPECT_EQ(status->GetDescriptionForBit(128).wstr(), L"device_malfunction");
    EXPECT_EQ(status->GetHelpForBit(16).wstr(), L"more_status_available_help");
}

TEST_F(InitializersTest, WithoutCommonServicesNoNameIsRegistered)
{
    // Null common services are allowed for the data set, the initializer and the table's factory
    // alike: the parameters are created and only the registration of names is left out.
    CVirtualMemory offline(nullptr, nullptr, L"OfflineParameters", false);
    CHARTParameterInitializerOf<SmallParameterTable> initializer(&offline, nullptr, nullptr);
    initializer.Initialize();
    EXPECT_TRUE(offline.HasParameter(-254));
    EXPECT_FALSE(m_common.GetLookup()->HasID(-254));
}

TEST_F(InitializersTest, AFaultOfTheTableLeavesWithItsLocationAndWhatItCreatedStays)
{
    SmallParameterTable::s_fail = true;
    CHARTParameterInitializerOf<SmallParameterTable> initializer(&m_dataSet, &m_common, nullptr);
    try {
        initializer.Initialize();
        FAIL() << "the table's fault was swallowed";
    } catch (const CBaseException& error) {
        // The table throws a std::runtime_error, but it arrives as a CBaseException with a
        // location. The position 0 requires the location to begin with the name of the
        // initializing method.
        EXPECT_EQ(error.GetLocation().wstr().find(L"CParameterInitializerCustom::Initialize()"), 0u)
            << error.GetLocation().utf8();
    }
    // Nothing is rolled back, so a caller that catches the error holds a partly filled data set.
    EXPECT_TRUE(m_dataSet.HasParameter(300));
    EXPECT_FALSE(m_dataSet.HasParameter(301));
}

} // namespace
