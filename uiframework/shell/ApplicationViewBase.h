// The scrolling views of a control's right pane: a child dialog holding the controls of one view
// of the layout description, keyed by control id, placed by the view's layout manager, scrolled
// when they do not fit, with one tooltip window for their tips. The view hands each control its
// ControlData by tag and sums the controls' states into the view state that the tree shows. The view
// contract is a virtual base, so that a view can also answer an interface that extends it.
#pragma once

#include "dtmframework/foundation/BaseException.h"
#include "platform/controls/ToolTips.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Painting.h"
#include "platform/ui/ScrollImpl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/editmodel/ScreenLock.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/ApplicationViewLayout.h"
#include "uiframework/shell/ApplicationViewSupport.h"
#include "uiframework/shell/ControlDataIndex.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/FdtControlRoles.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/LayoutManager.h"
#include "uiframework/shell/MessageHooks.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"

#include <map>

// T is the concrete dialog class, which the ATL and WTL bases call without virtual dispatch, and
// t_nIDD its dialog resource. The view owns its controls and its layout manager, while the
// controller and the text resource are borrowed and must outlive their use here.
template <class T, int t_nIDD>
class CApplicationViewBase : public ATL::CAxDialogImpl<T>,
                             public WTL::CScrollImpl<T>,
                             public virtual IApplicationView,
                             public IApplicationViewLayout {
public:
    enum { IDD = t_nIDD };
    using ControlMap = std::map<int, IFdtControl*>;
    using Scroll = WTL::CScrollImpl<T>;

    // The view's own handlers come first; messages they do not take go on to the scrolling base.
    BEGIN_MSG_MAP(CApplicationViewBase)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ENSURE_CHILD_VISIBLE, OnEnsureChildVisible)
    MESSAGE_HANDLER(WM_HELP, OnHelp)
    CHAIN_MSG_MAP(Scroll)
    END_MSG_MAP()

    CApplicationViewBase() = default;
    // A copy would delete the same controls and layout manager a second time.
    CApplicationViewBase(const CApplicationViewBase&) = delete;
    CApplicationViewBase& operator=(const CApplicationViewBase&) = delete;

    ~CApplicationViewBase() override
    {
        // The forwarding was registered with the address of m_toolTip, so it must end before that
        // member goes.
        UnregisterMouseForwarding(&m_toolTip);
        if (m_toolTip.m_hWnd && ::IsWindow(m_toolTip.m_hWnd))
            ::DestroyWindow(m_toolTip.m_hWnd);
        m_toolTip.m_hWnd = nullptr;
        // The manager goes before the controls, so it does not outlive the layout items that
        // AddControl gave it.
        delete m_layoutManager;
        m_layoutManager = nullptr;
        // A shared control is the view's stand-in for a dialog of the controller: the view deletes the
        // stand-in, the dialog stays the controller's (Close has given it back).
        for (auto& [id, control] : m_controls)
            delete control;
        m_controls.clear();
    }

    // Only stores the id. Controls receive it in AddControl, so it has to be set before they are
    // added.
    virtual void SetViewId(int viewId) { m_viewId = viewId; }
    void SetTextResource(ITextResource* texts) { m_textResource = texts; }
    ITextResource* GetTextResource() const { return m_textResource; }
    IUIController* GetController() const { return m_controller; }
    const ControlMap& GetControls() const { return m_controls; }
    HWND GetToolTipWindow() const { return m_toolTip.m_hWnd; }
    UINT GetToolInfoSize() const { return m_toolInfoSize; }

    // True when the view took the control; false when it holds a control of that id already, and
    // the control stays the caller's.
    bool AddControl(IFdtControl* control)
    {
        if (!control)
            return false;
        const int id = static_cast<int>(control->GetControlId());
        if (m_controls.count(id))
            return false;
        m_controls.emplace(id, control);
        // Only a manager that is already set receives the control; SetLayoutManager does not pass
        // on earlier ones. If AddItem throws, the error is logged and the view still keeps and
        // owns the control, so the result is true.
        if (m_layoutManager) {
            try {
                m_layoutManager->AddItem(dynamic_cast<ILayoutItem*>(control));
            } catch (...) {
                LogCurrentException(FRAMEWORK_LOCATION(L"CApplicationViewBase::AddControl"));
            }
        }
        control->SetViewId(m_viewId);
        return true;
    }

    // IApplicationView
    int GetViewId() override { return m_viewId; }
    HWND GetHwnd() override { return this->m_hWnd; }
    bool IsActive() override { return m_active; }
    // Shared controls are attached and positioned before the custom dialogs are activated. A
    // second call without Deactivate between does nothing.
    void Activate() override
    {
        if (m_active)
            return;
        for (auto& [id, control] : m_controls) {
            if (!control->IsSharedControl())
                continue;
            control->AttachToView(this);
            control->Reposition();
        }
        ForEachCustomDialog([](IFdtCustomDialogControl* dialog) { dialog->ActivateDialog(); });
        m_active = true;
        if (m_toolTip.m_hWnd)
            RegisterMouseForwarding(this->m_hWnd, &m_toolTip);
    }
    // Shared controls stay attached here; it is Close that gives them back.
    void Deactivate() override
    {
        if (!m_active)
            return;
        UnregisterMouseForwarding(&m_toolTip);
        ForEachCustomDialog([](IFdtCustomDialogControl* dialog) { dialog->DeactivateDialog(); });
        m_active = false;
    }
    void UpdateControlData(const _bstr_t& controlDataXml) override
    {
        CControlDataIndex index;
        // Text that does not load leaves the controls with the data they had.
        if (index.Load(controlDataXml))
            UpdateControls(index);
    }
    void UpdateControlDataFrom(IXMLDOMDocument2* viewData) override
    {
        CControlDataIndex index;
        index.Load(viewData);
        UpdateControls(index);
    }
    bool ShowsTag(const _bstr_t& tag) override
    {
        for (auto& [id, control] : m_controls)
            if (control->GetTag() == tag)
                return true;
        return false;
    }
    void SetController(IUIController* controller) override { m_controller = controller; }
    bool GetScrollOffset(POINT& offset) override
    {
        // The qualifier is needed: a plain GetScrollOffset would find this override and call
        // itself without end.
        Scroll::GetScrollOffset(offset);
        return true;
    }
    void SetScrollOffset(POINT offset) override { Scroll::SetScrollOffset(offset, TRUE); }
    // The tooltip window and the structure size are both set in OnInitDialog; until then a null
    // handle and a size of 0 are passed on.
    void AddToolTip(HWND control, const _bstr_t& text) override
    {
        AddViewToolTip(m_toolTip.m_hWnd, m_toolInfoSize, control, text);
    }
    void RemoveToolTip(HWND control) override { RemoveViewToolTip(m_toolTip.m_hWnd, m_toolInfoSize, control); }
    // The argument is not used; the state is worked out afresh from the controls. Without a
    // controller even the stored summary stays as it is.
    void UpdateViewState(int) override
    {
        if (!m_controller)
            return;
        // On equal states the control with the lowest id keeps the tag.
        int highest = 0;
        _bstr_t tag;
        for (auto& [id, control] : m_controls) {
            const int state = control->GetState();
            // Strictly greater, starting at 0: with control 3 in state 2 and controls 7 and 9 in
            // state 4, the tag comes from 7. If every control is in state 0, the tag stays empty.
            if (state > highest) {
                highest = state;
                tag = control->GetTag();
            }
        }
        const int viewState = ViewStateOfControlState(highest);
        // Compares the state alone: when another control causes the same view state, the summary
        // keeps the earlier tag and the controller is not told.
        if (viewState == m_summary.state)
            return;
        // The summary is complete before the controller is told, so that it can read the new state
        // through GetSummarizedInfo during the call.
        m_summary.viewId = m_viewId;
        m_summary.state = viewState;
        m_summary.tag = tag;
        m_controller->OnViewStateChanged(m_viewId);
    }
    int GetViewState() override { return m_summary.state; }
    void UpdateUI(int, const _bstr_t&) override {}
    _bstr_t GetControlList() override { return BuildControlList(m_viewId, m_controls); }
    void RefreshEnableStates() override
    {
        for (auto& [id, control] : m_controls)
            control->UpdateEnableState();
    }
    void Close() override
    {
        HWND main = m_controller ? m_controller->GetMainWindow() : nullptr;
        for (auto& [id, control] : m_controls)
            if (control->IsSharedControl())
                control->DetachFromView(main);
    }
    void Relayout() override
    {
        if (!m_layoutManager)
            return;
        // The position is kept in its own variable and set again after Arrange, because
        // SetScrollSize of this view moves it to the origin and Arrange receives a pointer to the
        // other copy.
        POINT taken{};
        Scroll::GetScrollOffset(taken);
        SIZE offset{taken.x, taken.y};
        m_layoutManager->Arrange(&offset);
        Scroll::SetScrollOffset(taken, TRUE);
    }
    ViewSummarizedInfo GetSummarizedInfo() override { return m_summary; }
    // The current outer size of the window, or 0 x 0 before it exists.
    SIZE GetPreferredSize() override
    {
        RECT r{};
        if (this->m_hWnd)
            ::GetWindowRect(this->m_hWnd, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    bool IsLayoutView() override { return true; }

    // IApplicationViewLayout
    ILayoutManager* GetLayoutManager() override { return m_layoutManager; }
    // Takes ownership and deletes the previous manager; null just removes it. Without the equality
    // test, setting the same manager again would delete the one being kept.
    void SetLayoutManager(ILayoutManager* manager) override
    {
        if (manager == m_layoutManager)
            return;
        delete m_layoutManager;
        m_layoutManager = manager;
    }
    // Scrolls back to the origin before the extent changes. A caller that wants to keep the
    // position must save it and set it again, as Relayout does.
    void SetScrollSize(SIZE extent) override
    {
        Scroll::SetScrollOffset(0, 0, TRUE);
        Scroll::SetScrollSize(extent, TRUE, true);
    }

protected:
    // Each control takes the ControlData of its tag; a changed extent arranges the view again.
    void UpdateControls(const CControlDataIndex& index)
    {
        // Update stands before the || so that it runs for every control with data; the other way
        // round, the first change would stop all later controls from being updated. A control
        // whose tag is not in the index keeps its data.
        bool changed = false;
        for (auto& [id, control] : m_controls)
            if (IXMLDOMNode* data = index.Find(control->GetTag()))
                changed = control->Update(data) || changed;
        if (!changed || !m_layoutManager)
            return;
        // The lock is a local object, so it lasts until Arrange has returned.
        const CScreenLock lock(m_controller ? m_controller->GetMainWindow() : nullptr);
        SIZE offset{this->m_ptOffset.x, this->m_ptOffset.y};
        m_layoutManager->Arrange(&offset);
    }
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_toolInfoSize = ViewToolInfoSize();
        this->SetScrollExtendedStyle(WTL::SCRL_SCROLLCHILDREN | WTL::SCRL_ERASEBACKGROUND);
        if (!m_toolTip.m_hWnd && this->m_hWnd)
            m_toolTip.m_hWnd = CreateViewToolTip(this->m_hWnd);
        // 0 tells the dialog manager not to set the keyboard focus, so that creating a view does
        // not move it.
        return 0;
    }
    LRESULT OnEnsureChildVisible(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        HWND child = reinterpret_cast<HWND>(wParam);
        if (!child || !::IsWindow(child))
            return 0;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, this->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        POINT offset{};
        // The child's rectangle is relative to the visible part; adding the offset makes it
        // relative to the whole content. A child 350 below the top edge, in a view scrolled by
        // 200, lies at 550.
        Scroll::GetScrollOffset(offset);
        ::OffsetRect(&r, offset.x, offset.y);
        RECT client{};
        ::GetClientRect(this->m_hWnd, &client);
        Scroll::SetScrollOffset(OffsetShowingChild(r, offset, SIZE{client.right, client.bottom}), TRUE);
        return 0;
    }
    // Sends the view's own id with the context id. The message counts as handled even without a
    // controller, so it does not travel on to the parent window.
    LRESULT OnHelp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (m_controller && info)
            m_controller->ShowHelp(m_viewId, static_cast<DWORD>(info->dwContextId));
        return 1;
    }

    // Visits custom dialogs in ascending order of control id. A control of that kind without the
    // interface is skipped.
    template <class Call> void ForEachCustomDialog(Call call)
    {
        for (auto& [id, control] : m_controls)
            if (ControlKindOf(control) == FdtControlKind::CustomDialog)
                if (auto* dialog = dynamic_cast<IFdtCustomDialogControl*>(control))
                    call(dialog);
    }

    IUIController* m_controller = nullptr;
    int m_viewId = 0;
    ILayoutManager* m_layoutManager = nullptr;
    ITextResource* m_textResource = nullptr;
    // Owned. The order of the ids decides which control gives its tag when states are equal.
    ControlMap m_controls;
    ATL::CWindow m_toolTip;
    bool m_active = false;
    // Holds state 0 and view 0 until UpdateViewState first finds a different state.
    ViewSummarizedInfo m_summary;
    UINT m_toolInfoSize = 0;
};
