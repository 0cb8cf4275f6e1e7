// The views and dialogs that the edit model makes itself rather than from the DTM's layout (the
// PV chart, the linearisation table, the dashboard, the guided setup and the device clock) and the
// data set's import and export, as the edit model drives them. One factory makes them all; a
// control library without them gives none and the edit model goes on without.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/win32/LocalTime.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/CustomDialog.h"

class CEditModel;
class CParameterDescriptionFactory;
class ITextResource;
class IUIController;

// Built-in view ids: a layout reload keeps these views.
constexpr long kPVChartViewId = 1005101;
constexpr long kLinTableViewId = 1005007;
constexpr long kDashboardViewId = 1005102;
// Custom dialog ids (also their dialog templates).
constexpr long kGuidedSetupDialogId = 700;
constexpr long kSystemDateTimeDialogId = 800;

inline bool IsBuiltInViewId(long viewId)
{
    return viewId == kPVChartViewId || viewId == kLinTableViewId || viewId == kDashboardViewId;
}

class IBuiltInView : public virtual IApplicationView {
public:
    // Creates the view's dialog window as a child of parent; false when its initialisation failed
    // (the window is gone again then).
    virtual bool CreateViewWindow(HWND parent) = 0;
};

class IPVChartView : public virtual IBuiltInView {
public:
    virtual void StartUpdateTimer() = 0;
    // Reads the chart's parameters from the DTM again.
    virtual void RefreshParameters() = 0;
    virtual void ApplyTexts() = 0;
};

class ILinTableView : public virtual IBuiltInView {
public:
    virtual void ApplyTexts() = 0;
    virtual void OnTableDataLoaded() = 0;
    virtual void OnTableDataStored() = 0;
    // Takes the value when the parameter belongs to the table.
    virtual void OnParameterValue(const _bstr_t& parameterId, const _bstr_t& value) = 0;
    // Whether OnParameterValue takes a value of the parameter; a table that cannot tell takes every one.
    virtual bool TakesParameterValue(ULONG /*parameterId*/) const { return true; }
};

class IDashboardView : public virtual IBuiltInView {};

class IBuiltInDialog : public ICustomDialog {
public:
    virtual void SetController(IUIController* controller) = 0;
    virtual void SetTextResource(ITextResource* texts) = 0;
    // Creates the dialog's window, hidden, as a child of parent; false when that failed.
    virtual bool CreateDialogWindow(HWND parent) = 0;
};

// The device clock (dialog 800): the date and time that a method page's continue hands to the DTM.
// Check box 803 of its window chooses between the PC's time and the picked date and time.
class ISystemDateTimeDialog : public IBuiltInDialog {
public:
    // The PC's local date and time now.
    virtual void GetFirstSystemTime(SYSTEMTIME& time) = 0;
    // The date picker's date (year, month and day are used).
    virtual void GetSelectedDate(SYSTEMTIME& date) = 0;
    // The time picker's time (hour, minute and second are used).
    virtual void GetSelectedTime(SYSTEMTIME& time) = 0;
};

class IImportExport {
public:
    virtual ~IImportExport() = default;
    // Runs an export; clears running when it has ended.
    virtual void Export(bool& running) = 0;
    virtual void Import() = 0;
};

// What every built-in object is made with.
struct BuiltInContext {
    CParameterDescriptionFactory* descriptions = nullptr;
    IZelkParameterAccess* access = nullptr;
    CEditModel* editModel = nullptr;
    ITextResource* texts = nullptr;
    IUIController* controller = nullptr;
    long uiKind = 0;
};

// Each answer is a new object owned by the caller, or none.
class IBuiltInViewFactory {
public:
    virtual ~IBuiltInViewFactory() = default;
    virtual IPVChartView* CreatePVChartView(const BuiltInContext& context) = 0;
    virtual ILinTableView* CreateLinTableView(const BuiltInContext& context) = 0;
    virtual IDashboardView* CreateDashboardView(const BuiltInContext& context) = 0;
    virtual IBuiltInDialog* CreateGuidedSetupDialog(const BuiltInContext& context) = 0;
    virtual IBuiltInDialog* CreateSystemDateTimeDialog(const BuiltInContext& context) = 0;
    virtual IImportExport* CreateImportExport(const BuiltInContext& context) = 0;
};
