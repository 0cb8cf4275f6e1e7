// The device model's logger and name lookup.
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace {

// Register fills two directions, id to name and name to id, and each lookup here asks one of them.
TEST(LookupServiceTest, RegisteredNamesAndIdsAreFoundBothWays)
{
    CLookupService lookup;
    lookup.Register(30048, L"Command48");
    EXPECT_EQ(lookup.GetNameForID(30048), _bstr_t(L"Command48"));
    EXPECT_EQ(lookup.GetIDForName(L"Command48"), 30048);
    EXPECT_EQ(lookup.FindIDForName(L"Command48"), 30048);
    EXPECT_TRUE(lookup.HasName(L"Command48"));
    EXPECT_TRUE(lookup.HasID(30048));
    EXPECT_FALSE(lookup.HasName(L"command48")); // case-sensitive
    EXPECT_FALSE(lookup.HasID(48));
}

TEST(LookupServiceTest, UnknownEntriesGiveTheFallbacks)
{
    CLookupService lookup;
    EXPECT_EQ(lookup.GetNameForID(7), _bstr_t(L"No name for 7"));
    // The id is printed as a signed number in the fallback text.
    EXPECT_EQ(lookup.GetNameForID(-3), _bstr_t(L"No name for -3"));
    EXPECT_EQ(lookup.FindIDForName(L"missing"), 0);
    // Zero is a valid id, so a caller that must tell it from a missing name has to ask HasName or
    // use GetIDForName, which throws.
    lookup.Register(0, L"zero");
    EXPECT_EQ(lookup.FindIDForName(L"zero"), 0); // indistinguishable from a missing name
    try {
        lookup.GetIDForName(L"missing");
        FAIL() << "no exception";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetErrorCode(), 512);
        EXPECT_EQ(std::wstring(e.GetErrorText().c_str()), L"no id for name missing found");
        // The description is carried by the error text; the message of the exception stays empty.
        EXPECT_EQ(e.GetMessage().length(), 0u);
        EXPECT_NE(std::wstring(e.GetLocation().c_str()).find(L"CLookupService::GetIDForName"), std::wstring::npos);
    }
}

// The two directions are filled independently, and the first entry wins in each. After the three
// calls the ids hold 5 -> a and 6 -> a, and the names hold a -> 5 and b -> 5.
TEST(LookupServiceTest, RegisterNeverOverwritesAndUnregisterRemovesTheNamesId)
{
    CLookupService lookup;
    lookup.Register(5, L"a");
    lookup.Register(5, L"b");
    lookup.Register(6, L"a");
    EXPECT_EQ(lookup.GetNameForID(5), _bstr_t(L"a"));
    EXPECT_EQ(lookup.GetIDForName(L"a"), 5);
    EXPECT_EQ(lookup.GetIDForName(L"b"), 5);
    EXPECT_EQ(lookup.GetNameForID(6), _bstr_t(L"a"));
    // Removes the name b and the id it maps to, 5, although id 5 carries the name a. The name a
    // stays known and id 6 stays too.
    lookup.Unregister(L"b");
    EXPECT_FALSE(lookup.HasName(L"b"));
    EXPECT_FALSE(lookup.HasID(5));
    EXPECT_TRUE(lookup.HasName(L"a"));
    // Removing an unknown name changes nothing.
    lookup.Unregister(L"never registered");
    EXPECT_TRUE(lookup.HasID(6));
}

TEST(LookupServiceTest, NamesCompareUpToTheirFirstZeroCharacter)
{
    CLookupService lookup;
    // The explicit length of 5 carries the zero and the "cd" behind it into the string; the lookup
    // still treats the name as "ab".
    lookup.Register(1, _bstr_t(std::wstring(L"ab\0cd", 5)));
    EXPECT_TRUE(lookup.HasName(L"ab"));
    EXPECT_EQ(lookup.GetNameForID(1), _bstr_t(L"ab"));
    // The pair is D83D DE00. It must be kept as one valid character and not be taken for two lone
    // surrogates, which would turn it into replacement characters.
    lookup.Register(2, L"\U0001F600"); // outside the basic plane: one pair of UTF-16 units
    lookup.Register(3, L"\uFFFD");
    EXPECT_EQ(lookup.GetIDForName(L"\U0001F600"), 2);
    EXPECT_EQ(lookup.GetIDForName(L"\uFFFD"), 3);
}

