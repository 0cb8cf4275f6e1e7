// OLE persistence of an object in a stream.
#pragma once

#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"

struct IPersist : IUnknown {
    PLATFORM_INTERFACE_ID("0000010C-0000-0000-C000-000000000046")
    virtual HRESULT GetClassID(CLSID* classId) = 0;
};

struct IPersistStreamInit : IPersist {
    PLATFORM_INTERFACE_ID("7FD52380-4E07-101B-AE2D-08002B2EC713")
    // S_OK when there are unsaved changes, S_FALSE otherwise.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    virtual HRESULT InitNew() = 0;
};

inline constexpr IID IID_IPersist = IPersist::iid_;
inline constexpr IID IID_IPersistStreamInit = IPersistStreamInit::iid_;
