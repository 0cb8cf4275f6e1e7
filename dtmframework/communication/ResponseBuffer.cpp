/*
 * Passes answers from the thread that delivers them to the one that waits. WaitForResponse looks
 * in the queue, then registers the caller's item and blocks on the abort and response events;
 * AddResponse fills that item and signals, or queues the answer. One lock guards the queue, the
 * waiter and the flags, and it is not held while waiting.
 */
#include "dtmframework/communication/ResponseBuffer.h"

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "platform/win32/Synchronization.h"

CResponseBuffer::CResponseBuffer() : m_abortEvent(true, false), m_responseEvent(true, false)
{
    m_handles[0] = m_abortEvent.GetHandle();
    m_handles[1] = m_responseEvent.GetHandle();
}

CResponseBuffer::~CResponseBuffer() = default;

void CResponseBuffer::SetEnabled(bool enabled)
{
    CAutoLock lock(m_lock);
    m_enabled = enabled;
    if (enabled)
        m_abortEvent.Reset();
    else
        m_abortEvent.Set();
}

void CResponseBuffer::SetDispatchMessagesWhileWaiting(bool dispatch)
{
    CAutoLock lock(m_lock);
    m_pumpMessages = dispatch;
}

bool CResponseBuffer::AddResponse(RequestItem* item)
{
    if (!item)
        return false;
    // Owned from here on, so both the refusal and the direct delivery delete the item.
    std::unique_ptr<RequestItem> owned(item);
    CAutoLock lock(m_lock);
    if (!m_enabled)
        return false;
    if (m_waiter && owned->Matches(*m_waiter)) {
        owned->CopyTo(*m_waiter);
        // A second match that arrives before the waiter wakes is queued and cannot overwrite the
        // first.
        m_waiter = nullptr;
        m_delivered = true;
        m_responseEvent.Set();
        return true;
    }
    m_queue.push_back(std::move(owned));
    return true;
}

WaitResult CResponseBuffer::WaitForResponse(RequestItem& item, DWORD milliseconds)
{
    bool pump = false;
    {
        CAutoLock lock(m_lock);
        // Search and registration share one lock scope, so no answer can slip in between unseen.
        if (TakeQueuedResponse(item))
            return WaitResultReceived;
        if (!SetWaiter(&item))
            return WaitResultBusy;
        pump = m_pumpMessages;
    }
    const DWORD ended = pump ? Threading::WaitForObjectsWithMessageLoop(2, m_handles, false, milliseconds)
                             : WaitForMultipleObjects(2, m_handles, FALSE, milliseconds);
    CAutoLock lock(m_lock);
    const bool delivered = m_delivered;
    // Done for each outcome, so no pointer to the caller's item stays behind.
    ClearWaiter();
    // An answer that reached the item wins over a time-out or an abort that ended the wait at
    // the same moment: it is in the item and would otherwise be lost.
    if (delivered)
        return WaitResultReceived;
    if (!m_enabled)
        return WaitResultAborted;
    if (ended == WAIT_TIMEOUT)
        return WaitResultTimeout;
    return WaitResultAborted;
}

void CResponseBuffer::ClearQueue()
{
    CAutoLock lock(m_lock);
    m_queue.clear();
}

void CResponseBuffer::DropQueuedResponse(const _bstr_t& invokeId)
{
    // Kind Any makes the id decide; an empty id would drop the oldest answer whatever its id.
    RequestItem probe(RequestKindAny, invokeId, _bstr_t(L""), false);
    CAutoLock lock(m_lock);
    TakeQueuedResponse(probe);
}

size_t CResponseBuffer::GetQueueSize()
{
    CAutoLock lock(m_lock);
    return m_queue.size();
}

// The caller holds the lock.
bool CResponseBuffer::TakeQueuedResponse(RequestItem& target)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if ((*it)->Matches(target)) {
            (*it)->CopyTo(target);
            m_queue.erase(it);
            return true;
        }
    }
    return false;
}

bool CResponseBuffer::SetWaiter(RequestItem* item)
{
    if (m_waiter)
        return false;
    m_waiter = item;
    m_delivered = false;
    m_responseEvent.Reset();
    return true;
}

void CResponseBuffer::ClearWaiter()
{
    m_waiter = nullptr;
    m_delivered = false;
    m_responseEvent.Reset();
}
