/*
 * Maps ids to names and names to ids with two open-addressing hash tables, and lets instances with
 * equal contents use one immutable table. An instance starts by marking its registrations in a
 * shared candidate table; the first registration or removal that does not fit turns the marks into
 * tables of its own. Share then swaps those for a shared base, after which m_own holds additions
 * and m_removed hides base entries. Lookups therefore ask the candidate alone if there is one,
 * otherwise m_own, then m_removed, then the base. Only the registry of shared tables is guarded by
 * a mutex.
 */
#include "dtmframework/foundation/LookupService.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/Text.h"

#include <cstdint>
#include <cwchar>
#include <mutex>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A character as the UTF-16 form of the name compares it.
char32_t Comparable(wchar_t c)
{
    const char32_t value = static_cast<char32_t>(c);
    // Surrogate code units all become the replacement character, so names that differ only in
    // them, such as 0xD83D against 0xD83E, compare equal. The result is never 0 for a non-zero
    // character, which leaves 0 free to mark the end.
    return (value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF)) ? value : kReplacement;
}

// The name up to its first zero character.
_bstr_t UpToZero(const _bstr_t& name)
{
    const wchar_t* text = name.c_str();
    const std::size_t length = std::wcslen(text);
    // The caller's string is kept when it has no embedded zero; otherwise a shortened one is
    // built, so "ab", zero, "c" becomes "ab". A null string becomes an allocated empty one.
    return (name.GetBSTR() && length == name.length()) ? name : _bstr_t(std::wstring(text, length));
}

} // namespace

std::uint32_t CLookupService::NameTag(const _bstr_t& name)
{
    // FNV-1a over the characters as compared.
    std::uint64_t value = 14695981039346656037ull;
    for (const wchar_t* c = name.c_str(); *c; ++c) {
        value = (value ^ Comparable(*c)) * 1099511628211ull;
    }
    // Folds the upper half into the lower one. The forced lowest bit keeps the tag of a used slot
    // from being 0; Home(tag) shifts that constant bit out again.
    return static_cast<std::uint32_t>(value ^ (value >> 32)) | 1u;
}

std::size_t CLookupService::Home(LONG id)
{
    // The cast to 32 bits first keeps a negative id from being sign-extended. The shift keeps the
    // well-mixed upper 31 bits, which the caller masks to the table size: with 16 slots, id 1
    // starts at slot 12 and id 2 at slot 9.
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >> 33);
}

bool CLookupService::SameName(const NameSlot& slot, const _bstr_t& name, std::uint32_t tag)
{
    // Different tags prove different names; equal tags can still be a collision, so the characters
    // decide.
    if (slot.tag != tag)
        return false;
    const wchar_t* x = slot.text.c_str();
    const wchar_t* y = name.c_str();
    for (;; ++x, ++y) {
        const char32_t cx = *x ? Comparable(*x) : 0;
        const char32_t cy = *y ? Comparable(*y) : 0;
        if (cx != cy)
            return false;
        if (cx == 0)
            return true;
    }
}

namespace {

// Room for one more entry in a table of that count: the slots of its new size (16 at first,
// doubled whenever it would be more than seven eighths full), empty when it has room.
template <typename Slot> std::vector<Slot> GrownTable(const std::vector<Slot>& table, std::size_t count)
{
    // With 16 slots the 14th entry still fits (14 * 8 = 112 = 16 * 7) and the 15th doubles the
    // table. At least one slot thus stays free, which is what ends the probe loops.
    if ((count + 1) * 8 <= table.size() * 7)
        return {};
    return std::vector<Slot>(table.empty() ? 16 : table.size() * 2);
}

// Closes the gap at a freed slot: each later slot of the run moves into it unless its home lies
// cyclically after the gap and at or before the slot itself.
template <typename Slot, typename IsUsed, typename HomeOf>
void CloseGap(std::vector<Slot>& table, std::size_t gap, IsUsed isUsed, HomeOf homeOf)
{
    // A lookup stops at the first free slot, so simply clearing one would hide entries that had
    // been pushed past it.
    const std::size_t mask = table.size() - 1;
    for (std::size_t next = (gap + 1) & mask; isUsed(table[next]); next = (next + 1) & mask) {
        const std::size_t home = homeOf(table[next]) & mask;
        // The second form handles a run that wraps round the end. With the gap at 15 and next at
        // 0, an entry whose home is 0 stays, while one whose home is 15 moves back into the gap.
        const bool stays = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
        if (!stays) {
            table[gap] = std::move(table[next]);
            gap = next;
        }
    }
    table[gap] = Slot{};
}

} // namespace

