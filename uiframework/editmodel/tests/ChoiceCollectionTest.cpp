// The choices of selection controls: the default choice, selection by tag, copies and equality.
#include "uiframework/editmodel/ChoiceCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// A null caption or tag is passed on as a _bstr_t without a string, which the tag and equality
// tests use. Choices keep the given order, and none is selected in the result.
CChoiceCollection Collection(const std::vector<std::tuple<const wchar_t*, const wchar_t*, ULONG>>& choices)
{
    CChoiceCollection collection;
    for (const auto& [caption, tag, value] : choices)
        collection.AddChoice(CChoice(_bstr_t(caption), _bstr_t(tag), value));
    return collection;
}

// The default choice is known by its empty flag. Its texts and value alone do not tell it from a
// real choice with no caption, no tag and value 0.
void ExpectDefault(const CChoice& choice)
{
    EXPECT_TRUE(choice.IsEmpty());
    EXPECT_EQ(choice.GetCaption(), _bstr_t(L""));
    EXPECT_EQ(choice.GetTag(), _bstr_t(L""));
    EXPECT_EQ(choice.GetValue(), 0u);
}

} // namespace

TEST(Choice, ConstructionAndCopiesKeepEveryField)
{
    const CChoice empty(true);
    EXPECT_TRUE(empty.IsEmpty());
    // The flag is independent of the texts: a choice made with false has none either and still
    // does not count as empty.
    EXPECT_FALSE(CChoice(false).IsEmpty());
    const CChoice on(_bstr_t(L"On"), _bstr_t(L"1"), 1);
    EXPECT_FALSE(on.IsEmpty());
    CChoice copy = on;
    EXPECT_EQ(copy.GetCaption(), _bstr_t(L"On"));
    EXPECT_EQ(copy.GetTag(), _bstr_t(L"1"));
    EXPECT_EQ(copy.GetValue(), 1u);
    // Assigning the empty choice must overwrite the flag as well as the three fields, or the copy
    // would pass for a real choice.
    copy = empty;
    ExpectDefault(copy);
}

TEST(ChoiceCollection, AnIndexOutsideTheListGivesTheDefaultChoice)
{
    CChoiceCollection collection;
    ExpectDefault(collection.GetSelected());
    // AddChoice returns the index of the new choice, here 0 and then 1.
    EXPECT_EQ(collection.AddChoice(CChoice(_bstr_t(L"Off"), _bstr_t(L"0"), 0)), 0);
    EXPECT_EQ(collection.AddChoice(CChoice(_bstr_t(L"On"), _bstr_t(L"1"), 1)), 1);
    EXPECT_EQ(collection.GetCount(), 2);
    // -1 is also what a failed SelectByTag returns, so its result can go straight to GetAt. 2
    // equals the count and is the first index past the end.
    for (LONG index : {-1, 2, 100, -2147483647 - 1})
        ExpectDefault(collection.GetAt(index));
    EXPECT_EQ(collection.GetAt(1).GetCaption(), _bstr_t(L"On"));
    // Nothing is selected yet.
    ExpectDefault(collection.GetSelected());
}

