// Views, areas, custom dialogs and an edit model of the tests: each records its calls in one shared
// log, in the order they come, and answers as the test says.
#pragma once

#include "uiframework/shell/UIController.h"
#include "uiframework/shell/tests/ShellTestWindows.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace shelltest {

using CallLog = std::vector<std::string>;

// An empty text is answered without calling utf8(), so the log entry doesn't depend on what that
// gives for an empty _bstr_t.
inline std::string Narrow(const _bstr_t& text)
{
    return text.length() ? text.utf8() : std::string();
}

// A view whose answers are public fields that the test sets. The log is held by reference and the
// destructor still writes to it, so the log must outlive the view.
class FakeView : public IApplicationView {
public:
    // window: the view's window (null: none); deleted: set when the view is deleted.
    FakeView(CallLog& log, std::string name, HWND window, bool layoutView = true, bool* deleted = nullptr)
        : m_log(log), m_name(std::move(name)), m_window(window), m_layoutView(layoutView), m_deleted(deleted)
    {
    }
    ~FakeView() override
    {
        m_log.push_back(m_name + ":deleted");
        // The flag belongs to the test and must still exist when the view goes; it shows the
        // deletion without touching the deleted object.
        if (m_deleted)
            *m_deleted = true;
    }
    int GetViewId() override { return 0; }
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return active; }
    void Activate() override
    {
        active = true;
        m_log.push_back(m_name + ":Activate");
    }
    void Deactivate() override
    {
        active = false;
        m_log.push_back(m_name + ":Deactivate");
    }
    void UpdateControlData(const _bstr_t& xml) override
    {
        m_log.push_back(m_name + ":UpdateControlData " + Narrow(xml));
    }
    void SetController(IUIController*) override {}
    bool GetScrollOffset(POINT& offset) override
    {
        offset = POINT{0, 0};
        return true;
    }
    void SetScrollOffset(POINT) override {}
    void AddToolTip(HWND, const _bstr_t&) override {}
    void RemoveToolTip(HWND) override {}
    void UpdateViewState(int) override {}
    int GetViewState() override { return 0; }
    // The entry is written before the throw, so the log shows that the call arrived even when the
    // view fails. For example, code 3 with the text "a" on a view named "v" gives "v:UpdateUI 3
    // a".
    void UpdateUI(int code, const _bstr_t& text) override
    {
        m_log.push_back(m_name + ":UpdateUI " + std::to_string(code) + " " + Narrow(text));
        if (throwOnUpdate)
            throw std::runtime_error("view failed");
    }
    _bstr_t GetControlList() override { return _bstr_t(L""); }
    void RefreshEnableStates() override { m_log.push_back(m_name + ":RefreshEnableStates"); }
    // The suffix " active" is added when the view is closed without having been deactivated first,
    // so a test can check the order of Deactivate and Close from this one entry. Closing doesn't
    // change the active flag.
    void Close() override
    {
        m_log.push_back(m_name + std::string(":Close") + (active ? " active" : ""));
        if (throwOnClose)
            throw std::runtime_error("close failed");
    }
    void Relayout() override {}
    ViewSummarizedInfo GetSummarizedInfo() override { return ViewSummarizedInfo(); }
    SIZE GetPreferredSize() override { return preferred; }
    bool IsLayoutView() override { return m_layoutView; }

    SIZE preferred{0, 0};
    bool active = false;
    bool throwOnUpdate = false;
    bool throwOnClose = false;

private:
    CallLog& m_log;
    std::string m_name;
    HWND m_window;
    bool m_layoutView;
    bool* m_deleted;
};

// A custom dialog that logs its updates, its deactivation and its deletion. As with the view, the
// log has to outlive it.
class FakeDialog : public ICustomDialog {
public:
    FakeDialog(CallLog& log, std::string name, HWND window = nullptr)
        : m_log(log), m_name(std::move(name)), m_window(window)
    {
    }
    ~FakeDialog() override { m_log.push_back(m_name + ":deleted"); }
    void UpdateUI(long code, const _bstr_t& text) override
    {
        m_log.push_back(m_name + ":UpdateUI " + std::to_string(code) + " " + Narrow(text));
    }
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return active; }
    // Unlike FakeView, activation sets the flag without a log entry; a test checks it through the
    // active field.
    void Activate() override { active = true; }
    void Deactivate() override
    {
        active = false;
        m_log.push_back(m_name + ":Deactivate");
    }
    void AttachToHost(IApplicationView*) override {}
    void SetParentWindow(HWND) override {}
    bool PreventsTabChange() override { return false; }
    bool active = false;

private:
    CallLog& m_log;
    std::string m_name;
    HWND m_window;
};