const CLookupService::IdSlot* CLookupService::Tables::FindId(LONG id) const
{
    if (ids.empty())
        return nullptr;
    const std::size_t mask = ids.size() - 1;
    // The mask stands for a modulo because the table size is a power of two; probing wraps from
    // the last slot to slot 0.
    for (std::size_t i = Home(id) & mask; ids[i].used; i = (i + 1) & mask) {
        if (ids[i].id == id)
            return &ids[i];
    }
    return nullptr;
}

const CLookupService::NameSlot* CLookupService::Tables::FindName(const _bstr_t& name, std::uint32_t tag) const
{
    if (names.empty())
        return nullptr;
    const std::size_t mask = names.size() - 1;
    for (std::size_t i = Home(tag) & mask; names[i].tag != 0; i = (i + 1) & mask) {
        if (SameName(names[i], name, tag))
            return &names[i];
    }
    return nullptr;
}

void CLookupService::Tables::InsertId(LONG id, const _bstr_t& name)
{
    // There is no check for a duplicate here: callers insert only an id that this table does not
    // hold yet.
    std::vector<IdSlot> grown = GrownTable(ids, idCount);
    if (!grown.empty()) {
        std::swap(ids, grown);
        // The recursive inserts count every entry again. They cannot grow the table a second time,
        // because it has just been doubled.
        idCount = 0;
        for (IdSlot& slot : grown) {
            if (slot.used)
                InsertId(slot.id, slot.name);
        }
    }
    const std::size_t mask = ids.size() - 1;
    std::size_t i = Home(id) & mask;
    while (ids[i].used)
        i = (i + 1) & mask;
    ids[i] = IdSlot{name, id, true};
    ++idCount;
}

void CLookupService::Tables::InsertName(const _bstr_t& name, std::uint32_t tag, LONG id)
{
    std::vector<NameSlot> grown = GrownTable(names, nameCount);
    if (!grown.empty()) {
        std::swap(names, grown);
        nameCount = 0;
        for (NameSlot& slot : grown) {
            if (slot.tag != 0)
                InsertName(slot.text, slot.tag, slot.id);
        }
    }
    const std::size_t mask = names.size() - 1;
    std::size_t i = Home(tag) & mask;
    while (names[i].tag != 0)
        i = (i + 1) & mask;
    // The stored tag lets later growth and gap closing find the home slot without hashing the text
    // again.
    names[i] = NameSlot{name, id, tag};
    ++nameCount;
}

void CLookupService::Tables::EraseId(LONG id)
{
    const IdSlot* slot = FindId(id);
    if (slot == nullptr)
        return;
    CloseGap(
        ids, static_cast<std::size_t>(slot - ids.data()), [](const IdSlot& s) { return s.used; },
        [](const IdSlot& s) { return Home(s.id); });
    --idCount;
}

// The slot must belong to this table, as its index comes from the pointer. Closing the gap may
// move other entries, so slot pointers taken earlier no longer identify their entries.
void CLookupService::Tables::EraseName(const NameSlot* slot)
{
    CloseGap(
        names, static_cast<std::size_t>(slot - names.data()), [](const NameSlot& s) { return s.tag != 0; },
        [](const NameSlot& s) { return Home(s.tag); });
    --nameCount;
}

namespace {

bool SameText(const _bstr_t& x, const _bstr_t& y)
{
    // Compares exactly, unlike SameName: a shared table must give back the very text that was
    // registered, not merely one that counts as equal.
    return x.length() == y.length() && std::wmemcmp(x.c_str(), y.c_str(), x.length()) == 0;
}

} // namespace

bool CLookupService::Tables::SameEntries(const Tables& other) const
{
    if (idCount != other.idCount || nameCount != other.nameCount)
        return false;
    // Slot positions depend on the order of insertion, so entries are looked up rather than
    // compared by position. With equal counts, finding each entry in the other table is enough.
    for (const IdSlot& slot : ids) {
        if (!slot.used)
            continue;
        const IdSlot* found = other.FindId(slot.id);
        if (found == nullptr || !SameText(found->name, slot.name))
            return false;
    }
    for (const NameSlot& slot : names) {
        if (slot.tag == 0)
            continue;
        const NameSlot* found = other.FindName(slot.text, slot.tag);
        if (found == nullptr || found->id != slot.id || !SameText(found->text, slot.text))
            return false;
    }
    return true;
}

