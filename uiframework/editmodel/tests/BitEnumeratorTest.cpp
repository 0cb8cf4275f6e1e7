// The named bits of a bit-enumerated control: copies never share a check box, the list owns copies,
// and an index outside it gives the one shared empty entry.
#include "uiframework/editmodel/BitEnumeratorList.h"

#include <gtest/gtest.h>

namespace {

// A check box that the entries only point to (they never reach through the pointer).
CBitEnumeratedCheckBox* SomeCheckBox()
{
    // Being static, it has the same address on each call, so a test can compare a stored pointer
    // with a new call's result.
    static char storage;
    return reinterpret_cast<CBitEnumeratedCheckBox*>(&storage);
}

// A copy drops the check box, so a test that relies on it first asserts that it is still there
// after the return.
CBitEnumerator WithCheckBox(const wchar_t* label, ULONG mask, DWORD status)
{
    CBitEnumerator entry(_bstr_t(label), _bstr_t(L"help"), mask);
    entry.SetCheckBox(SomeCheckBox());
    entry.SetStatus(status);
    return entry;
}

} // namespace

TEST(BitEnumerator, ANewEntryHasNoCheckBoxAndStatusZero)
{
    const CBitEnumerator entry(_bstr_t(L"Bit A"), _bstr_t(L""), 1);
    EXPECT_EQ(entry.GetLabel(), _bstr_t(L"Bit A"));
    EXPECT_EQ(entry.GetTooltip(), _bstr_t(L""));
    EXPECT_EQ(entry.GetMask(), 1u);
    EXPECT_EQ(entry.GetCheckBox(), nullptr);
    EXPECT_EQ(entry.GetStatus(), 0u);
}

TEST(BitEnumerator, ACopyTakesEverythingButTheCheckBox)
{
    const CBitEnumerator source = WithCheckBox(L"Bit B", 6, 7);
    ASSERT_EQ(source.GetCheckBox(), SomeCheckBox());
    const CBitEnumerator constructed(source);
    // The target starts with a check box of its own. Assignment must therefore reset the pointer
    // to null, and merely leaving it out of the copy would not pass.
    CBitEnumerator assigned(_bstr_t(L"x"), _bstr_t(L"y"), 0);
    assigned.SetCheckBox(SomeCheckBox());
    assigned = source;
    for (const CBitEnumerator* copy : {&constructed, static_cast<const CBitEnumerator*>(&assigned)}) {
        EXPECT_EQ(copy->GetLabel(), _bstr_t(L"Bit B"));
        EXPECT_EQ(copy->GetTooltip(), _bstr_t(L"help"));
        EXPECT_EQ(copy->GetMask(), 6u);
        EXPECT_EQ(copy->GetStatus(), 7u);
        EXPECT_EQ(copy->GetCheckBox(), nullptr);
    }
    // The reference makes the next assignment a self-assignment. The check box has to be set again
    // first, because the assignment from source cleared it. Without a test for self-assignment,
    // the same clearing would lose it here.
    CBitEnumerator& same = assigned;
    assigned.SetCheckBox(SomeCheckBox());
    assigned = same;
    EXPECT_EQ(assigned.GetCheckBox(), SomeCheckBox()) << "assigned to itself it stays as it is";
}

TEST(BitEnumeratorList, TheListHoldsCopiesInOrder)
{
    // The entries passed in are temporaries that end with each statement, so the list must keep
    // copies. For the same reason the stored entries have their status but no check box.
    CBitEnumeratorList list;
    list.Add(WithCheckBox(L"A", 1, 1));
    list.Add(WithCheckBox(L"B", 2, 2));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0).GetLabel(), _bstr_t(L"A"));
    EXPECT_EQ(list.GetAt(1).GetMask(), 2u);
    EXPECT_EQ(list.GetAt(1).GetStatus(), 2u);
    EXPECT_EQ(list.GetAt(0).GetCheckBox(), nullptr);

    CBitEnumeratorList target;
    // The old entry shows that CopyTo replaces the target's content: the count is 2 afterwards,
    // not 3.
    target.Add(CBitEnumerator(_bstr_t(L"Old"), _bstr_t(L""), 8));
    list.CopyTo(target);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetAt(0).GetLabel(), _bstr_t(L"A"));
    EXPECT_NE(&target.GetAt(0), &list.GetAt(0)) << "a copy of its own";
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(target.GetAt(1).GetLabel(), _bstr_t(L"B"));

    // Emptying the target before reading the source would lose both entries here.
    target.CopyTo(target);
    EXPECT_EQ(target.GetCount(), 2) << "copied onto itself it keeps its entries";
}

TEST(BitEnumeratorList, AnIndexOutsideTheListGivesTheSharedEmptyEntry)
{
    CBitEnumeratorList list;
    list.Add(CBitEnumerator(_bstr_t(L"A"), _bstr_t(L""), 1));
    const CBitEnumeratorList other;
    // The address is taken once and compared below, so an equal but separate empty entry would
    // fail the test.
    const CBitEnumerator& empty = list.GetAt(-1);
    // The list has one entry, so 1 is the first index past its end. The last value is the smallest
    // int, written as a subtraction because 2147483648 does not fit an int.
    for (int index : {-1, 1, 2, 1000, -2147483647 - 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(&list.GetAt(index), &empty);
        EXPECT_EQ(&other.GetAt(index), &empty) << "one entry for every list";
    }
    // The empty entry's mask has all 32 bits set, not none. Masking a value with it gives the
    // value back, so code that looks up an entry by index cannot recognise a miss by a zero mask.
    EXPECT_EQ(empty.GetMask(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetLabel(), _bstr_t(L""));
    EXPECT_EQ(empty.GetTooltip(), _bstr_t(L""));
    EXPECT_EQ(empty.GetCheckBox(), nullptr);
    EXPECT_EQ(empty.GetStatus(), 0u);
}
