/*
 * Answers a test's questions about a running control by name and plays user input into it.
 * Questions are read from the control's own edit model and its controller, and the answers go back
 * as text. Input is fired as an event through the controller, as the real controls do, so it takes
 * the same path to the edit model. Apart from loading a layout, the input and window methods work
 * on the current view, so the wanted view must be activated first.
 */
#include "uiframework/editmodel/tests/library/EditModelTestUICtrl.h"

#include "dtmframework/foundation/Conversions.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/MethodApplicationView.h"

#include <cstdint>
#include <string>

namespace edittest {

namespace {

// Allocates by length, so an empty text still gives a valid, empty string and S_OK. The caller
// owns the result and releases it with SysFreeString. A null out is refused here, which spares the
// callers that check.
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

// The control of the tag among the view's, for the two kinds of view the tests show.
IFdtControl* ControlOfTag(IApplicationView* view, const _bstr_t& tag)
{
    // Generic, so that one search serves the control maps of both view classes. Empty entries are
    // skipped and the first control with the tag wins.
    const auto find = [&](const auto& controls) -> IFdtControl* {
        for (const auto& [id, control] : controls)
            if (control && control->GetTag() == tag)
                return control;
        return nullptr;
    };
    // A dynamic_cast of a null view gives null, so callers may pass what GetView returned without
    // checking it; no view and a view of another kind both end in nullptr.
    if (auto* page = dynamic_cast<CMethodApplicationView*>(view))
        return find(page->GetControls());
    if (auto* generic = dynamic_cast<CGenericApplicationView*>(view))
        return find(generic->GetControls());
    return nullptr;
}

} // namespace

// The factory is built on the first call, not at load time, and every caller gets the same object.
CEditModelTestControlFactory& TestControlFactory()
{
    static CEditModelTestControlFactory factory;
    return factory;
}

// The names are compared one by one with their letter case. A null name becomes an empty key,
// which matches none of them and ends in E_INVALIDARG with the output untouched.
template <const EditModelFeatures& Variant>
HRESULT CEditModelTestUICtrl<Variant>::GetEditModelState(BSTR name, BSTR* value)
{
    const std::wstring key = name ? name : L"";
    CEditModel& model = this->m_ownEditModel;
    CUIController& controller = this->Controller();
    if (key == L"variant")
        return Give(model.Features().name, value);
    if (key == L"online")
        return Give(Flag(model.IsOnline()), value);
    // The timer view can be null, so it is tested first; without one the timer counts as not
    // running.
    if (key == L"refreshTimer")
        return Give(Flag(model.GetTimerView() && model.GetTimerView()->IsRefreshTimerRunning()), value);
    if (key == L"parameterAccess")
        return Give(Flag(model.GetParameterAccess() != nullptr), value);
    if (key == L"navigationHidden")
        return Give(Flag(controller.IsNavigationAreaHidden()), value);
    if (key == L"ratio")
        return Give(std::to_wstring(controller.GetNavigationAreaRatio()), value);
    if (key == L"currentView")
        return Give(std::to_wstring(controller.GetCurrentViewId()), value);
    if (key == L"methodState")
        return Give(std::to_wstring(model.GetMethodProxy().GetState()), value);
    if (key == L"pages")
        return Give(std::to_wstring(this->m_ownEditModel.pages), value);
    if (key == L"ends")
        return Give(std::to_wstring(this->m_ownEditModel.ends), value);
    if (key == L"lastEnd")
        return Give(this->m_ownEditModel.lastEnd.length() ? this->m_ownEditModel.lastEnd.wstr() : L"", value);
    if (key == L"pageControls") {
        // Without a method page the answer is an empty text with S_OK, not an error.
        IApplicationView* page = controller.GetView(CMethodProxy::kMethodViewId);
        return Give(page ? page->GetControlList().wstr() : L"", value);
    }
    if (key == L"views") {
        std::wstring ids;
        // The comma goes before each id but the first: the views 5 and 7 give "5,7", and no view
        // gives an empty text.
        for (const auto& [id, view] : controller.GetViews())
            ids += (ids.empty() ? L"" : L",") + std::to_wstring(id);
        return Give(ids, value);
    }
    if (key == L"uploadState")
        return Give(std::to_wstring(model.GetUploader().GetState()), value);
    if (key == L"navigationTree")
        return Give(std::to_wstring(reinterpret_cast<std::uintptr_t>(this->NavigationTree())), value);
    if (key == L"viewTexts") {
        std::wstring texts;
        IApplicationView* view = controller.GetView(controller.GetCurrentViewId());
        HWND window = view ? view->GetHwnd() : nullptr;
        // The callback can capture nothing, as it must convert to a plain function pointer, so the
        // collecting string travels through the LPARAM. Its address stays valid because
        // EnumChildWindows returns only after the last callback. Windows nested deeper are
        // enumerated too.
        if (window)
            EnumChildWindows(
                window,
                [](HWND child, LPARAM collected) -> BOOL {
                    // Holds 511 characters and the terminator; a longer window text is cut.
                    wchar_t text[512] = {};
                    GetWindowTextW(child, text, 512);
                    if (text[0])
                        *reinterpret_cast<std::wstring*>(collected) += std::wstring(text) + L"\n";
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&texts));
        return Give(texts, value);
    }
    return E_INVALIDARG;
}

template <const EditModelFeatures& Variant>
HRESULT CEditModelTestUICtrl<Variant>::EnterText(BSTR tag, BSTR value, VARIANT_BOOL* handled, BSTR* error)
{
    if (!handled || !error)
        return E_POINTER;
    // The copying form of _bstr_t leaves the caller's strings in the caller's ownership. The event
    // has to outlive FireEvent, because the error text is read back from it afterwards.
    CTextDataSetEventImpl event(this->Controller().GetCurrentViewId(), 20001, _bstr_t(tag, true), _bstr_t(value, true),
                                true, false);
    *handled = this->Controller().FireEvent(&event) ? VARIANT_TRUE : VARIANT_FALSE;
    return Give(event.GetErrorText().wstr(), error);
}

template <const EditModelFeatures& Variant>
HRESULT CEditModelTestUICtrl<Variant>::ShowTestView(BSTR layout, LONG viewId)
{
    CUIController& controller = this->Controller();
    controller.LoadLayout(_bstr_t(layout, true));
    // An unknown id is refused only after the layout has been loaded, so the new layout stays.
    // E_FAIL means that the view exists but did not become the current one.
    if (!controller.GetView(viewId))
        return E_INVALIDARG;
    controller.ActivateView(viewId);
    return controller.GetCurrentViewId() == viewId ? S_OK : E_FAIL;
}

template <const EditModelFeatures& Variant>
HRESULT CEditModelTestUICtrl<Variant>::GetButtonWindow(BSTR tag, HWND* window)
{
    if (!window)
        return E_POINTER;
    CUIController& controller = this->Controller();
    // A control of another kind with this tag fails the cast and is answered like a missing one: a
    // null window and E_INVALIDARG.
    auto* button = dynamic_cast<CFdtButtonControl*>(
        ControlOfTag(controller.GetView(controller.GetCurrentViewId()), _bstr_t(tag, true)));
    *window = button ? button->m_hWnd : nullptr;
    return *window ? S_OK : E_INVALIDARG;
}

template <const EditModelFeatures& Variant>
HRESULT CEditModelTestUICtrl<Variant>::SelectChoice(BSTR tag, BSTR choiceTag, VARIANT_BOOL* handled)
{
    if (!handled)
        return E_POINTER;
    CUIController& controller = this->Controller();
    const long viewId = controller.GetCurrentViewId();
    IFdtControl* combo = ControlOfTag(controller.GetView(viewId), _bstr_t(tag, true));
    if (!combo)
        return E_INVALIDARG;
    const _bstr_t choice(choiceTag, true);
    // The event carries the control's own id and tag. The choice is made from its tag alone: "3"
    // serves as both texts and, read as decimal, as the number 3.
    CComboBoxSetEventImpl event(viewId, combo->GetControlId(), combo->GetTag(),
                                CChoice(choice, choice, CConversions::to_ulong(choice.c_str(), 10)), 0, false);
    *handled = controller.FireEvent(&event) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The member templates are defined in this source file only, so each variant must be instantiated
// here for other sources to link to it.
template class CEditModelTestUICtrl<kOnlineFeatures>;
template class CEditModelTestUICtrl<kObserveFeatures>;
template class CEditModelTestUICtrl<kSimulationFeatures>;
template class CEditModelTestUICtrl<kDiagnosisFeatures>;

} // namespace edittest
