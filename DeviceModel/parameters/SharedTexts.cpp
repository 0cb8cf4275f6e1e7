#include "DeviceModel/parameters/SharedTexts.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

struct Store {
    std::mutex lock;
    // The key views the characters of the text it maps to, which no one changes.
    std::unordered_map<std::wstring_view, _bstr_t> texts;
};

// Made on first use; released when the process ends or the library holding it is unloaded,
// while every holder of a shared text keeps its own reference.
Store& TheStore()
{
    static Store store;
    return store;
}

} // namespace

namespace SharedTexts {

_bstr_t Share(const _bstr_t& text)
{
    if (!text)
        return text;
    const std::wstring_view key(text.c_str(), text.length());
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.texts.find(key);
    if (found != store.texts.end())
        return found->second;
    // A copy of the characters of its own, so that the caller's holder stays free to change.
    _bstr_t stored(key.empty() ? std::wstring() : std::wstring(key));
    store.texts.emplace(std::wstring_view(stored.c_str(), stored.length()), stored);
    return stored;
}

const _bstr_t& Empty()
{
    static const _bstr_t empty = Share(_bstr_t(L""));
    return empty;
}

} // namespace SharedTexts
