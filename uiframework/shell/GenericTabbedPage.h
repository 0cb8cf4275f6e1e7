// One page of a tabbed view: a GenericView inside a TabbedContainer, on dialog 111. Notifications
// of its child controls go back to the child that sent them.
#pragma once

#include "uiframework/shell/ApplicationViewBase.h"

class CGenericTabbedPage : public CApplicationViewBase<CGenericTabbedPage, 111> {
public:
    using Base = CApplicationViewBase<CGenericTabbedPage, 111>;

    BEGIN_MSG_MAP(CGenericTabbedPage)
    CHAIN_MSG_MAP(Base)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};
