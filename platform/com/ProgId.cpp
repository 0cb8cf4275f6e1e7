/*
 * Finds the ProgID of a class in the registry and returns it as a text the caller owns.
 * ProgIDFromCLSID opens the class's key, DefaultText reads its default value, and the copy comes
 * from CoTaskMemAlloc, so it must be freed with CoTaskMemFree.
 */
#include "platform/com/ProgId.h"

#include "platform/win32/Registry.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The default text value of the key, empty when there is none.
std::wstring DefaultText(HKEY key)
{
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return std::wstring();
    // One zeroed element more than the value needs is held back from the second read, so the text
    // is terminated even when the stored value is not: 10 bytes give 6 elements and a size of 10.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::wstring();
    return std::wstring(text.data()); // up to the terminator
}

} // namespace

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    if (IsEqualCLSID(clsid, GUID_NULL))
        return REGDB_E_CLASSNOTREG;
    const std::wstring path = L"CLSID\\" + platform::GuidToString(clsid) + L"\\ProgID";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    const std::wstring text = DefaultText(key);
    RegCloseKey(key);
    // A missing value, one of another type and an empty text all end here.
    if (text.empty())
        return REGDB_E_CLASSNOTREG;
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!out)
        return E_OUTOFMEMORY;
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    *progId = out;
    return S_OK;
}

void* CoTaskMemAlloc(SIZE_T size)
{
    // malloc(0) may return null, which would look like a lack of memory.
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}