// A character that UTF-16 cannot carry (a lone surrogate, a value beyond the last plane) counts as
// the replacement character, so names that differ only there are one name.
TEST(LookupServiceTest, CharactersUtf16CannotCarryCountAsTheReplacementCharacter)
{
    CLookupService lookup;
    // D800 is the first half of a surrogate pair with no second half after it.
    lookup.Register(4, std::wstring(L"unit_") + static_cast<wchar_t>(0xD800));
    EXPECT_EQ(lookup.FindIDForName(L"unit_\uFFFD"), 4);
    // 0x110000 is one past 10FFFF, the last code point.
    EXPECT_EQ(lookup.FindIDForName(std::wstring(L"unit_") + static_cast<wchar_t>(0x110000)), 4);
    // U+FFFE can be carried by a single UTF-16 unit, so it remains a different name.
    EXPECT_EQ(lookup.FindIDForName(L"unit_\uFFFE"), 0);
    // The name keeps its first id, 4, because the entry made with the lone surrogate already
    // counts as this name.
    lookup.Register(5, L"unit_\uFFFD");
    EXPECT_EQ(lookup.GetIDForName(L"unit_\uFFFD"), 4) << "the name is known already";
}

// Many registrations and removals in a mixed order, enough for the tables to grow and for long runs
// of slots taken by entries of other homes: each direction answers as two independent maps would (a
// name's removal also removes the id that the name maps to).
TEST(LookupServiceTest, ManyRegistrationsAndRemovalsAnswerAsTwoMapsWould)
{
    CLookupService lookup;
    // These two maps are the model for the expected answers. Their emplace leaves an existing key
    // alone, just as Register does.
    std::map<LONG, std::wstring> names;
    std::map<std::wstring, LONG> ids;
    // The fixed seed makes a failure repeatable. The unsigned arithmetic wraps at 32 bits by
    // design, and the lowest 8 bits are dropped because they repeat with short periods in such a
    // generator.
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    // Compares each direction with its map over the whole range of keys, so that missing entries
    // are checked as well as present ones. An ASSERT that fails in here leaves only the lambda,
    // not the test.
    const auto check = [&](int step) {
        // Registered ids lie between -20 and 1179, so those from 1180 on must always be missing.
        for (LONG id = -20; id < 1200; ++id) {
            const auto found = names.find(id);
            ASSERT_EQ(lookup.HasID(id), found != names.end()) << step << " id " << id;
            if (found != names.end()) {
                ASSERT_EQ(lookup.GetNameForID(id), _bstr_t(found->second.c_str())) << step << " id " << id;
            }
        }
        for (int n = 0; n < 700; ++n) {
            const std::wstring name = L"p" + std::to_wstring(n);
            const auto found = ids.find(name);
            ASSERT_EQ(lookup.HasName(name.c_str()), found != ids.end()) << step << " " << n;
            ASSERT_EQ(lookup.FindIDForName(name.c_str()), found != ids.end() ? found->second : 0) << step << " " << n;
        }
    };
    for (int step = 0; step < 3000; ++step) {
        // About three steps in four register and one removes, so the tables grow while slots are
        // also freed between the entries.
        if (next(4) != 0) {
            // Gives an id from 0 * 2 - 20 + 0 = -20 to 599 * 2 - 20 + 1 = 1179, with negative ids
            // among them.
            const LONG id = static_cast<LONG>(next(600)) * 2 - 20 + static_cast<LONG>(next(2));
            const std::wstring name = L"p" + std::to_wstring(next(700));
            lookup.Register(id, name.c_str());
            names.emplace(id, name);
            ids.emplace(name, id);
        } else {
            const std::wstring name = L"p" + std::to_wstring(next(700));
            lookup.Unregister(name.c_str());
            const auto found = ids.find(name);
            if (found != ids.end()) {
                // Erases the id the name maps to, even if that id carries another name. It must
                // come before the next line, which invalidates the iterator.
                names.erase(found->second);
                ids.erase(found);
            }
        }
        // A full check makes lookups for 1220 ids and 700 names, so it runs only now and then, and
        // after each of the last 49 steps.
        if (step % 150 == 0 || step > 2950) {
            check(step);
        }
    }
    // Makes sure that the run left enough entries for the final check to mean something.
    ASSERT_GT(names.size(), 200u);
    check(3000);
    for (int n = 0; n < 700; ++n) {
        lookup.Unregister((L"p" + std::to_wstring(n)).c_str());
    }
    // The model maps still show the state before the removals. Each name that had an id must have
    // taken that id with it; an id whose name was already unknown is passed over, since no removal
    // could reach it.
    for (const auto& [id, name] : names) {
        if (ids.count(name) != 0) {
            EXPECT_FALSE(lookup.HasID(ids[name])) << name;
        }
    }
    for (int n = 0; n < 700; ++n) {
        EXPECT_FALSE(lookup.HasName((L"p" + std::to_wstring(n)).c_str())) << n;
    }
}

