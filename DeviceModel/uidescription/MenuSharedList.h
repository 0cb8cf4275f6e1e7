// A list of the menus that the device models of one type hold alike (a menu's entries, the
// builder's indexes): the models refer to one copy of it per process, kept until the library
// unloads, and a model copies it before its first change, so that the change stays its own. A kept
// list is never changed, so any thread may read it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// Traits: static bool Same(const T&, const T&) and static std::size_t Key(const T&), equal for the
// same elements.
template <class T, class Traits> class CMenuSharedList {
public:
    const std::vector<T>& Get() const { return m_shared ? *m_shared : m_own; }
    // The list to change: a shared one is copied first. The shared one stays kept, so that what
    // was read from it stays readable (though no longer this list's).
    std::vector<T>& Edit()
    {
        if (m_shared) {
            m_own = *m_shared;
            m_shared.reset();
        }
        return m_own;
    }
    // Refers from now on to the process's kept list equal to this one, when there is one or room
    // for one (a process holds few device types).
    void Share()
    {
        if (m_shared || m_own.empty())
            return;
        m_shared = Kept(m_own);
        if (m_shared)
            std::vector<T>().swap(m_own);
    }

private:
    static std::shared_ptr<const std::vector<T>> Kept(const std::vector<T>& list)
    {
        constexpr std::size_t kMostLists = 4096;
        struct Lists {
            std::mutex mutex;
            std::unordered_multimap<std::size_t, std::shared_ptr<const std::vector<T>>> lists;
        };
        static Lists kept;
        std::size_t key = list.size();
        for (const T& element : list)
            key ^= Traits::Key(element) + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
        const auto same = [](const std::vector<T>& a, const std::vector<T>& b) {
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!Traits::Same(a[i], b[i]))
                    return false;
            return true;
        };
        std::lock_guard<std::mutex> lock(kept.mutex);
        const auto [first, last] = kept.lists.equal_range(key);
        for (auto at = first; at != last; ++at)
            if (same(*at->second, list))
                return at->second;
        if (kept.lists.size() >= kMostLists)
            return nullptr;
        // Exactly as large as the list, without the room it grew with.
        auto shared = std::make_shared<const std::vector<T>>(list.begin(), list.end());
        kept.lists.emplace(key, shared);
        return shared;
    }

    std::vector<T> m_own;
    std::shared_ptr<const std::vector<T>> m_shared;
};
