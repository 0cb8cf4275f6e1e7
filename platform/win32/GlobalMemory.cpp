// Global memory blocks in one table of the process.
#include "platform/win32/GlobalMemory.h"

#include "platform/win32/ErrorMessages.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// GlobalAlloc files one of these under a handle, and the other functions find it again by that
// handle while holding the table's lock. The table entry owns the memory, so erasing the entry
// frees the bytes and ends every pointer GlobalLock gave out for it.
struct Block {
    std::unique_ptr<unsigned char[]> memory;
    SIZE_T size = 0;
    int locks = 0;
};

struct Table {
    std::mutex lock;
    std::map<HGLOBAL, Block> blocks;
    // Number behind the next movable handle, guarded by lock like the map.
    std::uintptr_t next = 1;
};

Table& T()
{
    // Allocated once and not deleted, so the table stays usable while other statics are being
    // destroyed.
    static auto* table = new Table;
    return *table;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    Block block;
    block.size = bytes;
    // Zero bytes still allocate one, so a fixed block has an address of its own to serve as its
    // handle, while size keeps the 0 asked for.
    block.memory.reset(new (std::nothrow) unsigned char[bytes ? bytes : 1]);
    if (!block.memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(block.memory.get(), 0, bytes ? bytes : 1);
    std::lock_guard<std::mutex> lock(T().lock);
    HGLOBAL handle;
    // Movable handles count 3, 5, 7 and so on: next = 1 gives 1 * 2 + 1 = 3.
    if (flags & GMEM_MOVEABLE) {
        // An odd number is never the address of a block's memory.
        handle = reinterpret_cast<HGLOBAL>(T().next * 2 + 1);
        ++T().next;
    } else {
        handle = block.memory.get();
    }
    // Moving the block hands over ownership without moving the bytes, so a fixed handle taken from
    // the pointer above stays right.
    T().blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(T().lock);
    auto it = T().blocks.find(handle);
    if (it == T().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++it->second.locks;
    return it->second.memory.get();
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(T().lock);
    auto it = T().blocks.find(handle);
    if (it == T().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second.locks > 0)
        --it->second.locks;
    // With two locks held, the first call leaves 1 and returns TRUE; the second leaves 0 and
    // returns FALSE with ERROR_SUCCESS, which tells it apart from an unknown handle.
    if (it->second.locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(T().lock);
    auto it = T().blocks.find(handle);
    return it == T().blocks.end() ? 0 : it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(T().lock);
    if (T().blocks.erase(handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    return nullptr;
}
