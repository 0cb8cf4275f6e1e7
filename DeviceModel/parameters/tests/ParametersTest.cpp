/*
 * Tests CParameters, which holds several data sets under ids and forwards parameter calls to the
 * one that is active. The fixture registers an online and an offline data set and activates the
 * online one. Both contain a parameter with id 5, so the pointer that comes back shows which data
 * set answered. Registration has to come before activation, and a failed activation leaves the
 * previous choice in place.
 */
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace model_test;

namespace {

class ParameterSetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModelTexts();
        // The factory is a temporary, but the parameter stays in the data set. Null services keep
        // the name out of the lookup.
        CParameterFactory(&online, nullptr).CreateNumericParameter(5, L"PV", 11);
        CParameterFactory(&offline, nullptr).CreateNumericParameter(5, L"PV", 11);
        ASSERT_TRUE(parameters.AddDataSet(&online, DATA_SET_ONLINE));
        ASSERT_TRUE(parameters.AddDataSet(&offline, DATA_SET_OFFLINE));
        // Works only after the registration above; an id that is not registered throws.
        parameters.SetActiveDataSet(DATA_SET_ONLINE);
    }

    TestCommonServices services;
    CVirtualMemory online{nullptr, &services, L"OnlineParameters", true};
    CVirtualMemory offline{nullptr, &services, L"OfflineParameters", false};
    // Declared last and therefore destroyed first, while the data sets it was given by address
    // still exist.
    CParameters parameters;
};

} // namespace

TEST_F(ParameterSetFixture, RegisteredDataSetsKnowTheirIdAndShareTheLock)
{
    EXPECT_EQ(2, online.GetDataSetId());
    EXPECT_EQ(1, offline.GetDataSetId());
    EXPECT_EQ(parameters.GetLock(), online.GetLock());
    EXPECT_EQ(parameters.GetLock(), offline.GetLock());
    EXPECT_NE(nullptr, parameters.GetLock());
    CVirtualMemory other(nullptr, &services, L"Other", false);
    // Id 2 is taken by the online data set. The first registration stays, and the refused data set
    // does not receive the shared lock.
    EXPECT_FALSE(parameters.AddDataSet(&other, 2));
    EXPECT_EQ(&online, parameters.GetDataSet(2));
    EXPECT_EQ(nullptr, other.GetLock());
}

TEST_F(ParameterSetFixture, CallsGoToTheActiveDataSet)
{
    EXPECT_EQ(online.GetParameter(5), parameters.GetParameter(5));
    EXPECT_EQ(2, parameters.GetActiveDataSetId());
    parameters.SetActiveDataSet(1);
    EXPECT_EQ(offline.GetParameter(5), parameters.GetParameter(5));
    EXPECT_EQ(1, parameters.GetActiveDataSetId());
    EXPECT_EQ(std::wstring(L"OfflineParameters"), parameters.GetName().wstr());
    // The cast converts to the interface type that the getter returns, since a base class pointer
    // may hold a different address than the object.
    EXPECT_EQ(static_cast<IParameterBufferAdministration*>(&offline), parameters.GetBufferAdministration());
}

TEST_F(ParameterSetFixture, AnUnknownDataSetIsRefusedAndTheActiveOneStays)
{
    // Caught by hand because the text of the exception is checked too, which EXPECT_THROW cannot
    // do.
    try {
        parameters.SetActiveDataSet(3);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Unknown data set", error.what());
    }
    // The id is checked before the switch takes effect, so a failed activation does not leave the
    // set without an active data set.
    EXPECT_EQ(&online, parameters.GetActiveDataSet());
    EXPECT_THROW(parameters.GetDataSet(3), std::runtime_error);
    CVirtualMemory stranger(nullptr, &services, L"WorkingVM", false);
    EXPECT_THROW(parameters.SetActiveDataSetByName(&stranger), std::runtime_error);
    EXPECT_EQ(&online, parameters.GetActiveDataSet());
}

TEST_F(ParameterSetFixture, ActivationByNameFindsTheRegisteredDataSet)
{
    // This object is not registered and serves only as a carrier of the name; the registered data
    // set of that name becomes active.
    CVirtualMemory sameName(nullptr, &services, L"OfflineParameters", false);
    parameters.SetActiveDataSetByName(&sameName);
    EXPECT_EQ(&offline, parameters.GetActiveDataSet());
}

TEST_F(ParameterSetFixture, LookupThroughTheSetLogsAnUnknownId)
{
    // An unknown id gives null and one record, not an exception. Exceptions are kept for unknown
    // or absent data sets.
    EXPECT_EQ(nullptr, parameters.LookupParameter(99));
    EXPECT_EQ(1u, services.logger.records.size());
}

TEST_F(ParameterSetFixture, ModifiedFlagOfADataSet)
{
    EXPECT_FALSE(parameters.IsDataSetModified(1));
    // The value is written between creating and committing the working copy, and the flag is read
    // after the commit. The online data set is active here, so the query goes by id and not by
    // activation.
    offline.CreateWorkingCopy();
    offline.GetNumericParameter(5)->GetValueWrapper()->SetUInt16(4);
    offline.CommitWorkingCopy();
    EXPECT_TRUE(parameters.IsDataSetModified(1));
    EXPECT_THROW(parameters.IsDataSetModified(7), std::runtime_error);
}

TEST(ParameterSet, ForwardedCallsWithoutActiveDataSetAreRefused)
{
    InstallModelTexts();
    CParameters parameters;
    // Asking for the active data set is allowed and gives null; calls that need one to forward to
    // throw.
    EXPECT_EQ(nullptr, parameters.GetActiveDataSet());
    EXPECT_THROW(parameters.GetParameter(1), std::runtime_error);
    EXPECT_THROW(parameters.GetActiveDataSetId(), std::runtime_error);
}

// The factory also accepts a whole parameter set as its target, and the exception of the set
// passes out through CreateCollection.
TEST(ParameterSet, AParameterAddedWithoutActiveDataSetIsRefusedAndFreed)
{
    InstallModelTexts();
    CParameters parameters;
    // The parameter is handed over; LeakSanitizer reports it if the refusal keeps it.
    EXPECT_THROW(CParameterFactory(&parameters, nullptr).CreateCollection(41000, L"Record"), std::runtime_error);
}