// Two instances that registered the same entries share one table; afterwards each one's
// registrations and removals, also of shared entries, answer as its own two maps would and are seen
// by no other instance.
TEST(LookupServiceTest, SharedInstancesAnswerAsTheirOwnMapsAndSeeNoOtherInstancesChanges)
{
    CLookupService lookup;
    CLookupService other;
    std::map<LONG, std::wstring> names;
    std::map<std::wstring, LONG> ids;
    for (LONG id = 0; id < 300; ++id) {
        // 3 and 500 have no common factor, so the 300 ids get 300 different names: id 166 gives
        // p498 and id 167 gives p1.
        const std::wstring name = L"p" + std::to_wstring(id * 3 % 500);
        for (CLookupService* instance : {&lookup, &other})
            instance->Register(id, name.c_str());
        names.emplace(id, name);
        ids.emplace(name, id);
    }
    lookup.Share();
    other.Share();
    ASSERT_TRUE(lookup.IsShared());
    ASSERT_TRUE(other.IsShared());
    // Copied before the random steps, as these are the entries the untouched instance must still
    // have at the end.
    const std::map<LONG, std::wstring> otherNames = names;
    const std::map<std::wstring, LONG> otherIds = ids;

    std::uint32_t state = 777;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    const auto check = [](CLookupService& instance, const std::map<LONG, std::wstring>& byId,
                          const std::map<std::wstring, LONG>& byName, int step) {
        // The ids used are 0 to 299 from the shared start and -20 to 659 from the steps, so the
        // last 40 checked here are never registered.
        for (LONG id = -20; id < 700; ++id) {
            const auto found = byId.find(id);
            ASSERT_EQ(instance.HasID(id), found != byId.end()) << step << " id " << id;
            if (found != byId.end()) {
                ASSERT_EQ(instance.GetNameForID(id), _bstr_t(found->second.c_str())) << step << " id " << id;
            }
        }
        for (int n = 0; n < 500; ++n) {
            const std::wstring name = L"p" + std::to_wstring(n);
            const auto found = byName.find(name);
            ASSERT_EQ(instance.HasName(name.c_str()), found != byName.end()) << step << " " << n;
            ASSERT_EQ(instance.FindIDForName(name.c_str()), found != byName.end() ? found->second : 0)
                << step << " " << n;
        }
    };
    for (int step = 0; step < 2000; ++step) {
        // Registrations and removals are about equally likely, so many of the shared entries are
        // removed and some names come back with another id.
        if (next(2) != 0) {
            const LONG id = static_cast<LONG>(next(680)) - 20;
            const std::wstring name = L"p" + std::to_wstring(next(500));
            lookup.Register(id, name.c_str());
            names.emplace(id, name);
            ids.emplace(name, id);
        } else {
            const std::wstring name = L"p" + std::to_wstring(next(500));
            lookup.Unregister(name.c_str());
            const auto found = ids.find(name);
            if (found != ids.end()) {
                names.erase(found->second);
                ids.erase(found);
            }
        }
        if (step % 100 == 0 || step > 1990) {
            check(lookup, names, ids, step);
        }
    }
    // Only the other instance changed in between, so a difference here means that a change went
    // through to the common table.
    check(other, otherNames, otherIds, 2000);
    // Without a real change the check above would prove nothing.
    EXPECT_NE(names, otherNames) << "the run changed the entries";
}

// Only the same entries are shared: an instance with another text or another id keeps its own.
TEST(LookupServiceTest, OnlyTheSameEntriesAreShared)
{
    CLookupService first;
    first.Register(1, L"pressure");
    first.Register(2, L"unit");
    first.Share();
    ASSERT_TRUE(first.IsShared());
    // Each pair differs from the first instance in one part only: the case of a letter under the
    // same id, or the id under the same name.
    const std::pair<LONG, const wchar_t*> differences[] = {{2, L"Unit"}, {3, L"unit"}};
    for (const auto& [id, name] : differences) {
        CLookupService instance;
        instance.Register(1, L"pressure");
        instance.Register(id, name);
        instance.Share();
        EXPECT_EQ(instance.FindIDForName(name), id) << name;
        // "Unit" is unknown to the first instance, which gives 0, while "unit" still gives its own
        // id 2 and not 3.
        EXPECT_EQ(first.FindIDForName(name), std::wstring(name) == L"unit" ? 2 : 0) << name;
        EXPECT_EQ(instance.GetNameForID(id), _bstr_t(name));
    }
    CLookupService same;
    // Registered in the reverse order: what counts for sharing is the set of entries.
    same.Register(2, L"unit");
    same.Register(1, L"pressure");
    same.Share();
    EXPECT_TRUE(same.IsShared());
    // A removal from an instance that shares its table must affect that instance alone.
    same.Unregister(L"pressure");
    EXPECT_FALSE(same.HasID(1));
    EXPECT_TRUE(first.HasName(L"pressure"));
    EXPECT_EQ(first.GetNameForID(1), _bstr_t(L"pressure"));
}

