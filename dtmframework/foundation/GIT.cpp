/*
 * Keeps one global interface table for the process and counts the registrations made through it.
 * Registering returns a cookie, which another thread exchanges for its own pointer until the
 * cookie is revoked. The table is requested at construction and again on demand while it is
 * absent.
 */
#include "dtmframework/foundation/GIT.h"

#include "dtmframework/foundation/BaseException.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

CGIT::CGIT()
{
    CreateTable();
}

CGIT::~CGIT() = default;

// The table is the process-wide class of the platform; it is in-process and runs as soon as it
// exists. Any failure leaves the pointer null.
void CGIT::CreateTable()
{
    CComPtr<IUnknown> unknown;
    // This fails on a thread where COM is not initialised, which is why RegisterInterface and
    // GetInterface try again later.
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        !unknown)
        return;
    unknown->QueryInterface(IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&m_table));
}

DWORD CGIT::RegisterInterface(IUnknown* object, REFIID iid)
{
    if (!m_table)
        CreateTable();
    if (!m_table)
        throw _com_error(E_POINTER);
    DWORD cookie = 0;
    if (FAILED(m_table->RegisterInterfaceInGlobal(object, iid, &cookie)))
        throw CBaseException(FRAMEWORK_LOCATION(L"CGIT::RegisterInterface"), 548, L"");
    ++m_count;
    return cookie;
}

void CGIT::RevokeInterface(DWORD cookie)
{
    if (cookie == 0 || !m_table)
        return;
    // The count drops only when the table accepted the cookie, so revoking one twice does not
    // distort it.
    if (SUCCEEDED(m_table->RevokeInterfaceFromGlobal(cookie)))
        --m_count;
}

void* CGIT::GetInterface(DWORD cookie, REFIID iid)
{
    if (cookie == 0)
        return nullptr;
    if (!m_table)
        CreateTable();
    if (!m_table)
        throw _com_error(E_POINTER);
    void* object = nullptr;
    if (FAILED(m_table->GetInterfaceFromGlobal(cookie, iid, &object))) {
        if (object)
            static_cast<IUnknown*>(object)->Release();
        return nullptr;
    }
    return object;
}

LONG CGIT::GetRegistrationCount() const
{
    return m_count.load();
}

CGIT& CGIT::GetInstance()
{
    // Built on the first call; the language makes concurrent first calls wait for it.
    static CGIT instance;
    return instance;
}

CGIT& GetGIT()
{
    return CGIT::GetInstance();
}
