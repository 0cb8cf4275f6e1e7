// The factory of the built-in views and dialogs of the online and observe controls.
#pragma once

#include "uiframework/editmodel/BuiltInViews.h"

class CBuiltInViewFactory : public IBuiltInViewFactory {
public:
    IPVChartView* CreatePVChartView(const BuiltInContext& context) override;
    ILinTableView* CreateLinTableView(const BuiltInContext& context) override;
    IDashboardView* CreateDashboardView(const BuiltInContext& context) override;
    IBuiltInDialog* CreateGuidedSetupDialog(const BuiltInContext& context) override;
    IBuiltInDialog* CreateSystemDateTimeDialog(const BuiltInContext& context) override;
    IImportExport* CreateImportExport(const BuiltInContext& context) override;
};
