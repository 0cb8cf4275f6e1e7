// A queue of work items processed in order by one thread of its own.
#pragma once

#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Event.h"
#include "dtmframework/foundation/MessageLoop.h"
#include "dtmframework/foundation/ThreadInfo.h"
#include "dtmframework/foundation/ThreadRunner.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Threads.h"

#include <atomic>
#include <list>
#include <stdexcept>

namespace Threading {

// Selects queued items, for CWorkerQueue::RemoveIf. The base matches nothing.
template <class Item> class CPredicateBase {
public:
    virtual ~CPredicateBase() = default;
    virtual bool operator()(Item* /*item*/) const { return false; }
};

// How the worker thread joins COM.
enum WorkerQueueComMode : int {
    WorkerQueueNoCom = 0,
    WorkerQueueSingleThreaded = 1, // CoInitialize
    WorkerQueueMultiThreaded = 2,  // CoInitializeEx with COINIT_MULTITHREADED
};

// The thread waits for its pause, work and stop events, in this order of priority: a pause waits
// for Resume; work takes the first item and hands it to the owner's item function (then deletes
// it when the queue deletes its items); stop ends the thread. Because work wins over stop, a
// stopping queue processes every item still queued. Exceptions of the item function are logged
// and never leave the thread.
template <class Owner, class Item> class CWorkerQueue {
public:
    using ItemFunction = void (Owner::*)(Item*);

    CWorkerQueue(bool deleteItems, int comMode)
        : m_stop(true, false), m_work(true, false), m_pause(false, false), m_resume(false, false),
          m_deleteItems(deleteItems), m_comMode(comMode)
    {
    }

    // A queue whose thread still runs is stopped first (without pumping); queued items are
    // deleted when the queue deletes its items.
    virtual ~CWorkerQueue()
    {
        Stop(false);
        if (m_deleteItems)
            for (Item* item : m_items)
                delete item;
    }

    CWorkerQueue(const CWorkerQueue&) = delete;
    CWorkerQueue& operator=(const CWorkerQueue&) = delete;

    // Starts the thread when none runs; throws std::runtime_error "CWorkerQueue: Thread creation
    // failed!" when it cannot be created.
    void Start(Owner* owner, ItemFunction function)
    {
        CAutoLock lock(m_runnerLock.Get());
        if (m_thread.IsValid())
            return;
        m_owner = owner;
        m_function = function;
        m_paused = false;
        m_thread = CThreadRunner<CWorkerQueue>::Run(this, &CWorkerQueue::ThreadProc);
        if (!m_thread.IsValid())
            throw std::runtime_error("CWorkerQueue: Thread creation failed!");
        m_accepting = true;
    }

    // Whether the caller is the queue's own thread.
    bool IsQueueThread()
    {
        CAutoLock lock(m_runnerLock.Get());
        return m_thread.IsValid() && m_thread.GetId() == GetCurrentThreadId();
    }

    // Between Start and Stop.
    bool IsRunning()
    {
        CAutoLock lock(m_runnerLock.Get());
        return m_thread.IsValid() && m_accepting;
    }

    // Whether a thread was started and has not been joined by a Stop yet (it may be ending).
    bool HasThread()
    {
        CAutoLock lock(m_runnerLock.Get());
        return m_thread.IsValid();
    }

    // Stop without waiting: new items are refused, a paused thread wakes, and the thread ends after
    // its current item and what is queued. A later Stop joins it.
    void RequestStop()
    {
        {
            CAutoLock lock(m_runnerLock.Get());
            if (!m_thread.IsValid())
                return;
            m_accepting = false;
        }
        m_resume.Set();
        m_work.Set();
        m_stop.Set();
    }

    // Stops the thread without waiting for its work: a thread that processes nothing and has nothing
    // queued ends at once and is joined (true); any other is only asked to stop (RequestStop) and
    // false is answered.
    bool StopIfIdle()
    {
        HANDLE handle = nullptr;
        {
            CAutoLock lock(m_runnerLock.Get());
            if (!m_thread.IsValid())
                return true;
            if (m_thread.GetId() == GetCurrentThreadId())
                return false;
            handle = m_thread.GetHandle();
        }
        RequestStop();
        {
            // Nothing can be queued any more; the thread takes its items under this lock.
            CAutoLock list(m_listLock.Get());
            if (m_processing || !m_items.empty())
                return false;
        }
        WaitForSingleObject(handle, INFINITE);
        CAutoLock lock(m_runnerLock.Get());
        if (m_thread.IsValid() && m_thread.GetHandle() == handle)
            CloseThread();
        return true;
    }

    // Whether the thread waits for the caller to return from a call that it made (directly or
    // through other apartments): waiting for it now would never end.
    bool WaitsForCaller()
    {
        CAutoLock lock(m_runnerLock.Get());
        return m_thread.IsValid() && platform::IsWaitedForBy(m_thread.GetId());
    }

    // Refuses new items, wakes a paused thread, lets it process what is queued and waits for its
    // end, pumping the caller's messages meanwhile when asked. Called on the worker thread itself
    // it does not wait: the thread ends after the current item and what is queued, and a later
    // Stop from another thread closes it (Start does nothing until then). With a time limit, false
    // when the thread has not ended within it: it keeps running and a later Stop waits again. Nor
    // does it wait for a thread that waits for the caller (WaitsForCaller): false at once.
    bool Stop(bool pumpMessages, DWORD milliseconds = INFINITE)
    {
        ThreadInfo thread;
        {
            CAutoLock lock(m_runnerLock.Get());
            if (!m_thread.IsValid()) {
                m_owner = nullptr;
                m_function = nullptr;
                return true;
            }
            thread = m_thread;
        }
        RequestStop();
        if (thread.GetId() == GetCurrentThreadId())
            return true; // the thread ends after its work; a later Stop from outside closes it
        if (platform::IsWaitedForBy(thread.GetId()))
            return false; // it ends once the caller has answered it; a later Stop closes it
        HANDLE handle = thread.GetHandle();
        const DWORD waited = pumpMessages ? WaitForObjectsWithMessageLoop(1, &handle, false, milliseconds)
                                          : WaitForSingleObject(handle, milliseconds);
        if (waited != WAIT_OBJECT_0)
            return false;
        CAutoLock lock(m_runnerLock.Get());
        if (m_thread.IsValid() && m_thread.GetHandle() == handle)
            CloseThread();
        return true;
    }

    // Appends the item; false (the item stays the caller's) unless the thread runs and accepts.
    bool PushBack(Item* item) { return Push(item, false); }
    // Inserts the item before every queued one.
    bool PushFront(Item* item) { return Push(item, true); }

    // Queued items, without the one being processed.
    LONG GetCount()
    {
        CAutoLock lock(m_listLock.Get());
        return static_cast<LONG>(m_items.size());
    }

    // Removes every queued item that the predicate matches (deleting it when the queue deletes
    // its items); the others keep their order. Answers how many were removed.
    LONG RemoveIf(const CPredicateBase<Item>& predicate)
    {
        CAutoLock lock(m_listLock.Get());
        LONG count = 0;
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (predicate(*it)) {
                if (m_deleteItems)
                    delete *it;
                it = m_items.erase(it);
                ++count;
            } else {
                ++it;
            }
        }
        return count;
    }

