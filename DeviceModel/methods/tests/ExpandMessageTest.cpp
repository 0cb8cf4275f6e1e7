// The expansion of the references in a method's texts: numbered references to the method's list
// of parameter ids, named references to local variables, and what stays text.
#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/tests/MethodTestBench.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/foundation/BaseException.h"

#include <gtest/gtest.h>

using namespace method_test;

namespace {

// Gives the online parameters known values and adds one local variable, "count" with the value 7,
// so that numbered and named references can be told apart by their results.
class ExpandMessage : public ::testing::Test, public MethodBench {
protected:
    ExpandMessage()
    {
        Set(kUInt8, L"42");
        Set(kEnum8, L"1");
        Set(kSecret, L"4711");
        CParameterFactory factory(&locals, nullptr);
        factory.CreateNumericParameter(0, _bstr_t(L"count"), 11);
        _bstr_t error;
        locals.GetPrimitiveParameter(0)->SetFromEngineeringValue(_bstr_t(L"7"), error);
    }

    // Builds a fresh built-in for each message; list may be null, which the refusal tests use.
    std::wstring Expand(const wchar_t* message, const VariableIdList* list)
    {
        return CBuiltInEmbedVarBase(&environment, &locals, list, &online).ExpandMessage(message).wstr();
    }

    // A numbered reference is a position in this list, not a parameter id: %{0} is kUInt8 and %{3}
    // is kAscii, so %{4} is the first position outside.
    const VariableIdList ids{kUInt8, kEnum8, kSecret, kAscii};
    CMethodVariableVM locals{nullptr, &common, _bstr_t(L"MethodLocalVariables")};
};

TEST_F(ExpandMessage, ReferencesBecomeTheValuesTexts)
{
    struct Case {
        const wchar_t* message;
        const wchar_t* expanded;
    };
    // A format before the brace, as in %.2f{0}, has no effect on the 42. In %%{0} the first
    // percent sign stays text and the second opens the reference. A percent sign without a brace,
    // a brace without a percent sign and a reference that is not closed remain as written. The
    // secret 4711 has four characters but shows eight asterisks, so its length is hidden too.
    const Case cases[] = {
        {L"Value: %{0}", L"Value: 42"},
        {L"%{ 0}", L"42"},
        {L"%{+0}", L"42"},
        {L"%.2f{0}", L"42"},
        {L"%%{0}", L"%42"},
        {L"100% of %{0}", L"100% of 42"},
        {L"%{0}%{0}", L"4242"},
        {L"Mode %{1}", L"Mode On"},
        {L"PIN %{2}", L"PIN ********"},
        {L"Count %{count} of %{0}", L"Count 7 of 42"},
        {L"50% done", L"50% done"},
        {L"Open { brace", L"Open { brace"},
        {L"%{0 and no end", L"%{0 and no end"},
        {L"No references at all", L"No references at all"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.message, &ids), c.expanded) << c.message;
}

TEST_F(ExpandMessage, AnEnumerationWithoutEntryForItsValueShowsTheUnknownText)
{
    // The number is written straight into the value wrapper, since an assignment by the built-in
    // would refuse a value without an entry.
    Parameter(kEnum8)->GetValueWrapper()->SetUInt8(5);
    EXPECT_EQ(Expand(L"%{1}", &ids), L"UNKNOWN_VALUE");
}

TEST_F(ExpandMessage, WhatCannotBeExpandedIsRefused)
{
    // Position 0 exists in this list, but its id belongs to no parameter.
    const VariableIdList unknown{4242};
    // 4294967296 is 2 to the power of 32: cut to 32 bits it would become 0 and wrongly show the
    // first parameter.
    for (const wchar_t* message : {L"%{4}", L"%{9}", L"%{-1}", L"%{}", L"%{nothing}", L"%{4294967296}"})
        EXPECT_THROW(Expand(message, &ids), invalid_message_exception) << message;
    EXPECT_THROW(Expand(L"%{0}", nullptr), invalid_message_exception);
    EXPECT_THROW(Expand(L"%{0}", &unknown), invalid_message_exception);
    // A text without references needs no list.
    EXPECT_EQ(Expand(L"plain", nullptr), L"plain");
}

TEST_F(ExpandMessage, ANumberedReferenceNeedsTheEnvironment)
{
    CBuiltInEmbedVarBase bare(nullptr, &locals, &ids, &online);
    try {
        bare.ExpandMessage(L"%{0}");
        FAIL() << "no exception";
    } catch (const CBaseException& error) {
        // The caller can tell this failure from a bad message by its code, 528; the location
        // carries the name CBuiltInPutMessage although another class is called here.
        EXPECT_EQ(error.GetErrorCode(), 528);
        EXPECT_NE(error.GetLocation().wstr().find(L"CBuiltInPutMessage::ExpandMessage"), std::wstring::npos);
    }
    // A named reference is looked up in the local variables and works without an environment.
    EXPECT_EQ(bare.ExpandMessage(L"%{count}").wstr(), L"7");
}

TEST_F(ExpandMessage, NumbersComeFromTheRunsDataSet)
{
    // A second data set holds the same parameter id with 9 while the online one holds 42, so the
    // expanded number shows which of them was read.
    CVirtualMemory copy(nullptr, &common, _bstr_t(L"WorkingVM"), true);
    CParameterFactory factory(&copy, nullptr);
    factory.CreateNumericParameter(kUInt8, _bstr_t(L"uint8"), 10);
    _bstr_t error;
    copy.GetPrimitiveParameter(kUInt8)->SetFromEngineeringValue(_bstr_t(L"9"), error);
    EXPECT_EQ(CBuiltInEmbedVarBase(&environment, &locals, &ids, &copy).ExpandMessage(L"%{0}").wstr(), L"9");
    // Without a data set of the run, the online one.
    EXPECT_EQ(CBuiltInEmbedVarBase(&environment, &locals, &ids, nullptr).ExpandMessage(L"%{0}").wstr(), L"42");
}

} // namespace
