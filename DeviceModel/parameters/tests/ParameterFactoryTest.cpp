/*
 * Checks what CParameterFactory builds and where the results end up: in a data set with one shared
 * byte buffer, in the name lookup of the services, or in the local variable store of a method. The
 * factory picks the parameter class from a numeric value type code and adds the object to the
 * store it was constructed with. The two stores treat duplicates differently: the data set lets a
 * second parameter replace the first, the method variable store keeps the first. Further tests
 * cover the names of the value types and the abort exception.
 */
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/methods/BuiltInAbortException.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/MethodVariableVM.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace model_test;

namespace {

class FactoryFixture : public ::testing::Test {
protected:
    void SetUp() override { InstallModelTexts(); }

    TestCommonServices services;
    // The factory below keeps working on this data set, so the data set must be declared first.
    CVirtualMemory dataSet{nullptr, &services, L"OfflineParameters", false};
    CParameterFactory factory{&dataSet, &services};
};

} // namespace

TEST(ValueTypeNames, EveryCodeHasItsName)
{
    // The codes sit mostly at the ends of their ranges, with values outside them added: 26 follows
    // the last integer code 25, and 111 follows 110. Such gaps must give EUnknownValueType, as
    // must 0 and negative codes.
    const std::pair<LONG, const wchar_t*> cases[] = {{10, L"EUInt8"},
                                                     {17, L"EUInt64"},
                                                     {18, L"EInt8"},
                                                     {25, L"EInt64"},
                                                     {40, L"EIndex8"},
                                                     {43, L"EIndex32"},
                                                     {50, L"EFloat"},
                                                     {51, L"EDouble"},
                                                     {60, L"EEnum8"},
                                                     {73, L"EBitEnum32"},
                                                     {80, L"EPackedAscii"},
                                                     {83, L"EOctetString"},
                                                     {90, L"EDate"},
                                                     {91, L"ETime"},
                                                     {92, L"ECustomDate"},
                                                     {93, L"EHARTTime"},
                                                     {100, L"EFFVisible"},
                                                     {104, L"EFFValueArray"},
                                                     {110, L"EBoolean"},
                                                     {0, L"EUnknownValueType"},
                                                     {26, L"EUnknownValueType"},
                                                     {111, L"EUnknownValueType"},
                                                     {-1, L"EUnknownValueType"}};
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(std::wstring(name), ValueTypeToString(code).wstr()) << code;
    }
}

TEST_F(FactoryFixture, CreatesOneParameterOfEveryValueType)
{
    // The size column is the expected number of bytes in the buffer, not the length passed to the
    // factory: type 80 is created with length 8 and takes 6 bytes, type 82 with length 8 takes 1.
    // For type 81 the column is not used.
    struct Case {
        LONG id;
        LONG valueType;
        DWORD size;
    } cases[] = {{1, 10, 1},  {2, 11, 2},  {3, 12, 3},  {4, 13, 4},  {5, 18, 1},  {6, 19, 2},  {7, 20, 3},
                 {8, 21, 4},  {9, 50, 4},  {10, 51, 8}, {11, 60, 1}, {12, 61, 2}, {13, 62, 3}, {14, 63, 4},
                 {15, 70, 1}, {16, 71, 2}, {17, 72, 3}, {18, 73, 4}, {19, 80, 6}, {20, 81, 4}, {21, 82, 1},
                 {22, 83, 2}, {23, 90, 3}, {24, 93, 4}, {25, 40, 1}, {26, 41, 2}, {27, 42, 3}, {28, 43, 4}};
    for (const auto& c : cases) {
        const _bstr_t name(ValueTypeToString(c.valueType));
        // The order of the branches matters. Taking out 50 and 51 here leaves 40 to 43 for the
        // next branch, so its test for less than 50 is enough.
        if (c.valueType < 40 || c.valueType == 50 || c.valueType == 51) {
            factory.CreateNumericParameter(c.id, name, c.valueType);
        } else if (c.valueType < 50) {
            // Index parameters are created by byte count instead of type code: 40 gives 1 and 43
            // gives 4.
            factory.CreateIndexParameter(c.id, name, c.valueType - 39, 46000);
        } else if (c.valueType < 70) {
            factory.CreateEnumParameter(c.id, name, c.valueType);
        } else if (c.valueType < 80) {
            factory.CreateBitEnumParameter(c.id, name, c.valueType);
        } else if (c.valueType < 90) {
            factory.CreateStringParameter(c.id, name, c.valueType, c.valueType == 82 ? 8 : (c.valueType == 83 ? 2 : 8));
        } else if (c.valueType == 90) {
            factory.CreateDateParameter(c.id, name);
        } else {
            factory.CreateHartTimeParameter(c.id, name);
        }
    }
    // Parameters lie in the buffer in order of creation without gaps. Ids 1 to 4 take 1, 2, 3 and
    // 4 bytes and so start at 0, 1, 3 and 6, and id 5 starts at 10.
    DWORD offset = 0;
    for (const auto& c : cases) {
        CPrimitiveParameter* parameter = dataSet.GetPrimitiveParameter(c.id);
        EXPECT_EQ(c.valueType, parameter->GetValueType()) << c.id;
        // Type 81 was created with length 8 above and takes one byte for each unit of length.
        const DWORD size = c.valueType == 81 ? 8 : c.size;
        EXPECT_EQ(size, parameter->GetSize()) << c.id;
        EXPECT_EQ(offset, parameter->GetValueWrapper()->GetPosition()) << c.id;
        offset += size;
    }
    // After the loop the offset is the sum of all sizes, 86 bytes, which must be the whole buffer.
    EXPECT_EQ(offset, dataSet.GetBuffer(false)->GetSize());
    EXPECT_EQ(28, dataSet.GetAddedCount());
}

