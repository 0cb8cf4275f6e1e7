#include "uiviews/BuiltInViewFactory.h"

#include "uiframework/editmodel/EditModel.h"
#include "uiviews/DashboardDlg.h"
#include "uiviews/LinTableDlg.h"

// Each view is made by its own part of this library; one not in this build gives none, and the edit
// model goes on without it.

IPVChartView* CBuiltInViewFactory::CreatePVChartView(const BuiltInContext&)
{
    return nullptr;
}

ILinTableView* CBuiltInViewFactory::CreateLinTableView(const BuiltInContext& context)
{
    return new CLinTableDlg(context);
}

IDashboardView* CBuiltInViewFactory::CreateDashboardView(const BuiltInContext& context)
{
    return new CDashboardDlg(context.descriptions, context.access, context.editModel, context.texts,
                             context.controller);
}

IBuiltInDialog* CBuiltInViewFactory::CreateGuidedSetupDialog(const BuiltInContext&)
{
    return nullptr;
}

IBuiltInDialog* CBuiltInViewFactory::CreateSystemDateTimeDialog(const BuiltInContext&)
{
    return nullptr;
}

IImportExport* CBuiltInViewFactory::CreateImportExport(const BuiltInContext&)
{
    return nullptr;
}
