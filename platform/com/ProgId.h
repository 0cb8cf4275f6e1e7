// ProgIDs of registered classes: the default value of HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID.
#pragma once

#include "platform/com/Guid.h"

// The ProgID of the class (a CoTaskMemAlloc'ed text for the caller); REGDB_E_CLASSNOTREG when the
// class has no ProgID (the null class id never has one), E_INVALIDARG for a null out pointer.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* memory);