const CLookupService::IdSlot* CLookupService::FindId(LONG id) const
{
    if (m_candidate) {
        const Tables& tables = *m_candidate->tables;
        const IdSlot* slot = tables.FindId(id);
        // The candidate may hold entries that this instance has not registered; only marked ones
        // are visible. The slot index is a stable key for the marks because shared tables are
        // never changed.
        return slot && m_candidate->ids[static_cast<std::size_t>(slot - tables.ids.data())] ? slot : nullptr;
    }
    // The own table comes before m_removed, so that an entry removed from the base and registered
    // again is found although its removal record remains.
    if (const IdSlot* own = m_own.FindId(id))
        return own;
    if (m_base == nullptr || m_removed.FindId(id) != nullptr)
        return nullptr;
    return m_base->FindId(id);
}

const CLookupService::NameSlot* CLookupService::FindName(const _bstr_t& name, std::uint32_t tag) const
{
    if (m_candidate) {
        const Tables& tables = *m_candidate->tables;
        const NameSlot* slot = tables.FindName(name, tag);
        return slot && m_candidate->names[static_cast<std::size_t>(slot - tables.names.data())] ? slot : nullptr;
    }
    if (const NameSlot* own = m_own.FindName(name, tag))
        return own;
    if (m_base == nullptr || m_removed.FindName(name, tag) != nullptr)
        return nullptr;
    return m_base->FindName(name, tag);
}

// The shared tables live as long as the library; a process holds only a few device types, and
// instances whose entries match none of the first few keep their own.
struct CLookupService::Registry {
    // Once this many tables are shared, an instance that matches none of them stays on its own
    // tables.
    static constexpr std::size_t kMostShared = 8;
    std::mutex mutex;
    std::vector<std::shared_ptr<const Tables>> tables;
};

CLookupService::Registry& CLookupService::SharedTables()
{
    static Registry registry;
    return registry;
}

void CLookupService::StartCandidate(LONG id, const _bstr_t& name, std::uint32_t tag)
{
    // Set even when no table fits, so that only the first registration searches the registry.
    m_candidateTried = true;
    if (m_base != nullptr || !m_own.Empty() || !m_removed.Empty())
        return;
    // The table shared last that holds the first registration.
    std::shared_ptr<const Tables> tables;
    Registry& registry = SharedTables();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (auto shared = registry.tables.rbegin(); shared != registry.tables.rend() && !tables; ++shared) {
            const IdSlot* idSlot = (*shared)->FindId(id);
            const NameSlot* nameSlot = (*shared)->FindName(name, tag);
            if (idSlot && SameText(idSlot->name, name) && nameSlot && nameSlot->id == id &&
                SameText(nameSlot->text, name))
                tables = *shared;
        }
        if (!tables)
            return;
    }
    // The lock is no longer needed: the shared pointer keeps the table alive and its contents are
    // constant.
    m_candidate = std::make_unique<Candidate>();
    m_candidate->ids.assign(tables->ids.size(), false);
    m_candidate->names.assign(tables->names.size(), false);
    m_candidate->tables = std::move(tables);
}

bool CLookupService::MatchCandidate(LONG id, const _bstr_t& name, std::uint32_t tag)
{
    // Each direction either is known already, and stays as it is, or is the candidate's entry.
    Candidate& candidate = *m_candidate;
    const Tables& tables = *candidate.tables;
    const IdSlot* idSlot = tables.FindId(id);
    // The 0 for a missing slot is never used as an index, since the function returns false before
    // marking anything in that case.
    const std::size_t idIndex = idSlot ? static_cast<std::size_t>(idSlot - tables.ids.data()) : 0;
    const bool idKnown = idSlot && candidate.ids[idIndex];
    if (!idKnown && (idSlot == nullptr || !SameText(idSlot->name, name)))
        return false;
    const NameSlot* nameSlot = tables.FindName(name, tag);
    const std::size_t nameIndex = nameSlot ? static_cast<std::size_t>(nameSlot - tables.names.data()) : 0;
    const bool nameKnown = nameSlot && candidate.names[nameIndex];
    if (!nameKnown && (nameSlot == nullptr || nameSlot->id != id || !SameText(nameSlot->text, name)))
        return false;
    // Marks are set only after both directions have passed, so a refusal leaves the candidate
    // exactly as the earlier registrations made it. If it holds 1 as "A" and 2 as "B", registering
    // 1 with "B" after 1 with "A" is refused, because there "B" belongs to 2.
    if (!idKnown) {
        candidate.ids[idIndex] = true;
        ++candidate.idCount;
    }
    if (!nameKnown) {
        candidate.names[nameIndex] = true;
        ++candidate.nameCount;
    }
    return true;
}