    // Asks the thread to pause after its current item. With wait, pumps messages and sleeps 10 ms
    // per pass until the thread is paused or more than 100 ms have passed.
    void Pause(bool wait)
    {
        m_pause.Set();
        if (!wait)
            return;
        const DWORD start = GetTickCount();
        while (!m_paused.load() && GetTickCount() - start <= 100) {
            PumpMessages();
            Sleep(10);
        }
    }

    void Resume() { m_resume.Set(); }

    // True while the thread waits for Resume.
    bool IsPaused() const { return m_paused.load(); }

private:
    // Under the runner lock, once the thread has ended.
    void CloseThread()
    {
        m_stop.Reset();
        m_pause.Reset();
        m_resume.Reset();
        m_thread.Close();
        m_owner = nullptr;
        m_function = nullptr;
    }

    bool Push(Item* item, bool front)
    {
        CAutoLock runner(m_runnerLock.Get());
        if (!m_thread.IsValid() || !m_accepting)
            return false;
        CAutoLock list(m_listLock.Get());
        if (front)
            m_items.push_front(item);
        else
            m_items.push_back(item);
        if (m_items.size() == 1) {
            list.Unlock();
            m_work.Set();
        }
        return true;
    }

    unsigned ThreadProc()
    {
        HRESULT com = E_FAIL;
        if (m_comMode == WorkerQueueSingleThreaded)
            com = CoInitialize(nullptr);
        else if (m_comMode == WorkerQueueMultiThreaded)
            com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const HANDLE events[3] = {m_pause.GetHandle(), m_work.GetHandle(), m_stop.GetHandle()};
        for (;;) {
            DWORD result = WaitForMultipleObjects(3, events, FALSE, INFINITE);
            if (result == WAIT_OBJECT_0) {
                m_paused = true;
                WaitForSingleObject(m_resume.GetHandle(), INFINITE);
                m_paused = false;
            } else if (result == WAIT_OBJECT_0 + 1) {
                Item* item = nullptr;
                {
                    CAutoLock lock(m_listLock.Get());
                    if (!m_items.empty()) {
                        item = m_items.front();
                        m_items.pop_front();
                        m_processing = true;
                    }
                    if (m_items.empty())
                        m_work.Reset();
                }
                if (item) {
                    Process(item);
                    CAutoLock lock(m_listLock.Get());
                    m_processing = false;
                }
            } else {
                break;
            }
        }
        if (SUCCEEDED(com))
            CoUninitialize();
        return 0;
    }

    void Process(Item* item)
    {
        try {
            (m_owner->*m_function)(item);
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CWorkerQueue::ThreadProc"));
        }
        if (m_deleteItems)
            delete item;
    }

    std::list<Item*> m_items;
    Owner* m_owner = nullptr;
    ItemFunction m_function = nullptr;
    CCriticalSection m_listLock;
    CCriticalSection m_runnerLock;
    ThreadInfo m_thread;
    CEvent m_stop;
    CEvent m_work;
    CEvent m_pause;
    CEvent m_resume;
    bool m_accepting = false;
    bool m_deleteItems;
    std::atomic<bool> m_paused{false};
    // An item is being processed; under the list lock.
    bool m_processing = false;
    int m_comMode;
};

} // namespace Threading
