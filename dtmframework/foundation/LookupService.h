// A two-way dictionary between numeric ids and names for the device model.
#pragma once

#include "platform/com/Bstr.h"

#include <cstddef>
#include <string>
#include <unordered_map>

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
    // Names are equal when they are equal character by character up to the first zero, every
    // character that UTF-16 cannot carry counting as the replacement character. A name carries
    // the hash of its characters read that way, worked out once.
    struct Name {
        explicit Name(const _bstr_t& name);
        _bstr_t text;
        std::size_t hash;
    };
    struct NameHash {
        std::size_t operator()(const Name& name) const noexcept { return name.hash; }
    };
    struct NameEqual {
        bool operator()(const Name& a, const Name& b) const noexcept;
    };
    // The maps keep the caller's text (a shared copy), not a copy of the characters of their own.
    std::unordered_map<LONG, _bstr_t> m_namesById;
    std::unordered_map<Name, LONG, NameHash, NameEqual> m_idsByName;
};
