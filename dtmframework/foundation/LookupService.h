// A two-way dictionary between numeric ids and names for the device model.
#pragma once

#include "platform/com/Bstr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class INameLookup {
public:
    virtual ~INameLookup() = default;
    // The registered name; "No name for <id>" for an unknown id.
    virtual _bstr_t GetNameForID(LONG id) = 0;
    // The registered id; an unknown name throws CBaseException 512 ("no id for name <name> found").
    virtual LONG GetIDForName(const _bstr_t& name) = 0;
    // Adds each direction that is not known yet; existing entries stay unchanged.
    virtual void Register(LONG id, const _bstr_t& name) = 0;
    // Removes a known name and the id it maps to.
    virtual void Unregister(const _bstr_t& name) = 0;
    virtual bool HasName(const _bstr_t& name) = 0;
    virtual bool HasID(LONG id) = 0;
    // The registered id, or 0 for an unknown name.
    virtual LONG FindIDForName(const _bstr_t& name) = 0;
};

// Names are compared ordinally by UTF-16 code unit, up to the first zero character. Takes no
// lock: registration and lookup must not run at the same time on two threads.
//
// Share() lets instances whose entries are the same use one immutable table per process: the
// instance then keeps only its own additions and its removals from the shared entries. While the
// registrations of a new instance are entries of the table shared last that holds its first one,
// it only marks them there,
// and builds tables of its own from the marked entries at its first registration or removal that
// differs.
class CLookupService : public INameLookup {
public:
    _bstr_t GetNameForID(LONG id) override;
    LONG GetIDForName(const _bstr_t& name) override;
    void Register(LONG id, const _bstr_t& name) override;
    void Unregister(const _bstr_t& name) override;
    bool HasName(const _bstr_t& name) override;
    bool HasID(LONG id) override;
    LONG FindIDForName(const _bstr_t& name) override;

    // Hands the entries over to the process's shared table that holds exactly the same entries
    // (the same ids, the same texts), making one when there is none yet and room for one more.
    // Later registrations and removals stay this instance's own. Does nothing once shared.
    void Share();
    // Whether the entries are held in a shared table.
    bool IsShared() const { return m_base != nullptr; }
    // The slots of the instance's own tables (its additions, or all its entries while unshared).
    std::size_t OwnSlots() const { return m_own.ids.size() + m_own.names.size(); }

private:
    // Each direction is one table of slots in a block of a power-of-two size (open addressing,
    // linear probing, at most seven eighths full) instead of a node per entry. A slot keeps the
    // caller's text (a shared copy), not a copy of the characters of its own.
    struct IdSlot {
        _bstr_t name;
        LONG id = 0;
        bool used = false;
    };
    // Names are equal when they are equal character by character up to the first zero, every
    // character that UTF-16 cannot carry counting as the replacement character. A slot carries
    // the hash of its name's characters read that way, worked out once, with its lowest bit set
    // so that a used slot never has the tag 0 of a free one.
    struct NameSlot {
        _bstr_t text;
        LONG id = 0;
        std::uint32_t tag = 0;
    };
    static std::uint32_t NameTag(const _bstr_t& name);
    static std::size_t Home(LONG id);
    static std::size_t Home(std::uint32_t tag) { return tag >> 1; }
    static bool SameName(const NameSlot& slot, const _bstr_t& name, std::uint32_t tag);

    struct Tables {
        // The slot of the entry, or null.
        const IdSlot* FindId(LONG id) const;
        const NameSlot* FindName(const _bstr_t& name, std::uint32_t tag) const;
        void InsertId(LONG id, const _bstr_t& name);
        void InsertName(const _bstr_t& name, std::uint32_t tag, LONG id);
        void EraseId(LONG id);
        void EraseName(const NameSlot* slot);
        bool Empty() const { return idCount == 0 && nameCount == 0; }
        // The same entries with the same texts, character for character.
        bool SameEntries(const Tables& other) const;

        std::vector<IdSlot> ids;
        std::size_t idCount = 0;
        std::vector<NameSlot> names;
        std::size_t nameCount = 0;
    };
    // The entry as this instance sees it: its own, else a shared one it has not removed.
    const IdSlot* FindId(LONG id) const;
    const NameSlot* FindName(const _bstr_t& name, std::uint32_t tag) const;
    const NameSlot* FindName(const _bstr_t& name) const { return FindName(name, NameTag(name)); }

    // The process's shared tables.
    struct Registry;
    static Registry& SharedTables();
    // Takes the table shared last that holds the first registration as the candidate of a new
    // instance.
    void StartCandidate(LONG id, const _bstr_t& name, std::uint32_t tag);
    // Marks the registration in the candidate; false when the candidate lacks it.
    bool MatchCandidate(LONG id, const _bstr_t& name, std::uint32_t tag);
    // Moves the marked entries into the own tables and drops the candidate.
    void LeaveCandidate();

    std::shared_ptr<const Tables> m_base;
    // The candidate and its slots that this instance registered.
    struct Candidate {
        std::shared_ptr<const Tables> tables;
        std::vector<bool> ids;
        std::vector<bool> names;
        std::size_t idCount = 0;
        std::size_t nameCount = 0;
    };
    std::unique_ptr<Candidate> m_candidate;
    bool m_candidateTried = false;
    Tables m_own;
    // The shared entries this instance has removed (the texts and ids of these slots are unused
    // in the id direction).
    Tables m_removed;
};