TEST_F(FactoryFixture, UnacceptedCodesCreateNothing)
{
    // Each code is wrong for the method it is given to: 14, 64 and 84 are one past codes that are
    // accepted, and 60 is an enum but no bit enum.
    EXPECT_EQ(nullptr, factory.CreateNumericParameter(1, L"a", 14));
    EXPECT_EQ(nullptr, factory.CreateEnumParameter(1, L"a", 64));
    EXPECT_EQ(nullptr, factory.CreateBitEnumParameter(1, L"a", 60));
    EXPECT_EQ(nullptr, factory.CreateStringParameter(1, L"a", 84, 4));
    // The third argument is a byte count here, so the type code 40 is refused although an index of
    // that type exists.
    EXPECT_EQ(nullptr, factory.CreateIndexParameter(1, L"a", 40, 46000));
    EXPECT_EQ(0, dataSet.GetAddedCount());
    // A refusal must leave no trace: no entry in the data set, no name in the lookup and no bytes
    // in the buffer.
    EXPECT_FALSE(services.lookup.HasName(L"a"));
    EXPECT_EQ(0u, dataSet.GetBuffer(false)->GetSize());
    // A caller that fetches the parameter anyway gets null and the data set's record.
    EXPECT_TRUE(services.logger.records.empty());
    EXPECT_EQ(nullptr, dataSet.GetParameter(1));
    ASSERT_EQ(1u, services.logger.records.size());
    EXPECT_EQ(std::wstring(L"Access violation!"), services.logger.records[0].message);
    EXPECT_EQ(std::wstring(L"Parameter 1 not found"), services.logger.records[0].context);
}

TEST_F(FactoryFixture, NamesAreRegisteredAsTheFamiliesAsk)
{
    // An empty name keeps a numeric parameter out of the lookup, but an enum is entered under its
    // id even so.
    factory.CreateNumericParameter(1, L"", 10);
    factory.CreateEnumParameter(2, L"", 60);
    factory.CreateStringParameter(3, L"tag", 80, 8);
    // Type 83 is not entered in the lookup even with a name; the parameter itself is still
    // created, as the last check on the data set shows.
    factory.CreateStringParameter(4, L"octets", 83, 2);
    EXPECT_FALSE(services.lookup.HasID(1));
    EXPECT_TRUE(services.lookup.HasID(2));
    EXPECT_EQ(3, services.lookup.FindIDForName(L"tag"));
    EXPECT_FALSE(services.lookup.HasName(L"octets"));
    EXPECT_NE(nullptr, dataSet.GetParameter(4));

    // Without services the factory registers no name, even though the data set it fills has
    // services of its own.
    CParameterFactory quiet(&dataSet, nullptr);
    quiet.CreateNumericParameter(5, L"unregistered", 10);
    EXPECT_FALSE(services.lookup.HasName(L"unregistered"));
}

TEST_F(FactoryFixture, IntegerDisplayFormatsAreSetRealOnesAreNot)
{
    // Code 12 is an unsigned integer and gets %u, code 19 is signed and gets %d. The float, code
    // 50, keeps an empty format.
    EXPECT_EQ(std::wstring(L"%u"), factory.CreateNumericParameter(1, L"u", 12)->GetOptions().GetDisplayFormat().wstr());
    EXPECT_EQ(std::wstring(L"%d"), factory.CreateNumericParameter(2, L"d", 19)->GetOptions().GetDisplayFormat().wstr());
    EXPECT_EQ(std::wstring(L""), factory.CreateNumericParameter(3, L"f", 50)->GetOptions().GetDisplayFormat().wstr());
}

