// The page on which a device method shows its dialog (a MethodView of the layout description, on
// dialog 106): its continue button is disabled while a control holds an invalid modified value,
// and the method sets the texts of its static text controls by control id. Notifications of its
// child controls go back to the child that sent them, so that its buttons answer their clicks.
#pragma once

#include "uiframework/shell/ApplicationViewBase.h"

class CMethodApplicationView : public CApplicationViewBase<CMethodApplicationView, 106> {
public:
    using Base = CApplicationViewBase<CMethodApplicationView, 106>;

    BEGIN_MSG_MAP(CMethodApplicationView)
    CHAIN_MSG_MAP(Base)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    // Base view state, then every button whose tag is the text of "lContinue" (any case) is
    // enabled unless the view state is 4; every button re-evaluates its enabled state.
    void UpdateViewState(int state) override;
    // Base view state, then the label of every static text control whose control id is the id
    // text read as a decimal number.
    void SetStaticTextById(const _bstr_t& idText, const _bstr_t& text);
};
