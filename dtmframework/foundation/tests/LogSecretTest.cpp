/*
 * Checks that MaskSecret gives the same eight asterisks for short, long and absent secrets, and
 * leaves unflagged text as it is.
 */
#include "dtmframework/foundation/LogSecret.h"

#include <gtest/gtest.h>

namespace {

TEST(LogSecret, SecretValuesAreReplacedByTheMask)
{
    EXPECT_EQ(L"********", MaskSecret(_bstr_t(L"1234"), true).wstr());
    EXPECT_EQ(L"********", MaskSecret(_bstr_t(L"a much longer password"), true).wstr());
    EXPECT_EQ(L"********", MaskSecret(_bstr_t(), true).wstr());
    EXPECT_EQ(L"1234", MaskSecret(_bstr_t(L"1234"), false).wstr());
}

} // namespace
