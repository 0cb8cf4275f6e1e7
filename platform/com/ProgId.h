// ProgIDs of registered classes. There is no class registry yet: no class has a ProgID.
#pragma once

#include "platform/com/Guid.h"

// The ProgID of the class (a CoTaskMemAlloc'ed text for the caller); REGDB_E_CLASSNOTREG when the
// class is not registered, E_INVALIDARG for a null out pointer.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* memory);
