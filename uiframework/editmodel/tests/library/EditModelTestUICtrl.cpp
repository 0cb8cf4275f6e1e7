#include "uiframework/editmodel/tests/library/EditModelTestUICtrl.h"

#include <cstdint>
#include <string>

namespace edittest {

namespace {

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

} // namespace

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
    if (key == L"refreshTimer")
        return Give(Flag(model.GetTimerView() && model.GetTimerView()->IsRefreshTimerRunning()), value);
    if (key == L"parameterAccess")
        return Give(Flag(model.GetParameterAccess() != nullptr), value);
    if (key == L"navigationHidden")
        return Give(Flag(controller.IsNavigationAreaHidden()), value);
    if (key == L"ratio")
        return Give(std::to_wstring(controller.GetNavigationAreaRatio()), value);
    if (key == L"views") {
        std::wstring ids;
        for (const auto& [id, view] : controller.GetViews())
            ids += (ids.empty() ? L"" : L",") + std::to_wstring(id);
        return Give(ids, value);
    }
    if (key == L"currentView")
        return Give(std::to_wstring(controller.GetCurrentViewId()), value);
    if (key == L"navigationTree")
        return Give(std::to_wstring(reinterpret_cast<std::uintptr_t>(this->NavigationTree())), value);
    if (key == L"viewTexts") {
        std::wstring texts;
        IApplicationView* view = controller.GetView(controller.GetCurrentViewId());
        HWND window = view ? view->GetHwnd() : nullptr;
        if (window)
            EnumChildWindows(
                window,
                [](HWND child, LPARAM collected) -> BOOL {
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
    CTextDataSetEventImpl event(this->Controller().GetCurrentViewId(), 20001, _bstr_t(tag, true), _bstr_t(value, true),
                                true, false);
    *handled = this->Controller().FireEvent(&event) ? VARIANT_TRUE : VARIANT_FALSE;
    return Give(event.GetErrorText().wstr(), error);
}

template class CEditModelTestUICtrl<kOnlineFeatures>;
template class CEditModelTestUICtrl<kObserveFeatures>;
template class CEditModelTestUICtrl<kSimulationFeatures>;
template class CEditModelTestUICtrl<kDiagnosisFeatures>;

} // namespace edittest