TEST_F(FactoryFixture, ASecondParameterUnderAnIdReplacesTheFirst)
{
    factory.CreateNumericParameter(1, L"first", 10);
    // Replacing is logged but not refused. The lookup is not tidied up: the name of the replaced
    // parameter still leads to id 1, and so to the second parameter.
    CNumericParameter* second = factory.CreateNumericParameter(1, L"second", 11);
    EXPECT_EQ(second, dataSet.GetParameter(1));
    EXPECT_EQ(std::wstring(L"Access violation!"), services.logger.records.back().message);
    EXPECT_EQ(1, services.lookup.FindIDForName(L"first"));
    EXPECT_EQ(1, services.lookup.FindIDForName(L"second"));
}

TEST(MethodVariables, LocalVariablesAreFoundByName)
{
    InstallModelTexts();
    TestCommonServices services;
    // Declared outside the block so that its size can be read after the store is gone.
    CBinaryBuffer buffer;
    {
        CMethodVariableVM store(&buffer, &services, L"MethodLocalVariables");
        CParameterFactory factory(&store, nullptr);
        factory.CreateNumericParameter(-1, L"pin", 11);
        factory.CreateStringParameter(-2, L"text", 81, 4);
        // Same name as the first variable under a new id. The store refuses it, so the count stays
        // at 2 and the name keeps leading to -1, yet the factory still returns a usable pointer.
        CNumericParameter* shadow = factory.CreateNumericParameter(-3, L"pin", 11);
        ASSERT_NE(nullptr, shadow); // refused, kept alive by the store
        EXPECT_EQ(2, store.GetAddedCount());
        EXPECT_EQ(-1, store.GetLocalVariable(L"pin")->GetId());
        EXPECT_EQ(-2, store.GetLocalPrimitiveVariable(L"text")->GetId());
        EXPECT_NE(nullptr, store.GetLocalNumericVariable(L"pin"));
        // The variable exists but is a string, so the numeric getter throws; a name that does not
        // exist gives null and a record instead.
        EXPECT_THROW(store.GetLocalNumericVariable(L"text"), std::exception);
        // Drops what the earlier steps logged, so that the single record counted below comes from
        // the missing name.
        services.logger.records.clear();
        EXPECT_EQ(nullptr, store.GetLocalVariable(L"missing"));
        ASSERT_EQ(1u, services.logger.records.size());
        EXPECT_EQ(0, services.logger.records[0].level);
        EXPECT_EQ(std::wstring(L"Local variable missing does not exist"), services.logger.records[0].context);
        EXPECT_FALSE(store.IsOnline());
    }
    // Of the 8 bytes, pin takes 2 and text takes 4; the remaining 2 match the size of the refused
    // second pin.
    EXPECT_EQ(8u, buffer.GetSize()); // the buffer belongs to the method execution and outlives the store
}

TEST(MethodVariables, TheDefaultOfARefusedVariableLeavesTheRegisteredOneAlone)
{
    InstallModelTexts();
    TestCommonServices services;
    CMethodVariableVM store(nullptr, &services, L"MethodLocalVariables");
    CParameterFactory factory(&store, nullptr);
    factory.CreateStringParameter(-5, L"flags", 82, 8);
    _bstr_t message(L"");
    ASSERT_TRUE(store.GetLocalPrimitiveVariable(L"flags") != nullptr);
    // Type 82 takes its text as one digit for each bit, eight here. The value is set before the
    // second creation so that any reset of the registered variable would show.
    ASSERT_TRUE(static_cast<CStringParameter*>(store.GetLocalVariable(L"flags"))
                    ->SetFromEngineeringValue(L"11110000", message));
    // Id and name both repeat. Unlike in the data set, the first variable stays registered and the
    // caller gets a separate object, so a default written through the returned pointer cannot
    // reach the value in use.
    CStringParameter* refused = factory.CreateStringParameter(-5, L"flags", 82, 8);
    ASSERT_NE(nullptr, refused);
    EXPECT_NE(static_cast<CParameterBase*>(refused), store.GetLocalVariable(L"flags"));
    EXPECT_EQ(std::wstring(L"11110000"), store.GetLocalVariable(L"flags")->GetEngineeringValue().wstr());
    EXPECT_EQ(1, store.GetAddedCount());
}

TEST(BuiltInAbort, CarriesCodeAndMessage)
{
    try {
        throw CBuiltInAbortException(L"Communication failed", 5);
    } catch (const CBuiltInAbortException& abort) {
        // Only this exact type is caught; anything else would leave the test body and fail it.
        EXPECT_EQ(5, abort.GetCode());
        EXPECT_EQ(std::wstring(L"Communication failed"), abort.GetMessage().wstr());
    }
}
