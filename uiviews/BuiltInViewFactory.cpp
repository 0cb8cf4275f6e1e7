/*
 * Creates the built-in views and dialogs on request, passing the parts of the context that the
 * chosen class takes to its constructor. Nothing is kept here: each call makes a new object and
 * returns it as a raw interface pointer, which the caller has to take over.
 */
#include "uiviews/BuiltInViewFactory.h"

#include "uiframework/editmodel/EditModel.h"
#include "uiviews/DashboardDlg.h"
#include "uiviews/GuidedSetupDlg.h"
#include "uiviews/ImportExport.h"
#include "uiviews/LinTableDlg.h"
#include "uiviews/PVChartDlg.h"
#include "uiviews/SystemDateTime.h"

// Each view is made by its own part of this library; one not in this build gives none, and the edit
// model goes on without it.

IPVChartView* CBuiltInViewFactory::CreatePVChartView(const BuiltInContext& context)
{
    return new CPVChartDlg(context.descriptions, context.access, context.editModel, context.texts, context.controller);
}

ILinTableView* CBuiltInViewFactory::CreateLinTableView(const BuiltInContext& context)
{
    return new CLinTableDlg(context);
}

IDashboardView* CBuiltInViewFactory::CreateDashboardView(const BuiltInContext& context)
{
    // The dashboard has no window yet after this; CreateViewWindow makes it, and fails if the
    // gauge cannot be set up.
    return new CDashboardDlg(context.descriptions, context.access, context.editModel, context.texts,
                             context.controller);
}

IBuiltInDialog* CBuiltInViewFactory::CreateGuidedSetupDialog(const BuiltInContext& context)
{
    return new CGuidedSetupDlg(context.access, context.controller);
}

IBuiltInDialog* CBuiltInViewFactory::CreateSystemDateTimeDialog(const BuiltInContext& context)
{
    return new CSystemDateTime(context.access);
}

IImportExport* CBuiltInViewFactory::CreateImportExport(const BuiltInContext& context)
{
    return new CImportExport(context.editModel, context.texts, context.controller);
}
