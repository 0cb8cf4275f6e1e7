// A device method: a compiled procedure of the device description that talks to the user through
// method pages and to the device through HART commands, run one at a time by the method layer.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IMethod {
public:
    virtual ~IMethod() = default;
    // Runs the method synchronously on the calling thread and returns its result text; the body's
    // own exceptions (cancel, abort, any other) are handled inside. caller: the method that runs
    // this one as an abort method, null for a top-level run.
    virtual _bstr_t Execute(const _bstr_t& argument, const _bstr_t& uiId, IMethod* caller) = 0;
    // The user cancels the running method; returns at once.
    virtual void Cancel() = 0;
    // The method that started this run as an abort method; null for a top-level run.
    virtual IMethod* GetCaller() const = 0;
    // The abort method this method runs now, or null.
    virtual IMethod* GetNestedMethod() const = 0;
    // Hands an answer of the user interface (method-page XML) to the running method.
    virtual void Response(const _bstr_t& answer) = 0;
    virtual LONG GetId() const = 0;
    virtual _bstr_t GetName() const = 0;
    // The text keys of the method's label and help (empty when it has none).
    virtual _bstr_t GetLabel() const = 0;
    virtual void SetLabel(const _bstr_t& label) = 0;
    virtual _bstr_t GetHelp() const = 0;
    virtual void SetHelp(const _bstr_t& help) = 0;
    // 0, or 3 when the list is full and the method was not added.
    virtual LONG AddAbortMethod(IMethod* method) = 0;
    virtual bool HasAbortMethods() const = 0;
    // Whether a method entry of a menu gets a button.
    virtual bool IsAvailable() const = 0;
    virtual void SetAvailable(bool available) = 0;
    // The user interface of the current run: the ProgID of the control that started it, empty for
    // every control.
    virtual _bstr_t GetUIId() const = 0;
    // Whether the next or current run is a run as abort method.
    virtual bool IsAbortMethod() const = 0;
    virtual void SetAbortMethod(bool abortMethod) = 0;
    virtual bool HasIcon() const = 0;
    // The text key of the icon's image path.
    virtual _bstr_t GetIcon() const = 0;
    virtual void SetIcon(const _bstr_t& icon) = 0;
    virtual void SetButtonText(const _bstr_t& text) = 0;
    virtual _bstr_t GetButtonText() const = 0;
    virtual bool HasButtonText() const = 0;
    virtual void SetShowStartScreen(bool show) = 0;
    virtual bool ShowsStartScreen() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Whether the method's button can be pressed.
    virtual bool IsEnabled() const = 0;
    // The method's body; returns its result text.
    virtual _bstr_t DoExecute(const _bstr_t& argument, IMethod* caller) = 0;
    // The user interface of the current run is gone (its control closed, the DTM shuts down): every
    // wait for the user of the run, in its abort methods too, ends as cancelled, at once and for
    // the rest of the run. Returns at once; nothing when no run is under way.
    virtual void EndWaits() = 0;
};
