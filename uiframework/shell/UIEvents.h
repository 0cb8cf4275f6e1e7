// The user-interface events that the controls, the controller, the areas and the views hand to the
// edit model: each kind an interface with one implementation. An event lives on its sender's stack
// for one FireEvent; a handler that refuses a value writes the reason back into it.
#pragma once

#include "platform/com/Bstr.h"
#include "uiframework/editmodel/Choice.h"
#include "uiframework/shell/UIEventCallback.h"

// Event kinds (the values 1, 6, 8 and 12 belong to no event).
enum UIEventKind : int {
    kTextDataSetEventKind = 2,
    kActionEventKind = 3,
    kStatusAreaEventKind = 4,
    kViewRequestEventKind = 5,
    kComboBoxSetEventKind = 7,
    kBitEnumSetEventKind = 9,
    kViewActivatedEventKind = 10,
    kGenericSetEventKind = 11,
    kOptionSetEventKind = 13,
    kViewChangingEventKind = 14,
    kCustomDialogRequestEventKind = 15,
};

class CUIEventBase {
public:
    virtual ~CUIEventBase() = default;
    // Calls the callback's operation for this event's kind; its answer (true: handled).
    virtual bool Dispatch(IUIEventCallback* callback) = 0;

    int GetKind() const { return m_kind; }
    // The reason of a refusal: empty unless the error flag is set.
    _bstr_t GetErrorText() const { return m_error ? m_errorText : _bstr_t(L""); }
    bool IsError() const { return m_error; }
    void SetErrorFlag(bool error) { m_error = error; }
    void SetErrorText(const _bstr_t& text) { m_errorText = text; }
    // Refuses the event's value with the reason given: the flag and the text together.
    void SetError(const _bstr_t& text)
    {
        m_errorText = text;
        m_error = true;
    }

protected:
    explicit CUIEventBase(UIEventKind kind) : m_kind(kind) {}
    CUIEventBase(const CUIEventBase&) = delete;
    CUIEventBase& operator=(const CUIEventBase&) = delete;

private:
    int m_kind;
    bool m_error = false;
    _bstr_t m_errorText;
};

// --- value events: view id, control id and the control's tag (the parameter id as decimal text) ---

// What every value event names: the view, the control, its tag, and whether the value goes into the
// instance data set instead of the device.
class CValueEvent : public CUIEventBase {
public:
    virtual long GetViewId() const = 0;
    virtual long GetControlId() const = 0;
    virtual _bstr_t GetTag() const = 0;
    virtual bool IsInstanceDataSetValue() const = 0;

protected:
    using CUIEventBase::CUIEventBase;
};

// A value event whose value a control checked itself; the edit model ignores an invalid value.
class CCheckedValueEvent : public CValueEvent {
public:
    virtual bool IsValueValid() const = 0;

protected:
    using CValueEvent::CValueEvent;
};

// A text entered in a text, numeric or IP address control; also the shape of a generic value.
class CTextDataSetEvent : public CCheckedValueEvent {
public:
    virtual _bstr_t GetValue() const = 0;

protected:
    using CCheckedValueEvent::CCheckedValueEvent;
};

// A value of a date picker or time control, as text.
class CGenericSetEvent : public CCheckedValueEvent {
public:
    virtual _bstr_t GetValue() const = 0;

protected:
    using CCheckedValueEvent::CCheckedValueEvent;
};

// The new bit value of a bit-enumeration control.
class CBitEnumSetEvent : public CCheckedValueEvent {
public:
    virtual ULONG GetBitValue() const = 0;

protected:
    using CCheckedValueEvent::CCheckedValueEvent;
};

// The choice picked in a combo box with its index; the empty choice means nothing was picked.
class CComboBoxSetEvent : public CValueEvent {
public:
    virtual CChoice GetChoice() const = 0;
    virtual long GetSelectedIndex() const = 0;

protected:
    using CValueEvent::CValueEvent;
};

// The choice of the option button that the user pressed.
class COptionSetEvent : public CValueEvent {
public:
    virtual CChoice GetChoice() const = 0;

protected:
    using CValueEvent::CValueEvent;
};

