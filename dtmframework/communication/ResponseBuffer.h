// The meeting point of a request's thread and the thread on which the frame answers: the
// requester registers the item it waits for and blocks; each answer is copied into the waiting
// item, or queued until somebody asks for it. At most one thread waits at a time.
#pragma once

#include "dtmframework/communication/RequestItem.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Event.h"

#include <list>
#include <memory>

enum WaitResult : LONG {
    WaitResultTimeout = 0,
    // The buffer was disabled, or the wait failed.
    WaitResultAborted = 1,
    // Another thread already waits.
    WaitResultBusy = 2,
    // The item holds the answer (or the failure of its request).
    WaitResultReceived = 3,
};

class CResponseBuffer {
public:
    CResponseBuffer();
    virtual ~CResponseBuffer();
    CResponseBuffer(const CResponseBuffer&) = delete;
    CResponseBuffer& operator=(const CResponseBuffer&) = delete;

    // Disabling ends a running wait with Aborted; answers arriving meanwhile are deleted.
    void SetEnabled(bool enabled);
    // When on, a wait keeps dispatching the waiting thread's window messages.
    void SetDispatchMessagesWhileWaiting(bool dispatch);
    // Takes the item (null: false). Copies it into the matching waiter and wakes it, or queues it;
    // a disabled buffer deletes it and answers false.
    bool AddResponse(RequestItem* item);
    // Waits at most milliseconds (all bits set: no end) for the answer matching item. Whether an
    // answer or the time-out won is decided under the buffer's lock: an answer copied into the
    // item always gives Received.
    WaitResult WaitForResponse(RequestItem& item, DWORD milliseconds);
    void ClearQueue();
    // Drops the oldest queued answer with the invoke id.
    void DropQueuedResponse(const _bstr_t& invokeId);
    // Number of queued answers.
    size_t GetQueueSize();

private:
    bool TakeQueuedResponse(RequestItem& target);
    bool SetWaiter(RequestItem* item);
    void ClearWaiter();

    Threading::CEvent m_abortEvent;
    Threading::CCriticalSection m_lock;
    std::list<std::unique_ptr<RequestItem>> m_queue;
    bool m_enabled = true;
    bool m_pumpMessages = false;
    RequestItem* m_waiter = nullptr;
    // Set under the lock when an answer was copied into the waiter.
    bool m_delivered = false;
    Threading::CEvent m_responseEvent;
    HANDLE m_handles[2];
};
