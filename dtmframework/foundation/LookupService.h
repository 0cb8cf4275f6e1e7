// A two-way dictionary between numeric ids and names for the device model.
#pragma once

#include "platform/com/Bstr.h"

#include <cstddef>
#include <cstdint>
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
class CLookupService : public INameLookup {
public:
    _bstr_t GetNameForID(LONG id) override;
    LONG GetIDForName(const _bstr_t& name) override;
    void Register(LONG id, const _bstr_t& name) override;
    void Unregister(const _bstr_t& name) override;
    bool HasName(const _bstr_t& name) override;
    bool HasID(LONG id) override;
    LONG FindIDForName(const _bstr_t& name) override;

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
    // The slot of the entry, or null.
    const IdSlot* FindId(LONG id) const;
    const NameSlot* FindName(const _bstr_t& name) const;
    void InsertId(LONG id, const _bstr_t& name);
    void InsertName(const _bstr_t& name, std::uint32_t tag, LONG id);
    void EraseId(LONG id);
    void EraseName(const NameSlot* slot);

    std::vector<IdSlot> m_ids;
    std::size_t m_idCount = 0;
    std::vector<NameSlot> m_names;
    std::size_t m_nameCount = 0;
};
