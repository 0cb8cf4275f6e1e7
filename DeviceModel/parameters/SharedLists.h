// Lists that the parameters of every data set of the process share (a record's members, a reference
// array's elements), by the id of the parameter that holds them: each distinct list is stored once,
// at most eight lists per id, never changed once stored and kept while the library is loaded.
// Lookups are locked, so data sets on any thread may share.
#pragma once

#include "platform/com/Types.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

template <typename List> class CSharedLists {
public:
    static CSharedLists& Instance()
    {
        static CSharedLists lists;
        return lists;
    }

    // The stored list equal to list (stored now when it is new); null when the id has as many lists
    // as it may keep.
    std::shared_ptr<const List> Find(LONG id, const List& list)
    {
        constexpr std::size_t kListsPerId = 8;
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto& stored = m_lists[id];
        for (const auto& candidate : stored) {
            if (*candidate == list) {
                return candidate;
            }
        }
        if (stored.size() >= kListsPerId) {
            return nullptr;
        }
        stored.push_back(std::make_shared<const List>(list));
        return stored.back();
    }

private:
    std::mutex m_mutex;
    std::map<LONG, std::vector<std::shared_ptr<const List>>> m_lists;
};
