// The registry of the user-interface controls that are open on the DTM and the only road by which
// the DTM talks to them: notifications (a code and a text) queued for one control or for all and
// delivered in order by the manager's own thread through the global interface table.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>

class IContainerServices;
class IDTMNotification;
class CPersistenceManager;
struct IUnknown;
class IFunction;
struct _Notification;

// Told each time a control leaves the manager (unregistered, dropped, or gone with the manager's
// end), on the thread that removed it, after the removal.
class IControlRegistryObserver {
public:
    virtual ~IControlRegistryObserver() = default;
    virtual void OnControlRemoved() = 0;
};

class CUIManager {
public:
    CUIManager();
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;
    // Stops the notification thread when it still runs and frees the records left.
    virtual ~CUIManager();

    // Keeps the collaborators (not owned; lockOwner may be null) and starts the notification
    // thread; std::runtime_error "CWorkerQueue: Thread creation failed!" when it cannot start.
    // lockOwner receives the data-set lock level of a control that the manager drops.
    virtual void Initialize(IContainerServices* containerServices, IDTMNotification* eventSink,
                            CPersistenceManager* lockOwner);
    // Stops notifying, empties the queue, asks the frame to close every open control, drops the
    // controls that did not go and stops the thread (without waiting for it while it waits for the
    // caller: a control that ends the DTM inside a notification; nor on a frame's thread, where
    // only an idle thread is joined). Idempotent.
    virtual void Terminate();
    // Whether a control is registered.
    virtual bool HasControls();
    // Whether the caller is the thread that delivers the notifications to the controls.
    bool IsNotificationThread();
    // Whether the notification thread still has to be joined: it runs, or it ends after the
    // notification that it delivers (Terminate inside that notification's call does not wait for
    // it; the destructor joins it).
    bool HasNotificationThread();
    // For the end of the DTM: the notification thread takes no more notifications and ends; it is
    // joined at once when it delivers nothing, else it ends after its notification.
    void EndNotificationThreadIfIdle();
    // Queues the notification for the first control registered under the plain ProgID text.
    virtual void NotifyControl(const _bstr_t& progId, LONG code, const _bstr_t& text);
    // Queues one notification per registered control, in registration order.
    virtual void NotifyAll(LONG code, const _bstr_t& text);

    // Records the control and registers its interface in the global interface table; a failure
    // raises a CBaseException and keeps no record.
    void RegisterControl(const _bstr_t& progId, const _bstr_t& invokeId, IUnknown* control);
    // The control of the invoke id holds one data-set lock level; the manager gives it back to
    // the lock owner when it drops the control without its unregistration.
    void SetHoldsLockLevel(const _bstr_t& invokeId);
    // Removes the control of the invoke id (case ignored). Answers true when no control has the
    // id but the manager dropped one with it and gave its lock level back already, so that the
    // caller does not give it back twice.
    bool UnregisterControl(const _bstr_t& invokeId);
    // Whether a control is registered for the ProgID, or for the ProgID bound to the function.
    virtual bool IsControlRegistered(const _bstr_t& progId, LONG functionId);
    LONG GetControlCount();
    // Asks the frame on a thread of its own to close the control; false without container
    // services or when the thread cannot start.
    bool CloseRequest(const _bstr_t& invokeId);
    // Asks the frame to open the control of the function; false when it did not.
    bool OpenRequest(LONG functionId);
    // OpenRequest for the function's id; false for a null function.
    virtual bool CreateFunctionCallXml(IFunction* function);
    // Asks the frame to close every control and waits up to 100 ms for them to unregister.
    void CloseAll();

    // The observer is told of every removal until RemoveObserver, which returns once no call of
    // it runs any more. An observer must not add or remove observers from its call.
    void AddObserver(IControlRegistryObserver* observer);
    void RemoveObserver(IControlRegistryObserver* observer);

    // For the delivery thread: runs one queued notification.
    void ExecuteItem(_Notification* item);
    // For the delivery thread: the control of the cookie is gone.
    void DropControl(DWORD cookie);

private:
    struct Private;
    std::unique_ptr<Private> m;
};
