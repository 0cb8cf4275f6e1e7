// A keyed store of VARIANT values with a dirty flag, stored in and read from a stream.
#pragma once

#include "dtmframework/foundation/StreamWrapper.h"

#include <map>

class IRepository {
public:
    virtual ~IRepository() = default;
    virtual void SetItem(const _bstr_t& key, const VARIANT& value) = 0;
    virtual CComVariant GetItem(const _bstr_t& key) = 0;
    virtual void WriteToStream(CStreamWrapper& stream) = 0;
    virtual void ReadFromStream(CStreamWrapper& stream) = 0;
    virtual bool IsDirty() = 0;
    virtual void ClearDirty() = 0;
};

// Keys in the order of their UTF-16 code units (an absent key and the empty key are the same).
// Keys that differ only in code points that are no characters (which UTF-16 replaces) stay
// distinct, ordered by those code points.
struct RepositoryKeyLess {
    bool operator()(const _bstr_t& a, const _bstr_t& b) const;
};

class CRepository : public IRepository {
public:
    CRepository() = default;
    // Stores a copy of the value; sets the dirty flag. A failing copy raises _com_error.
    void SetItem(const _bstr_t& key, const VARIANT& value) override;
    // A copy of the value; std::runtime_error "CRepository: Item not found" for an unknown key.
    CComVariant GetItem(const _bstr_t& key) override;
    // The item count (DWORD), then each item in key order: key as stream string, value in the
    // VARIANT stream form.
    void WriteToStream(CStreamWrapper& stream) override;
    // Reads the items written by WriteToStream into the map (items of other keys stay) and clears
    // the dirty flag. On a stream error the items read so far are kept and the flag stays set.
    void ReadFromStream(CStreamWrapper& stream) override;
    bool IsDirty() override { return dirty_; }
    void ClearDirty() override { dirty_ = false; }

    std::size_t GetCount() const { return items_.size(); }

private:
    std::map<_bstr_t, CComVariant, RepositoryKeyLess> items_;
    bool dirty_ = true;
};
