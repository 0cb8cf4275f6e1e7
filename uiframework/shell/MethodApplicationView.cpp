/*
 * Refreshes the page's buttons and static texts on top of the base view's state handling. Both
 * methods do nothing without a controller, update the base state first and then walk the view's
 * control map.
 */
#include "uiframework/shell/MethodApplicationView.h"

#include "dtmframework/foundation/StringUtilities.h"
#include "uiframework/shell/UIHelpers.h"

void CMethodApplicationView::UpdateViewState(int state)
{
    if (!m_controller)
        return;
    Base::UpdateViewState(state);
    const _bstr_t continueText = m_textResource ? m_textResource->GetText(_bstr_t(L"lContinue")) : _bstr_t(L"");
    // Asked only after the base update, so that the buttons follow the new state.
    const bool invalid = GetViewState() == 4;
    for (auto& [id, control] : m_controls) {
        if (ControlKindOf(control) != FdtControlKind::Button)
            continue;
        // Without a text resource no button counts as the continue button.
        if (m_textResource && CStringUtilities::Equals(control->GetTag(), continueText, true))
            if (auto* button = dynamic_cast<IFdtButtonControl*>(control))
                button->SetEnabled(!invalid);
        control->UpdateEnableState();
    }
}

void CMethodApplicationView::SetStaticTextById(const _bstr_t& idText, const _bstr_t& text)
{
    if (!m_controller)
        return;
    Base::UpdateViewState(0);
    const long id = BstrToLong(idText);
    // Controls sharing the id all get the text.
    for (auto& [controlId, control] : m_controls)
        if (ControlKindOf(control) == FdtControlKind::StaticText && control->GetControlId() == id)
            control->SetLabel(text);
}