TEST(ChoiceCollection, SelectionByTag)
{
    // Each value is the index plus one, so the value of the selected choice tells which one it is.
    // The tag 'a' occurs at 0 and 2, and a blank and a null tag stand at 1 and 3.
    CChoiceCollection collection =
        Collection({{L"First", L"a", 1}, {L"Blank", L"", 2}, {L"Second a", L"a", 3}, {L"Null", nullptr, 4}});
    struct Case {
        _bstr_t tag;
        LONG index;
    };
    // The first match wins, so 'a' gives 0 and not 2. An empty and a null tag count as the same
    // and both find index 1. Case and trailing spaces matter: 'A' and 'a ' find nothing.
    const Case cases[] = {
        {_bstr_t(L"a"), 0},  {_bstr_t(L""), 1},    {_bstr_t(), 1},
        {_bstr_t(L"A"), -1}, {_bstr_t(L"a "), -1}, {_bstr_t(L"zzz"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.utf8());
        // Selecting a known choice before each case shows that a tag without a match clears the
        // selection instead of leaving the earlier one.
        collection.SelectByTag(_bstr_t(L"a"));
        EXPECT_EQ(collection.SelectByTag(c.tag), c.index);
        if (c.index < 0) {
            ExpectDefault(collection.GetSelected());
        } else {
            EXPECT_EQ(collection.GetSelected().GetValue(), static_cast<ULONG>(c.index + 1));
        }
    }
    // With no choices, even the empty tag has nothing to match.
    CChoiceCollection empty;
    EXPECT_EQ(empty.SelectByTag(_bstr_t(L"")), -1);
}

TEST(ChoiceCollection, CopiesOwnTheirChoicesAndTakeTheSelection)
{
    CChoiceCollection source = Collection({{L"Off", L"0", 0}, {L"On", L"1", 1}});
    source.SelectByTag(_bstr_t(L"1"));
    // The target starts with a choice of its own, which the assignment must drop.
    CChoiceCollection target = Collection({{L"Old", L"x", 9}});
    target = source;
    // Adding to the source and moving its selection after the copy must not reach the target,
    // which stays at two choices with 'On' selected.
    source.AddChoice(CChoice(_bstr_t(L"Later"), _bstr_t(L"2"), 2));
    source.SelectByTag(_bstr_t(L"0"));
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetSelected().GetCaption(), _bstr_t(L"On"));
    EXPECT_EQ(target.GetAt(0).GetCaption(), _bstr_t(L"Off"));
    const CChoiceCollection constructed(target);
    EXPECT_EQ(constructed.GetSelected().GetTag(), _bstr_t(L"1"));
    EXPECT_TRUE(constructed.IsEqual(target));
    EXPECT_FALSE(constructed.GetSelected().IsEmpty());
}

TEST(ChoiceCollection, AssignedToItselfItKeepsItsChoices)
{
    CChoiceCollection collection = Collection({{L"Off", L"0", 0}, {L"On", L"1", 1}});
    collection.SelectByTag(_bstr_t(L"1"));
    CChoiceCollection& same = collection;
    collection = same;
    // Assign is called directly as well as through the operator, so both must withstand their own
    // object as the source. Clearing first would leave no choices and no selection.
    collection.Assign(same);
    EXPECT_EQ(collection.GetCount(), 2);
    EXPECT_EQ(collection.GetSelected().GetCaption(), _bstr_t(L"On"));
}

TEST(ChoiceCollection, EqualityComparesCaptionsAndTagsOnly)
{
    struct Case {
        CChoiceCollection other;
        bool equal;
    };
    const CChoiceCollection base = Collection({{L"Off", L"0", 0}, {L"On", L"1", 1}});
    // The values 7 and 8 differ from 0 and 1, and a choice is selected here but not in the base.
    // The two collections must still compare equal.
    CChoiceCollection otherValuesAndSelection = Collection({{L"Off", L"0", 7}, {L"On", L"1", 8}});
    otherValuesAndSelection.SelectByTag(_bstr_t(L"1"));
    // The empty choice brings the count to two, the same as the base, so the difference has to be
    // found in the choice itself and not in the length.
    CChoiceCollection withEmptyChoice = Collection({{L"Off", L"0", 0}});
    withEmptyChoice.AddChoice(CChoice(true));
    const Case cases[] = {
        {Collection({{L"Off", L"0", 0}, {L"On", L"1", 1}}), true},
        {otherValuesAndSelection, true},
        {Collection({{L"Off", L"0", 0}}), false},
        {Collection({{L"Off", L"0", 0}, {L"ON", L"1", 1}}), false},
        {Collection({{L"Off", L"0", 0}, {L"On", L"2", 1}}), false},
        {Collection({{L"On", L"1", 1}, {L"Off", L"0", 0}}), false},
        {withEmptyChoice, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Both directions are checked because the lengths differ in one case: a comparison that
        // walked only the shorter list would call it equal one way round. The != operator must be
        // the exact opposite.
        EXPECT_EQ(base.IsEqual(cases[i].other), cases[i].equal);
        EXPECT_EQ(cases[i].other.IsEqual(base), cases[i].equal);
        EXPECT_EQ(base != cases[i].other, !cases[i].equal);
    }
    EXPECT_TRUE(CChoiceCollection().IsEqual(CChoiceCollection()));
    // An empty caption and tag equal a missing one.
    EXPECT_TRUE(Collection({{L"", L"", 0}}).IsEqual(Collection({{nullptr, nullptr, 0}})));
}
