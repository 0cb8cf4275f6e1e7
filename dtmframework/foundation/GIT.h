// The library's one wrapper of the global interface table: interface pointers that cross
// threads are stored as 32-bit cookies.
#pragma once

#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Unknown.h"

#include <atomic>

class CGIT {
public:
    CGIT();
    virtual ~CGIT();
    CGIT(const CGIT&) = delete;
    CGIT& operator=(const CGIT&) = delete;

    // The cookie (never 0) under which the table holds the pointer. Throws _com_error E_POINTER
    // when there is no table and CBaseException 548 when the table refuses the registration.
    DWORD RegisterInterface(IUnknown* object, REFIID iid);
    // Cookie 0 and a missing table are ignored.
    void RevokeInterface(DWORD cookie);
    // A new reference (the caller releases it) to the registered interface, usable in the
    // calling apartment; null for cookie 0 or when the table refuses. _com_error E_POINTER when
    // there is no table.
    void* GetInterface(DWORD cookie, REFIID iid);
    template <class I> CComPtr<I> GetInterface(DWORD cookie)
    {
        CComPtr<I> result;
        result.Attach(static_cast<I*>(GetInterface(cookie, __uuidof(I))));
        return result;
    }

    // Registrations made through this object and not yet revoked (informational).
    LONG GetRegistrationCount() const;

    static CGIT& GetInstance();

private:
    void CreateTable();

    CComPtr<IGlobalInterfaceTable> m_table;
    std::atomic<LONG> m_count{0};
};

CGIT& GetGIT();