// An instance whose registrations are the entries of the table shared last that holds its first one
// marks them there and
// builds no table of its own, answering only what it registered; the first registration or removal
// that differs gives it tables of its own with what it registered, as if it had built them itself.
TEST(LookupServiceTest, AnInstanceRegisteringSharedEntriesBuildsNoTableUntilItDiffers)
{
    constexpr LONG kEntries = 300;
    const auto name = [](LONG id) { return L"candidate_" + std::to_wstring(id); };
    CLookupService first;
    for (LONG id = 1; id <= kEntries; ++id)
        first.Register(id, name(id).c_str());
    first.Share();
    ASSERT_TRUE(first.IsShared());

    // Answers as its own two maps would, for the entries registered so far.
    const auto check = [&](CLookupService& instance, const std::map<LONG, std::wstring>& entries, const char* what) {
        // Goes past both ends: id 0 and ids 301 and 302 lie outside the common entries.
        for (LONG id = 0; id <= kEntries + 2; ++id) {
            const auto found = entries.find(id);
            EXPECT_EQ(instance.HasID(id), found != entries.end()) << what << " " << id;
            // Compares the stored text too, because after the "another text" case id 7 exists
            // while the name candidate_7 must be gone.
            EXPECT_EQ(instance.HasName(name(id).c_str()), found != entries.end() && found->second == name(id))
                << what << " " << id;
            if (found != entries.end()) {
                EXPECT_EQ(instance.GetNameForID(id), _bstr_t(found->second.c_str())) << what << " " << id;
                EXPECT_EQ(instance.FindIDForName(found->second.c_str()), id) << what << " " << id;
            }
        }
    };
    // The last step is applied to the instance and, where it changes something, to the expected
    // entries. The flag tells whether that step must give the instance tables of its own.
    struct Case {
        const char* what;
        bool differs;
        std::function<void(CLookupService&, std::map<LONG, std::wstring>&)> last;
    };
    const std::vector<Case> cases = {
        {"same entries", false, [](CLookupService&, std::map<LONG, std::wstring>&) {}},
        {"a registration again", false,
         [&](CLookupService& instance, std::map<LONG, std::wstring>&) { instance.Register(5, name(5).c_str()); }},
        {"another id", true,
         [&](CLookupService& instance, std::map<LONG, std::wstring>& entries) {
             instance.Register(kEntries + 1, L"candidate_other");
             entries.emplace(kEntries + 1, L"candidate_other");
         }},
        {"another text", true,
         [&](CLookupService& instance, std::map<LONG, std::wstring>& entries) {
             // The old name has to go first, since Register would leave the existing entry for id
             // 7 as it is.
             instance.Unregister(name(7).c_str());
             entries.erase(7);
             instance.Register(7, L"candidate_seven");
             entries.emplace(7, L"candidate_seven");
         }},
        {"a removal", true,
         [&](CLookupService& instance, std::map<LONG, std::wstring>& entries) {
             instance.Unregister(name(kEntries).c_str());
             entries.erase(kEntries);
         }},
    };
    for (const Case& c : cases) {
        CLookupService instance;
        std::map<LONG, std::wstring> entries;
        // In another order; halfway it answers for the first half only.
        for (LONG id = kEntries; id > kEntries / 2; --id) {
            instance.Register(id, name(id).c_str());
            entries.emplace(id, name(id));
        }
        EXPECT_EQ(instance.OwnSlots(), 0u) << c.what;
        // Ids 1 to 150 are present in the shared table but not yet registered here, so they must
        // be answered as unknown.
        check(instance, entries, c.what);
        for (LONG id = kEntries / 2; id >= 1; --id) {
            instance.Register(id, name(id).c_str());
            entries.emplace(id, name(id));
        }
        c.last(instance, entries);
        // Zero own slots means that the instance still relies on the shared table alone.
        EXPECT_EQ(instance.OwnSlots() != 0, c.differs) << c.what;
        check(instance, entries, c.what);
        // (An instance that differs is not shared here: the process keeps only a few tables.)
        if (!c.differs) {
            instance.Share();
            EXPECT_TRUE(instance.IsShared()) << c.what;
            EXPECT_EQ(instance.OwnSlots(), 0u) << c.what;
            check(instance, entries, c.what);
        }
        // The first instance sees nothing of it.
        EXPECT_EQ(first.GetNameForID(7), _bstr_t(name(7).c_str()));
        // Together with the lines around it, this covers the entries that the cases change: the
        // text of id 7, the removed id 300 and the added id 301.
        EXPECT_TRUE(first.HasName(name(kEntries).c_str()));
        EXPECT_FALSE(first.HasID(kEntries + 1));
    }
}

