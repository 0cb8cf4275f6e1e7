/*
 * Checks how CStringObject tracks its dirty flag: a fresh object starts dirty, ReadFromXML cleans
 * it, and SetValue returns true and marks it dirty when the new text differs from the held one.
 */
#include "dtmframework/foundation/StringObject.h"

#include <gtest/gtest.h>

namespace {

TEST(StringObject, NewObjectIsDirtyAndEmpty)
{
    CStringObject object;
    EXPECT_TRUE(object.IsDirty());
    EXPECT_EQ(0u, object.GetValue().length());
}

TEST(StringObject, ReadingMakesItCleanAndOnlyAChangedValueMakesItDirty)
{
    CStringObject object;
    object.ReadFromXML(_bstr_t(L"stored"));
    EXPECT_FALSE(object.IsDirty());
    EXPECT_EQ(L"stored", object.WriteToXML().wstr());

    EXPECT_FALSE(object.SetValue(_bstr_t(L"stored")));
    EXPECT_FALSE(object.IsDirty());

    EXPECT_TRUE(object.SetValue(_bstr_t(L"Stored"))); // comparison is ordinal
    EXPECT_TRUE(object.IsDirty());
    EXPECT_EQ(L"Stored", object.GetValue().wstr());

    object.ResetDirty();
    EXPECT_FALSE(object.IsDirty());
}

TEST(StringObject, AnAbsentTextEqualsTheEmptyOne)
{
    CStringObject object;
    object.ReadFromXML(_bstr_t());
    // A null _bstr_t and an empty one count as the same text, so neither call is a change after a
    // null was read.
    EXPECT_FALSE(object.SetValue(_bstr_t(L"")));
    EXPECT_FALSE(object.SetValue(_bstr_t()));
    EXPECT_FALSE(object.IsDirty());
    EXPECT_TRUE(object.SetValue(_bstr_t(L"x")));
    EXPECT_TRUE(object.SetValue(_bstr_t()));
    EXPECT_EQ(0u, object.GetValue().length());
}

} // namespace
