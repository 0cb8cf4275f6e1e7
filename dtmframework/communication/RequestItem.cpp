/*
 * Stores the outcome of a request and decides whether an answer belongs to a waiter; the response
 * buffer calls Matches on the answer and passes the waiting item.
 */
#include "dtmframework/communication/RequestItem.h"

RequestItem::RequestItem(RequestKind kind, const _bstr_t& invokeId, const _bstr_t& request, bool keep)
    : m_request(request), m_invokeId(invokeId), m_kind(kind), m_keep(keep)
{
}

void RequestItem::SetResponse(const _bstr_t& response)
{
    m_response = response;
    m_failed = false;
    m_completed = true;
}

void RequestItem::SetFailed()
{
    m_response = _bstr_t(L"");
    m_failed = true;
    m_completed = true;
}

bool RequestItem::Matches(const RequestItem& waiter) const
{
    const bool waiterHasId = waiter.m_invokeId.length() != 0;
    if (!waiterHasId && waiter.m_kind == RequestKindAny)
        return true;
    if (waiterHasId && waiter.m_invokeId.wstr() == m_invokeId.wstr())
        return true;
    // Reached with differing ids too: a Connect waiter with an id still takes another Connect
    // answer.
    return waiter.m_kind != RequestKindAny && waiter.m_kind == m_kind;
}
