// Persistence of an object's properties by name: a property bag hands out named values, and an
// object that implements IPersistPropertyBag reads its initial properties from one (the
// initialisation data of a dialog template's hosted component is such a bag).
#pragma once

#include "platform/com/PersistStreamInit.h"
#include "platform/com/Variant.h"

#include <string>
#include <utility>
#include <vector>

struct IErrorLog;

struct IPropertyBag : IUnknown {
    PLATFORM_INTERFACE_ID("55272A00-42CB-11CE-8135-00AA004BB851")
    // The value of the property: of value->vt when it is not VT_EMPTY (converted), else as kept.
    // E_INVALIDARG when the bag has no such property.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};

struct IPersistPropertyBag : IPersist {
    PLATFORM_INTERFACE_ID("37D84F60-42CB-11CE-8135-00AA004BB851")
    virtual HRESULT InitNew() = 0;
    // Reads the properties the object knows; a value it refuses fails the load with its error.
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;
};

inline constexpr IID IID_IPropertyBag = IPropertyBag::iid_;
inline constexpr IID IID_IPersistPropertyBag = IPersistPropertyBag::iid_;

namespace platform {

// A bag of texts by name, in order (names compared without case; a later value replaces an
// earlier one of the same name). Read converts the text to the type asked for.
HRESULT CreateTextPropertyBag(const std::vector<std::pair<std::wstring, std::wstring>>& values, IPropertyBag** bag);

} // namespace platform
