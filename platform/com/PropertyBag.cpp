// A property bag of named texts.
#include "platform/com/PropertyBag.h"

#include "platform/com/ComObject.h"

#include <cwctype>

namespace {

// Ignores case; both names must end together, so "Size" does not match "SizeX".
bool SameName(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return i == a.size() && !b[i];
}

// Keeps the pairs in a vector and searches it from the front. Every store goes through Put, which
// replaces a matching entry, so no two names differ only in case.
class CTextPropertyBag : public platform::ComObject<IPropertyBag> {
public:
    explicit CTextPropertyBag(const std::vector<std::pair<std::wstring, std::wstring>>& values)
    {
        // When a name occurs twice in values, the later text wins.
        for (const auto& [name, text] : values) {
            CComVariant value(text.c_str());
            Put(name, value);
        }
    }

    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override
    {
        if (!name || !value)
            return E_POINTER;
        for (const auto& [key, kept] : m_values) {
            if (!SameName(key, name))
                continue;
            // The type that value has on entry is the caller's request: VT_EMPTY takes the entry
            // as it is stored, any other type asks for a conversion.
            if (value->vt == VT_EMPTY)
                return VariantCopy(value, &kept);
            const VARTYPE wanted = value->vt;
            // Converting into a local leaves the caller's value unchanged on failure.
            VARIANT converted;
            VariantInit(&converted);
            const HRESULT hr = VariantChangeType(&converted, &kept, 0, wanted);
            if (FAILED(hr))
                return hr;
            // The old content is released first; the plain assignment then passes ownership of
            // converted to the caller, so converted must not be cleared here.
            VariantClear(value);
            *value = converted;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT Write(LPCOLESTR name, VARIANT* value) override
    {
        if (!name || !value)
            return E_POINTER;
        // Copied before the bag is touched, so a failed copy changes no entry.
        CComVariant copy;
        const HRESULT hr = copy.Copy(value);
        if (FAILED(hr))
            return hr;
        Put(name, copy);
        return S_OK;
    }

private:
    void Put(const std::wstring& name, const CComVariant& value)
    {
        for (auto& [key, kept] : m_values)
            if (SameName(key, name.c_str())) {
                // Only the value changes; the key keeps the spelling it was first stored with.
                kept = value;
                return;
            }
        m_values.emplace_back(name, value);
    }

    std::vector<std::pair<std::wstring, CComVariant>> m_values;
};

} // namespace

namespace platform {

HRESULT CreateTextPropertyBag(const std::vector<std::pair<std::wstring, std::wstring>>& values, IPropertyBag** bag)
{
    return CreateComObject<CTextPropertyBag>(bag, values);
}

} // namespace platform
