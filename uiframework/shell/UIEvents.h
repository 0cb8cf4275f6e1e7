// The user-interface events that the controller, the areas and the views hand to the edit model:
// each kind an interface with one implementation.
#pragma once

#include "uiframework/shell/UIEventCallback.h"

class CUIEventBase {
public:
    virtual ~CUIEventBase() = default;
    // Calls the callback's operation for this event's kind; its answer (true: handled).
    virtual bool Dispatch(IUIEventCallback* callback) = 0;
    virtual int GetKind() const = 0;
};

// Event kinds.
constexpr int kActionEventKind = 3;
constexpr int kStatusAreaEventKind = 4;
constexpr int kViewRequestEventKind = 5;
constexpr int kViewActivatedEventKind = 10;
constexpr int kViewChangingEventKind = 14;
constexpr int kCustomDialogRequestEventKind = 15;

// An action of an action-area button, a toolbar button or a button control, with its check state
// (0 checked, 1 not checked, 2 a plain push button).
class CActionEvent : public CUIEventBase {
public:
    virtual long GetActionId() const = 0;
    virtual long GetSecondId() const = 0;
};

class CActionEventImpl : public CActionEvent {
public:
    explicit CActionEventImpl(long actionId) : m_actionId(actionId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnAction(this); }
    int GetKind() const override { return kActionEventKind; }
    long GetActionId() const override { return m_actionId; }
    long GetSecondId() const override { return m_secondId; }
    void SetSecondId(long secondId) { m_secondId = secondId; }

private:
    long m_actionId;
    long m_secondId = 2;
};

// A click on a status pane, with the diagnostic state shown there.
class CStatusAreaEvent : public CUIEventBase {
public:
    virtual long GetPaneId() const = 0;
    virtual long GetSecondId() const = 0;
};

class CStatusAreaEventImpl : public CStatusAreaEvent {
public:
    explicit CStatusAreaEventImpl(long paneId) : m_paneId(paneId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnStatusAreaEvent(this); }
    int GetKind() const override { return kStatusAreaEventKind; }
    long GetPaneId() const override { return m_paneId; }
    long GetSecondId() const override { return m_secondId; }
    void SetSecondId(long secondId) { m_secondId = secondId; }

private:
    long m_paneId;
    long m_secondId = 0;
};

// Asks the edit model to create and register the view.
class CViewRequestEvent : public CUIEventBase {
public:
    virtual long GetViewId() const = 0;
};

class CViewRequestEventImpl : public CViewRequestEvent {
public:
    explicit CViewRequestEventImpl(long viewId) : m_viewId(viewId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnViewRequest(this); }
    int GetKind() const override { return kViewRequestEventKind; }
    long GetViewId() const override { return m_viewId; }

private:
    long m_viewId;
};

// A view became the current one.
class CViewActivatedEvent : public CUIEventBase {
public:
    virtual long GetViewId() const = 0;
};

class CViewActivatedEventImpl : public CViewActivatedEvent {
public:
    explicit CViewActivatedEventImpl(long viewId) : m_viewId(viewId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnViewActivated(this); }
    int GetKind() const override { return kViewActivatedEventKind; }
    long GetViewId() const override { return m_viewId; }

private:
    long m_viewId;
};

// The navigation is about to change the view; allowed unless a handler says otherwise.
class CViewChangingEvent : public CUIEventBase {
public:
    virtual long GetOldViewId() const = 0;
    virtual long GetNewViewId() const = 0;
    virtual bool IsAllowed() const = 0;
    virtual void SetAllowed(bool allowed) = 0;
};

class CViewChangingEventImpl : public CViewChangingEvent {
public:
    CViewChangingEventImpl(long oldViewId, long newViewId) : m_oldViewId(oldViewId), m_newViewId(newViewId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnViewChanging(this); }
    int GetKind() const override { return kViewChangingEventKind; }
    long GetOldViewId() const override { return m_oldViewId; }
    long GetNewViewId() const override { return m_newViewId; }
    bool IsAllowed() const override { return m_allowed; }
    void SetAllowed(bool allowed) override { m_allowed = allowed; }

private:
    long m_oldViewId;
    long m_newViewId;
    bool m_allowed = true;
};

// Asks the edit model to create and register a custom dialog.
class CCustomDialogRequestEvent : public CUIEventBase {
public:
    virtual long GetDialogId() const = 0;
};

class CCustomDialogRequestEventImpl : public CCustomDialogRequestEvent {
public:
    explicit CCustomDialogRequestEventImpl(long dialogId) : m_dialogId(dialogId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnCustomDialogRequest(this); }
    int GetKind() const override { return kCustomDialogRequestEventKind; }
    long GetDialogId() const override { return m_dialogId; }

private:
    long m_dialogId;
};
