// The interface of persistent components: each one is stored as one XML text.
#pragma once

#include "platform/com/Bstr.h"

class IPersistence {
public:
    virtual ~IPersistence() = default;
    // Takes the stored text; the component is clean afterwards.
    virtual void ReadFromXML(const _bstr_t& text) = 0;
    // The text to store.
    virtual _bstr_t WriteToXML() = 0;
    // Whether the component changed since it was read or last reset.
    virtual bool IsDirty() = 0;
    virtual void ResetDirty() = 0;
};
