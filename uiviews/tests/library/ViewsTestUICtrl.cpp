/*
 * Answers the tests' questions about a running control by reading its edit model and its UI
 * controller on the spot; nothing is cached, so two calls may differ while the DTM works. State is
 * returned as text under a key, windows as handles, and actions go through the controller's own
 * event path. What concerns the method page first passes one check that the page is the current
 * view. The two factories are shared by all controls in the process, and the templates are
 * instantiated at the end for both variants.
 */
#include "uiviews/tests/library/ViewsTestUICtrl.h"

#include "platform/controls/StatusBar.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/editmodel/MethodProxy.h"
#include "uiframework/shell/MethodApplicationView.h"
#include "uiframework/shell/StatusArea.h"
#include "uiframework/shell/UIEvents.h"
#include "uiviews/LinTableDlg.h"

#include <string>
#include <vector>

namespace viewstest {

namespace {

// Copies the text into a new BSTR that the caller must free. An empty text gives an empty string,
// not null, so null after the allocation can only mean that memory ran out.
HRESULT Give(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

const wchar_t* Flag(bool value)
{
    return value ? L"true" : L"false";
}

// The text of the status bar's message pane below the control's window.
std::wstring StatusMessage(HWND control)
{
    HWND bar = control ? ::GetDlgItem(control, CStatusArea::kStatusBarId) : nullptr;
    if (!bar)
        return std::wstring();
    // The low word holds the length, the high word the drawing style of the pane. For five
    // characters the mask leaves 5, and the buffer below gets 6 places for the closing null.
    const LRESULT length = ::SendMessageW(bar, SB_GETTEXTLENGTHW, CStatusArea::kMessagePane, 0) & 0xFFFF;
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(bar, SB_GETTEXTW, CStatusArea::kMessagePane, reinterpret_cast<LPARAM>(text.data()));
    return std::wstring(text.data());
}

// The method page while it is the current view; null otherwise.
CMethodApplicationView* ShownPage(CUIController& controller)
{
    // The page may stay registered while another view shows, so the current id is compared before
    // the view is fetched.
    if (controller.GetCurrentViewId() != CMethodProxy::kMethodViewId)
        return nullptr;
    return dynamic_cast<CMethodApplicationView*>(controller.GetView(CMethodProxy::kMethodViewId));
}

} // namespace

CBuiltInViewFactory& ViewFactory()
{
    // Made on the first call and kept until the process ends.
    static CBuiltInViewFactory factory;
    return factory;
}

CCustomControlFactory& CustomControls()
{
    static CCustomControlFactory factory;
    return factory;
}

template <const EditModelFeatures& Variant> HRESULT CViewsTestUICtrl<Variant>::GetState(BSTR name, BSTR* value)
{
    // A null name becomes the empty key, which matches nothing below and ends in E_INVALIDARG.
    const std::wstring key = name ? name : L"";
    CEditModel& model = this->m_ownEditModel;
    CUIController& controller = this->Controller();
    if (key == L"variant")
        return Give(model.Features().name, value);
    if (key == L"online")
        return Give(Flag(model.IsOnline()), value);
    if (key == L"methodState")
        return Give(std::to_wstring(model.GetMethodProxy().GetState()), value);
    if (key == L"uploadState")
        return Give(std::to_wstring(model.GetUploader().GetState()), value);
    if (key == L"exportRunning")
        return Give(Flag(model.IsExportRunning()), value);
    if (key == L"privateDialogs")
        return Give(Flag(controller.IsPrivateDialogEnabled()), value);
    if (key == L"userLevel")
        return Give(controller.GetUserLevel().wstr(), value);
    if (key == L"currentView")
        return Give(std::to_wstring(controller.GetCurrentViewId()), value);
    if (key == L"statusMessage")
        return Give(StatusMessage(this->m_hWnd), value);
    if (key == L"linTableIcon") {
        auto* table = dynamic_cast<CLinTableDlg*>(controller.GetView(kLinTableViewId));
        // A missing view gives an empty text with S_OK, which a test can tell from any icon id.
        return Give(table ? std::to_wstring(table->GetTableIcon()) : std::wstring(), value);
    }
    if (key == L"pageButtons") {
        std::wstring tags;
        // Without a shown page the list stays empty and the call still succeeds. Other controls on
        // the page are skipped; two buttons tagged A and B give A,B.
        if (CMethodApplicationView* page = ShownPage(controller))
            for (const auto& [id, control] : page->GetControls())
                if (dynamic_cast<CFdtButtonControl*>(control))
                    tags += (tags.empty() ? L"" : L",") + control->GetTag().wstr();
        return Give(tags, value);
    }
    if (key == L"pageTexts") {
        std::wstring texts;
        // The callback captures nothing, so the string travels through the LPARAM. Nested child
        // windows are visited too, and those without text add no line.
        if (CMethodApplicationView* page = ShownPage(controller))
            ::EnumChildWindows(
                page->GetHwnd(),
                [](HWND child, LPARAM collected) -> BOOL {
                    wchar_t text[512] = {};
                    ::GetWindowTextW(child, text, 512);
                    if (text[0])
                        *reinterpret_cast<std::wstring*>(collected) += std::wstring(text) + L"\n";
                    // Keeps the enumeration going; FALSE would end it after this window.
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&texts));
        return Give(texts, value);
    }
    if (key == L"views") {
        std::wstring ids;
        for (const auto& [id, view] : controller.GetViews())
            ids += (ids.empty() ? L"" : L",") + std::to_wstring(id);
        return Give(ids, value);
    }
    return E_INVALIDARG;
}

template <const EditModelFeatures& Variant> HRESULT CViewsTestUICtrl<Variant>::GetViewWindow(LONG id, HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    CUIController& controller = this->Controller();
    // These two are custom dialogs, not registered views, so GetView is not asked for them. When
    // nothing is found, the result is S_OK with a null window.
    if (id == kGuidedSetupDialogId || id == kSystemDateTimeDialogId) {
        if (ICustomDialog* dialog = controller.GetCustomDialog(id))
            *window = dialog->GetHwnd();
    } else if (IApplicationView* view = controller.GetView(id)) {
        *window = view->GetHwnd();
    }
    return S_OK;
}

template <const EditModelFeatures& Variant> HRESULT CViewsTestUICtrl<Variant>::ActivateView(LONG viewId)
{
    CUIController& controller = this->Controller();
    // An unknown id is refused here, before the current view is touched.
    if (!controller.GetView(viewId))
        return E_INVALIDARG;
    controller.ActivateView(viewId);
    return S_OK;
}

template <const EditModelFeatures& Variant>
HRESULT CViewsTestUICtrl<Variant>::FireAction(LONG actionId, BSTR text, VARIANT_BOOL* handled)
{
    // Checked before the event is fired, so a call without a place for the answer has no effect on
    // the control.
    if (!handled)
        return E_POINTER;
    CActionEventImpl event(actionId);
    // The true makes _bstr_t copy the text, so the caller's string stays the caller's to free.
    event.SetText(_bstr_t(text, true));
    *handled = this->Controller().FireEvent(&event) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <const EditModelFeatures& Variant> HRESULT CViewsTestUICtrl<Variant>::GetPageButton(BSTR tag, HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    const _bstr_t wanted(tag, true);
    // The loop runs to its end, so of several buttons with the same tag the last one counts. No
    // shown page and no matching tag both end in E_INVALIDARG.
    if (CMethodApplicationView* page = ShownPage(this->Controller()))
        for (const auto& [id, control] : page->GetControls())
            if (auto* button = dynamic_cast<CFdtButtonControl*>(control); button && control->GetTag() == wanted)
                *window = button->m_hWnd;
    return *window ? S_OK : E_INVALIDARG;
}

// The member templates are defined in this source file, so the code for each variant must be
// generated here. A further variant needs its own line, or linking fails.
template class CViewsTestUICtrl<kOnlineFeatures>;
template class CViewsTestUICtrl<kObserveFeatures>;

} // namespace viewstest
