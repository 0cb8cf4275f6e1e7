#include "platform/com/ProgId.h"

#include <cstdlib>

HRESULT ProgIDFromCLSID(REFCLSID, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    return REGDB_E_CLASSNOTREG;
}

void* CoTaskMemAlloc(SIZE_T size)
{
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}
