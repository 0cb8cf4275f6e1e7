// Global memory blocks, the form in which the clipboard takes and hands out its data: a block is
// reached through its handle and locked to reach its bytes.
#pragma once

#include "platform/win32/Handles.h"

using HGLOBAL = void*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of at least one byte (bytes 0 gives one), zeroed with GMEM_ZEROINIT. The handle of a
// GMEM_FIXED block is its memory; a GMEM_MOVEABLE block is reached through GlobalLock. Null with
// ERROR_NOT_ENOUGH_MEMORY when there is no memory for it.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's memory, counting one lock; null with ERROR_INVALID_HANDLE for an unknown handle.
LPVOID GlobalLock(HGLOBAL block);
// Ends one lock; TRUE while the block stays locked, FALSE (with ERROR_SUCCESS) once it is not.
BOOL GlobalUnlock(HGLOBAL block);
// The size asked for; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL block);
// Null once freed; the handle again (ERROR_INVALID_HANDLE) when it is unknown.
HGLOBAL GlobalFree(HGLOBAL block);
