// The view of a GenericView of the layout description, on dialog 106. Notifications of its child
// controls go back to the child that sent them, so every control handles its own.
#pragma once

#include "uiframework/shell/ApplicationViewBase.h"

class CGenericApplicationView : public CApplicationViewBase<CGenericApplicationView, 106> {
public:
    using Base = CApplicationViewBase<CGenericApplicationView, 106>;

    BEGIN_MSG_MAP(CGenericApplicationView)
    CHAIN_MSG_MAP(Base)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};
