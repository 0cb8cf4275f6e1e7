// A persistent text: one value with a dirty flag.
#pragma once

#include "dtmframework/foundation/Persistence.h"

#include <mutex>

class CStringObject : public IPersistence {
public:
    // Stores the text; true when it differed from the value (which makes the object dirty),
    // false when it is the same (nothing changes). An absent text equals the empty one.
    bool SetValue(const _bstr_t& text);
    _bstr_t GetValue() { return WriteToXML(); }

    void ReadFromXML(const _bstr_t& text) override;
    _bstr_t WriteToXML() override;
    bool IsDirty() override;
    void ResetDirty() override;

private:
    // The value is set on the worker thread (a tag read from the device) while the frame's thread
    // and the persistence manager read it.
    std::mutex m_lock;
    _bstr_t m_value{L""};
    // A new object counts as changed.
    bool m_dirty = true;
};