// A screen area as the controller sees it: notifications and visibility.
class FakeArea : public IInternalUpdateUI, public IWindowVisibility {
public:
    FakeArea(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void UpdateUI(long code, const _bstr_t& text) override
    {
        m_log.push_back(m_name + ":UpdateUI " + std::to_string(code) + " " + Narrow(text));
        // Thrown after logging, so a test can see both that the area was reached and how its
        // caller goes on after the failure.
        if (throwOnUpdate)
            throw std::runtime_error("malformed DTMInfo");
    }
    // Logs every call, even one that repeats the current state, so redundant switches show up in
    // the log.
    void SetVisible(bool v) override
    {
        visible = v;
        m_log.push_back(m_name + ":SetVisible " + (v ? "true" : "false"));
    }
    bool IsVisible() override { return visible; }
    bool visible = true;
    bool throwOnUpdate = false;

private:
    CallLog& m_log;
    std::string m_name;
};

// The edit model of the tests: records every call and event; HandleEvent runs the test's answer.
class FakeEditModel : public IUIEditModel {
public:
    explicit FakeEditModel(CallLog& log) : m_log(log) {}
    // Keeps the two pointers without owning them and notes whether a DTM came along: without one,
    // the ids "i" and "p" give "edit:Initialize nodtm i p". The fields are set before the possible
    // throw, so they remain filled after a failed initialisation.
    void Initialize(IUIController* c, ITextResource* t, const CComPtr<IUnknown>& dtm, const _bstr_t& invokeId,
                    const _bstr_t& progId) override
    {
        controller = c;
        texts = t;
        m_log.push_back("edit:Initialize " + std::string(dtm ? "dtm " : "nodtm ") + Narrow(invokeId) + " " +
                        Narrow(progId));
        if (throwOnInitialize)
            throw std::runtime_error("initialize failed");
    }
    void SetFunctionCall(const _bstr_t& call) override
    {
        functionCall = call;
        m_log.push_back("edit:SetFunctionCall");
    }
    void Start() override
    {
        m_log.push_back("edit:Start");
        if (throwOnStart)
            throw std::runtime_error("start failed");
    }
    void SetUserLevel(const _bstr_t& level) override { m_log.push_back("edit:SetUserLevel " + Narrow(level)); }
    // The entry ends in " dispatching" when the controller reports that it is in the middle of an
    // event. Before Initialize the controller is null and the suffix is left out. The kind is
    // stored before the test's answer runs, so a nested event raised from onEvent comes later in
    // events than the one that caused it.
    bool HandleEvent(CUIEventBase* event) override
    {
        m_log.push_back("edit:HandleEvent " + std::to_string(event->GetKind()) +
                        (controller && controller->IsDispatchingEvent() ? " dispatching" : ""));
        events.push_back(event->GetKind());
        // A set onEvent decides the result alone; handled counts only while onEvent is empty.
        return onEvent ? onEvent(event) : handled;
    }
    bool IsInputEnabled() override { return inputEnabled; }
    // The question is logged whatever the answer, so a test can tell a refused close from one that
    // never asked the model.
    bool CanClose() override
    {
        m_log.push_back("edit:CanClose");
        return canClose;
    }
    void ReleaseDtm() override { m_log.push_back("edit:ReleaseDtm"); }
    void UpdateSummarizedStatus(long viewId) override
    {
        m_log.push_back("edit:UpdateSummarizedStatus " + std::to_string(viewId));
    }
    void ShowHelp(long viewId, DWORD id) override
    {
        m_log.push_back("edit:ShowHelp " + std::to_string(viewId) + " " + std::to_string(id));
    }
    void UpdateUI(long code, const _bstr_t& text) override
    {
        m_log.push_back("edit:UpdateUI " + std::to_string(code) + " " + Narrow(text));
        // Runs after the entry is written, so whatever the callback logs follows the update that
        // triggered it.
        if (onUpdate)
            onUpdate(code, text);
    }

    // Both pointers stay null until Initialize and are not released here; the test has to keep the
    // objects alive while the model may use them.
    IUIController* controller = nullptr;
    ITextResource* texts = nullptr;
    _bstr_t functionCall;
    // The kinds in order of arrival, for tests that compare numbers instead of log texts.
    std::vector<int> events;
    std::function<bool(CUIEventBase*)> onEvent;
    std::function<void(long, const _bstr_t&)> onUpdate;
    bool handled = true;
    bool inputEnabled = true;
    bool canClose = true;
    bool throwOnInitialize = false;
    bool throwOnStart = false;

private:
    CallLog& m_log;
};

} // namespace shelltest
