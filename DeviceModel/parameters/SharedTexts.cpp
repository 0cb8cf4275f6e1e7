#include "DeviceModel/parameters/SharedTexts.h"

#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// An open-addressed table with linear probing: a lookup reads one slot (the hash and the holder
// side by side) and the characters of the text it finds, instead of following list nodes.
class Store {
public:
    _bstr_t Share(std::wstring_view text)
    {
        const std::size_t hash = std::hash<std::wstring_view>{}(text);
        std::lock_guard<std::mutex> guard(m_lock);
        std::size_t index = hash & (m_slots.size() - 1);
        for (;; index = (index + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[index];
            if (!slot.occupied)
                break;
            if (slot.hash == hash && slot.text.length() == text.size() &&
                std::wmemcmp(slot.text.c_str(), text.data(), text.size()) == 0)
                return slot.text;
        }
        // A copy of the characters of its own, so that the caller's holder stays free to change.
        const _bstr_t stored{std::wstring(text)};
        m_slots[index] = Slot{hash, stored, true};
        if (++m_used * 2 > m_slots.size())
            Grow();
        return stored;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        _bstr_t text;
        bool occupied = false;
    };

    // Doubles the table, keeping it at most half full.
    void Grow()
    {
        std::vector<Slot> larger(m_slots.size() * 2);
        for (Slot& slot : m_slots) {
            if (!slot.occupied)
                continue;
            std::size_t index = slot.hash & (larger.size() - 1);
            while (larger[index].occupied)
                index = (index + 1) & (larger.size() - 1);
            larger[index] = std::move(slot);
        }
        m_slots.swap(larger);
    }

    std::mutex m_lock;
    std::vector<Slot> m_slots = std::vector<Slot>(4096); // a power of two
    std::size_t m_used = 0;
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
    return TheStore().Share(std::wstring_view(text.c_str(), text.length()));
}

_bstr_t Share(const wchar_t* text)
{
    if (text == nullptr)
        return _bstr_t();
    return TheStore().Share(std::wstring_view(text));
}

const _bstr_t& Empty()
{
    static const _bstr_t empty = Share(_bstr_t(L""));
    return empty;
}

} // namespace SharedTexts