// Of several shared tables, the one that holds an instance's first registration is its candidate,
// also when another table was shared after it.
TEST(LookupServiceTest, TheCandidateIsTheSharedTableOfTheFirstRegistration)
{
    // Both tables use the ids 1 to 40, so only the names can tell which table an instance belongs
    // to.
    const auto fill = [](CLookupService& instance, const wchar_t* prefix) {
        for (LONG id = 1; id <= 40; ++id)
            instance.Register(id, (prefix + std::to_wstring(id)).c_str());
    };
    CLookupService model;
    fill(model, L"first_table_");
    model.Share();
    CLookupService methods;
    fill(methods, L"second_table_");
    methods.Share();
    ASSERT_TRUE(model.IsShared());
    ASSERT_TRUE(methods.IsShared());
    // The first prefix belongs to the table shared earlier, so taking simply the latest table
    // would fail the check for own slots.
    for (const wchar_t* prefix : {L"first_table_", L"second_table_"}) {
        CLookupService instance;
        fill(instance, prefix);
        EXPECT_EQ(instance.OwnSlots(), 0u) << prefix;
        EXPECT_EQ(instance.GetNameForID(40), _bstr_t((prefix + std::to_wstring(40)).c_str()));
        instance.Share();
        EXPECT_TRUE(instance.IsShared());
        EXPECT_EQ(instance.FindIDForName((prefix + std::to_wstring(7)).c_str()), 7);
    }
}

TEST(DeviceModelLoggerTest, LevelsMapToTheFrameworkLevels)
{
    // Only 0, 1 and 2 have levels of their own; any other value tried here, above or below,
    // becomes a trace.
    const std::pair<LONG, LogLevel> cases[] = {{0, LOG_LEVEL_ERROR}, {1, LOG_LEVEL_WARNING}, {2, LOG_LEVEL_INFO},
                                               {3, LOG_LEVEL_TRACE}, {7, LOG_LEVEL_TRACE},   {-1, LOG_LEVEL_TRACE}};
    for (auto [level, expected] : cases)
        EXPECT_EQ(ToFrameworkLogLevel(level), expected) << level;
}

TEST(DeviceModelLoggerTest, RecordsCarryTheDeviceModelSourceAndTheContextAsDetails)
{
    // Installed before the services exist and destroyed after them, so it catches the records of
    // both their creation and their end.
    Testing::ScopedCapturingLogger capture;
    {
        // The inner scope ends the services before the records are read; otherwise the closing
        // record would be missing.
        CCommonServices services;
        ASSERT_NE(services.GetLookup(), nullptr);
        services.GetLogger()->Log(7, L"Type violation!", L"value");
        services.GetLogger()->LogInfo(L"Hello", L"");
        services.GetLogger()->Log(DeviceModelLogError, L"Access violation!", L"Method with id 4 does not exist");
    }
    auto records = capture.Records();
    // One record for the creation, three from the calls and one for the termination.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].message, L"Device Model Logger created.");
    EXPECT_EQ(records[0].level, LOG_LEVEL_INFO);
    EXPECT_EQ(records[1].level, LOG_LEVEL_TRACE);
    EXPECT_EQ(records[1].message, L"Type violation!");
    EXPECT_EQ(records[1].details, L"value");
    EXPECT_EQ(records[2].level, LOG_LEVEL_INFO);
    EXPECT_EQ(records[3].level, LOG_LEVEL_ERROR);
    EXPECT_EQ(records[4].message, L"Device Model Logger terminated.");
    for (auto& r : records) {
        EXPECT_EQ(r.source, L">>DeviceModel<<");
        EXPECT_EQ(r.location, L"");
        EXPECT_EQ(r.category, LOG_CATEGORY_DEFAULT);
    }
}

} // namespace
