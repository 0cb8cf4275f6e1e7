// Internal to the platform library: a bounded cache of what the font system computed for a text in
// a face (its width, its shaped lines). It holds at most a number of entries and of characters in
// all its texts; the least recently used entries go first, so that a long session with ever new
// texts keeps a fixed size. Not synchronised: the font system's callers hold the gdi lock.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace platform::ui::fonts {

// A text in a face: the face's id (never given to another face), the index of the character drawn
// underlined (-1 for none) and the text.
struct TextKey {
    int face = 0;
    int underline = -1;
    std::wstring text;
    bool operator==(const TextKey&) const = default;
};

// A text in a face to look up, without a copy of the text.
struct TextView {
    int face = 0;
    int underline = -1;
    std::wstring_view text;
};

template <class Value> class TextCache {
public:
    TextCache(std::size_t entries, std::size_t characters) : m_maxEntries(entries), m_maxCharacters(characters) {}
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The value held for the key, which becomes the most recently used; null when none is held.
    Value* Find(const TextKey& key) { return Find(TextView{key.face, key.underline, key.text}); }
    Value* Find(const TextView& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, found->second);
        return &found->second->value;
    }

    // Holds the value for the key (in place of one held before) as the most recently used, and lets
    // the least recently used go until both bounds hold again. A text longer than all the
    // characters the cache may hold is not kept: null, and the value is left as it was.
    Value* Insert(TextKey key, Value&& value)
    {
        if (key.text.size() > m_maxCharacters || m_maxEntries == 0)
            return nullptr;
        Erase(key);
        m_characters += key.text.size();
        m_order.push_front(Entry{std::move(key), std::move(value)});
        m_index.emplace(&m_order.front().key, m_order.begin());
        while (m_order.size() > m_maxEntries || m_characters > m_maxCharacters)
            Erase(m_order.back().key);
        return &m_order.front().value;
    }

    std::size_t Size() const { return m_order.size(); }
    std::size_t Characters() const { return m_characters; }

private:
    struct Entry {
        TextKey key;
        Value value;
    };
    // Over the keys in the entries and over the texts looked up alike.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const TextView& key) const noexcept
        {
            const std::size_t text = std::hash<std::wstring_view>{}(key.text);
            return text ^ (static_cast<std::size_t>(key.face) * 0x9E3779B97F4A7C15ull) ^
                   (static_cast<std::size_t>(key.underline + 1) << 20);
        }
        std::size_t operator()(const TextKey* key) const noexcept
        {
            return (*this)(TextView{key->face, key->underline, key->text});
        }
    };
    struct Equal {
        using is_transparent = void;
        static bool Same(const TextView& a, const TextKey& b) noexcept
        {
            return a.face == b.face && a.underline == b.underline && a.text == b.text;
        }
        bool operator()(const TextKey* a, const TextKey* b) const noexcept { return *a == *b; }
        bool operator()(const TextView& a, const TextKey* b) const noexcept { return Same(a, *b); }
        bool operator()(const TextKey* a, const TextView& b) const noexcept { return Same(b, *a); }
    };

    void Erase(const TextKey& key)
    {
        const auto found = m_index.find(&key);
        if (found == m_index.end())
            return;
        const auto entry = found->second;
        m_characters -= entry->key.text.size();
        m_index.erase(found);
        m_order.erase(entry);
    }

    std::size_t m_maxEntries;
    std::size_t m_maxCharacters;
    std::size_t m_characters = 0;
    std::list<Entry> m_order; // most recently used first
    // Keyed by the key inside its entry, so that each text is held once.
    std::unordered_map<const TextKey*, typename std::list<Entry>::iterator, Hash, Equal> m_index;
};

} // namespace platform::ui::fonts