// The fields of a value event of the interface's kind, handed to the callback's handler of it.
template <class Interface, UIEventKind Kind, bool (IUIEventCallback::*Handler)(Interface*)>
class CValueEventImpl : public Interface {
public:
    CValueEventImpl(long viewId, long controlId, const _bstr_t& tag, bool instanceDataSet)
        : Interface(Kind), m_viewId(viewId), m_controlId(controlId), m_tag(tag), m_instanceDataSet(instanceDataSet)
    {
    }
    bool Dispatch(IUIEventCallback* callback) override { return callback && (callback->*Handler)(this); }
    long GetViewId() const override { return m_viewId; }
    long GetControlId() const override { return m_controlId; }
    _bstr_t GetTag() const override { return m_tag; }
    bool IsInstanceDataSetValue() const override { return m_instanceDataSet; }

private:
    long m_viewId;
    long m_controlId;
    _bstr_t m_tag;
    bool m_instanceDataSet;
};

// A value event with a checked value of type Value, which the interface reads as GetValue or
// GetBitValue.
template <class Interface, class Value, UIEventKind Kind, bool (IUIEventCallback::*Handler)(Interface*)>
class CCheckedValueEventImpl : public CValueEventImpl<Interface, Kind, Handler> {
public:
    CCheckedValueEventImpl(long viewId, long controlId, const _bstr_t& tag, const Value& value, bool valueValid,
                           bool instanceDataSet)
        : CValueEventImpl<Interface, Kind, Handler>(viewId, controlId, tag, instanceDataSet), m_value(value),
          m_valueValid(valueValid)
    {
    }
    bool IsValueValid() const override { return m_valueValid; }

protected:
    const Value& CheckedValue() const { return m_value; }

private:
    Value m_value;
    bool m_valueValid;
};

// The fields shared by the two text-valued events.
template <class Interface, UIEventKind Kind, bool (IUIEventCallback::*Handler)(Interface*)>
class CTextValueEventImpl : public CCheckedValueEventImpl<Interface, _bstr_t, Kind, Handler> {
public:
    using CCheckedValueEventImpl<Interface, _bstr_t, Kind, Handler>::CCheckedValueEventImpl;
    _bstr_t GetValue() const override { return this->CheckedValue(); }
};

class CTextDataSetEventImpl
    : public CTextValueEventImpl<CTextDataSetEvent, kTextDataSetEventKind, &IUIEventCallback::OnTextDataSet> {
public:
    using CTextValueEventImpl::CTextValueEventImpl;
};

class CGenericSetEventImpl
    : public CTextValueEventImpl<CGenericSetEvent, kGenericSetEventKind, &IUIEventCallback::OnGenericSet> {
public:
    using CTextValueEventImpl::CTextValueEventImpl;
};

class CBitEnumSetEventImpl
    : public CCheckedValueEventImpl<CBitEnumSetEvent, ULONG, kBitEnumSetEventKind, &IUIEventCallback::OnBitEnumSet> {
public:
    using CCheckedValueEventImpl::CCheckedValueEventImpl;
    ULONG GetBitValue() const override { return CheckedValue(); }
};

class CComboBoxSetEventImpl
    : public CValueEventImpl<CComboBoxSetEvent, kComboBoxSetEventKind, &IUIEventCallback::OnComboBoxSet> {
public:
    CComboBoxSetEventImpl(long viewId, long controlId, const _bstr_t& tag, const CChoice& choice, long selectedIndex,
                          bool instanceDataSet)
        : CValueEventImpl(viewId, controlId, tag, instanceDataSet), m_choice(choice), m_selectedIndex(selectedIndex)
    {
    }
    CChoice GetChoice() const override { return m_choice; }
    long GetSelectedIndex() const override { return m_selectedIndex; }

private:
    CChoice m_choice;
    long m_selectedIndex;
};

class COptionSetEventImpl
    : public CValueEventImpl<COptionSetEvent, kOptionSetEventKind, &IUIEventCallback::OnOptionSet> {
public:
    COptionSetEventImpl(long viewId, long controlId, const _bstr_t& tag, const CChoice& choice, bool instanceDataSet)
        : CValueEventImpl(viewId, controlId, tag, instanceDataSet), m_choice(choice)
    {
    }
    CChoice GetChoice() const override { return m_choice; }

private:
    CChoice m_choice;
};

// --- commands and view events ---

// An action of an action-area button, a toolbar button, an image or a button control, with its
// check state (0 checked, 1 not checked, 2 a plain push button) and a text (a button control's tag).
class CActionEvent : public CUIEventBase {
public:
    virtual long GetActionId() const = 0;
    virtual long GetSecondId() const = 0;
    virtual void SetSecondId(long secondId) = 0;
    virtual _bstr_t GetText() const = 0;

protected:
    using CUIEventBase::CUIEventBase;
};

