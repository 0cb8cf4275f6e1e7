/*
 * Hands out process-wide 32-bit ids from one atomic counter and makes GUID texts through the RPC
 * runtime. The counter is shared by all CIdGenerator objects, so different instances do not repeat
 * an id until it wraps.
 */
#include "dtmframework/foundation/IdGenerator.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/Guid.h"

#include <atomic>

namespace {
// The last id handed out; 1 when the library is loaded, so the first id is 2.
std::atomic<DWORD> g_counter{1};
} // namespace

DWORD CIdGenerator::GetId()
{
    DWORD current = g_counter.load();
    for (;;) {
        const bool overflow = current == 0xFFFFFFFFu;
        const DWORD next = overflow ? 1 : current + 1;
        // A failed exchange reloads current, so overflow and next are worked out afresh; only the
        // thread that wraps the counter logs.
        if (g_counter.compare_exchange_weak(current, next)) {
            if (overflow)
                GetLogger().Log(LOG_LEVEL_WARNING, L"", FRAMEWORK_LOCATION(L"CIdGenerator::GetId"), L"Id overflow -> 0",
                                L"");
            return next;
        }
    }
}

_bstr_t CIdGenerator::CreateGuidText()
{
    _bstr_t result = L"";
    UUID uuid{};
    UuidCreate(&uuid);
    wchar_t* text = nullptr;
    if (UuidToStringW(&uuid, &text) == RPC_S_OK && text) {
        result = text;
        // result already holds its own copy of the text.
        RpcStringFreeW(&text);
    }
    return result;
}

void CIdGenerator::SetCounterForTesting(DWORD value)
{
    g_counter.store(value);
}