void CLookupService::LeaveCandidate()
{
    // Taking the candidate out first makes later lookups use the own tables, while this local
    // pointer keeps the source table alive during the copy. m_own is empty until now, so no insert
    // can meet a duplicate.
    const std::unique_ptr<Candidate> candidate = std::move(m_candidate);
    const Tables& tables = *candidate->tables;
    for (std::size_t i = 0; i < tables.ids.size(); ++i) {
        if (candidate->ids[i])
            m_own.InsertId(tables.ids[i].id, tables.ids[i].name);
    }
    for (std::size_t i = 0; i < tables.names.size(); ++i) {
        if (candidate->names[i])
            m_own.InsertName(tables.names[i].text, tables.names[i].tag, tables.names[i].id);
    }
}

void CLookupService::Share()
{
    if (m_candidate) {
        // Equal counts mean that every entry is marked, so the table can be adopted without
        // comparing texts or taking the registry lock.
        if (m_candidate->idCount == m_candidate->tables->idCount &&
            m_candidate->nameCount == m_candidate->tables->nameCount) {
            m_base = std::move(m_candidate->tables);
            m_candidate.reset();
            return;
        }
        LeaveCandidate();
    }
    // Without a base, removals erase from m_own directly, so m_removed is empty whenever the code
    // below sets a base.
    if (m_base != nullptr || m_own.Empty())
        return;
    Registry& shared = SharedTables();
    std::lock_guard<std::mutex> lock(shared.mutex);
    for (const std::shared_ptr<const Tables>& tables : shared.tables) {
        if (tables->SameEntries(m_own)) {
            m_base = tables;
            m_own = Tables{};
            return;
        }
    }
    if (shared.tables.size() < Registry::kMostShared) {
        m_base = std::make_shared<const Tables>(std::move(m_own));
        // Moving empties the vectors but leaves the two counts at their old values; the fresh
        // object sets them back to 0.
        m_own = Tables{};
        shared.tables.push_back(m_base);
    }
}

_bstr_t CLookupService::GetNameForID(LONG id)
{
    if (const IdSlot* slot = FindId(id))
        return slot->name;
    return _bstr_t(L"No name for ") + _bstr_t(std::to_wstring(id));
}

LONG CLookupService::GetIDForName(const _bstr_t& name)
{
    if (const NameSlot* slot = FindName(name))
        return slot->id;
    throw CBaseException(FRAMEWORK_LOCATION(L"CLookupService::GetIDForName"),
                         CStringUtilities::Format(L"no id for name %s found", L"%s", name), L"");
}

void CLookupService::Register(LONG id, const _bstr_t& name)
{
    const _bstr_t kept = UpToZero(name);
    // The tag is worked out once and serves the candidate, the lookup and the insert alike.
    const std::uint32_t tag = NameTag(kept);
    if (!m_candidateTried)
        StartCandidate(id, kept, tag);
    if (m_candidate) {
        if (MatchCandidate(id, kept, tag))
            return;
        LeaveCandidate();
    }
    // The directions are filled independently: registering 1 as "A" and then 1 as "B" leaves "A"
    // as the name of 1, while both names give 1.
    if (FindId(id) == nullptr)
        m_own.InsertId(id, kept);
    if (FindName(kept, tag) == nullptr)
        m_own.InsertName(kept, tag, id);
}

void CLookupService::Unregister(const _bstr_t& name)
{
    // Must come before the lookup, since the slot found below has to lie in m_own or in the base
    // for the removal to work.
    if (m_candidate)
        LeaveCandidate();
    const std::uint32_t tag = NameTag(name);
    const NameSlot* slot = FindName(name, tag);
    if (slot == nullptr)
        return;
    const LONG id = slot->id;
    // An own id is erased; one that shows through from the base is recorded as removed. An id that
    // is already hidden needs neither, which avoids a second removal record.
    if (m_own.FindId(id) != nullptr)
        m_own.EraseId(id);
    else if (FindId(id) != nullptr)
        m_removed.InsertId(id, _bstr_t());
    // Comparing pointers tells whether the slot found is the instance's own. A base slot is shared
    // with other instances and must not change, so a removal record hides it here only.
    if (m_own.FindName(name, tag) == slot)
        m_own.EraseName(slot);
    else
        m_removed.InsertName(slot->text, slot->tag, 0);
}

bool CLookupService::HasName(const _bstr_t& name)
{
    return FindName(name) != nullptr;
}

bool CLookupService::HasID(LONG id)
{
    return FindId(id) != nullptr;
}

LONG CLookupService::FindIDForName(const _bstr_t& name)
{
    const NameSlot* slot = FindName(name);
    // A name registered with id 0 gives the same result as an unknown one; HasName tells them
    // apart.
    return slot == nullptr ? 0 : slot->id;
}