class CActionEventImpl : public CActionEvent {
public:
    explicit CActionEventImpl(long actionId) : CActionEvent(kActionEventKind), m_actionId(actionId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnAction(this); }
    long GetActionId() const override { return m_actionId; }
    long GetSecondId() const override { return m_secondId; }
    void SetSecondId(long secondId) override { m_secondId = secondId; }
    _bstr_t GetText() const override { return m_text; }
    void SetText(const _bstr_t& text) { m_text = text; }

private:
    long m_actionId;
    long m_secondId = 2;
    _bstr_t m_text = L"";
};

// A click on a status pane, with the diagnostic state shown there.
class CStatusAreaEvent : public CUIEventBase {
public:
    virtual long GetPaneId() const = 0;
    virtual long GetSecondId() const = 0;
    virtual void SetSecondId(long secondId) = 0;

protected:
    using CUIEventBase::CUIEventBase;
};

class CStatusAreaEventImpl : public CStatusAreaEvent {
public:
    explicit CStatusAreaEventImpl(long paneId) : CStatusAreaEvent(kStatusAreaEventKind), m_paneId(paneId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnStatusAreaEvent(this); }
    long GetPaneId() const override { return m_paneId; }
    long GetSecondId() const override { return m_secondId; }
    void SetSecondId(long secondId) override { m_secondId = secondId; }

private:
    long m_paneId;
    long m_secondId = 0;
};

// A view became the current one.
class CViewActivatedEvent : public CUIEventBase {
public:
    virtual long GetViewId() const = 0;

protected:
    using CUIEventBase::CUIEventBase;
};

class CViewActivatedEventImpl : public CViewActivatedEvent {
public:
    explicit CViewActivatedEventImpl(long viewId) : CViewActivatedEvent(kViewActivatedEventKind), m_viewId(viewId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnViewActivated(this); }
    long GetViewId() const override { return m_viewId; }

private:
    long m_viewId;
};

// Asks the edit model to create and register the view.
class CViewRequestEvent : public CUIEventBase {
public:
    virtual long GetViewId() const = 0;

protected:
    using CUIEventBase::CUIEventBase;
};

class CViewRequestEventImpl : public CViewRequestEvent {
public:
    explicit CViewRequestEventImpl(long viewId) : CViewRequestEvent(kViewRequestEventKind), m_viewId(viewId) {}
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnViewRequest(this); }
    long GetViewId() const override { return m_viewId; }

private:
    long m_viewId;
};

// Asks the edit model to create and register a custom dialog.
class CCustomDialogRequestEvent : public CUIEventBase {
public:
    virtual long GetDialogId() const = 0;

protected:
    using CUIEventBase::CUIEventBase;
};

class CCustomDialogRequestEventImpl : public CCustomDialogRequestEvent {
public:
    explicit CCustomDialogRequestEventImpl(long dialogId)
        : CCustomDialogRequestEvent(kCustomDialogRequestEventKind), m_dialogId(dialogId)
    {
    }
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnCustomDialogRequest(this); }
    long GetDialogId() const override { return m_dialogId; }

private:
    long m_dialogId;
};

// The navigation is about to change the view; allowed unless a handler says otherwise.
class CViewChangingEvent : public CUIEventBase {
public:
    virtual long GetNewViewId() const = 0;
    virtual long GetOldViewId() const = 0;
    virtual void SetAllowed(bool allowed) = 0;
    virtual bool IsAllowed() const = 0;

protected:
    using CUIEventBase::CUIEventBase;
};

class CViewChangingEventImpl : public CViewChangingEvent {
public:
    CViewChangingEventImpl(long oldViewId, long newViewId)
        : CViewChangingEvent(kViewChangingEventKind), m_oldViewId(oldViewId), m_newViewId(newViewId)
    {
    }
    bool Dispatch(IUIEventCallback* callback) override { return callback && callback->OnViewChanging(this); }
    long GetNewViewId() const override { return m_newViewId; }
    long GetOldViewId() const override { return m_oldViewId; }
    void SetAllowed(bool allowed) override { m_allowed = allowed; }
    bool IsAllowed() const override { return m_allowed; }

private:
    long m_oldViewId;
    long m_newViewId;
    bool m_allowed = true;
};
