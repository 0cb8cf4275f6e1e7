// The online control's view of the device's volume linearisation table: up to 32 points of X and Y
// in percent with a description and the number of points in use, read from the device each time
// the view becomes active, shown in a three-column grid beside an X-Y plot, edited in place, reset,
// exported and imported as CSV files, checked and transferred to the device.
#pragma once

#include "dtmframework/base/DeviceParameterIds.h"
#include "platform/components/FlexGrid.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/shell/ApplicationViewBase.h"
#include "uiviews/GridEdit.h"
#include "uiviews/LinTableEditControl.h"
#include "uiviews/LinTableEditModel.h"
#include "uiviews/LinTablePlot.h"

#include <memory>
#include <string>
#include <vector>

// The ids of the table's device parameters.
enum LinTableParameterId : ULONG {
    kLinTableMaxPoints = 300,
    kLinTablePointsToUse = 303,
    kLinTableDescription = 304,
    kLinTableFirstX = device_parameters::kLinearisationFirstX,
    kLinTableFirstY = device_parameters::kLinearisationFirstY,
};

constexpr int kLinTableMaxRows = 32;

class CLinTableDlg : public CApplicationViewBase<CLinTableDlg, 114>,
                     public ILinTableView,
                     public IGridEditOwner,
                     public ILinTableEditOwner,
                     public IDispEventImpl<213, CLinTableDlg, &DIID_DMSFlexGridEvents>,
                     public IDispEventImpl<213, CLinTableDlg, &IID_NULL> {
public:
    using Base = CApplicationViewBase<CLinTableDlg, 114>;

    BEGIN_MSG_MAP(CLinTableDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    BEGIN_SINK_MAP(CLinTableDlg)
    SINK_ENTRY_EX(213, DIID_DMSFlexGridEvents, DISPID_DBLCLICK, OnGridDblClick)
    SINK_ENTRY(213, DISPID_KEYDOWN, OnGridKeyDown)
    END_SINK_MAP()

    // editModel: what the view asks of the edit model (null: the one over the context).
    explicit CLinTableDlg(const BuiltInContext& context, std::unique_ptr<ILinTableEditModel> editModel = nullptr);
    ~CLinTableDlg() override;

    // The id and cell of a point's parameters; 0 and untouched outside the 32 points.
    static ULONG GetXParameterId(int index);
    static ULONG GetYParameterId(int index);
    static void GetCellOfParameter(ULONG id, LONG& row, LONG& column);
    // Pads a decimal text to three decimals, as the cell editor does.
    static std::wstring PadToThreeDecimals(const std::wstring& text) { return CGridEdit::PadToThreeDecimals(text); }

    // IBuiltInView
    bool CreateViewWindow(HWND parent) override;
    // ILinTableView
    void ApplyTexts() override;
    void OnTableDataLoaded() override;
    void OnTableDataStored() override;
    void OnParameterValue(const _bstr_t& parameterId, const _bstr_t& value) override;
    bool TakesParameterValue(ULONG parameterId) const override;

    // IApplicationView: the view base's, with the table's own activation and DTM states.
    void Activate() override;
    void Deactivate() override;
    void UpdateUI(int code, const _bstr_t& text) override;
    // A change of the user level: what the level allows is applied again.
    void RefreshEnableStates() override;
    bool IsLayoutView() override { return false; }

    // IGridEditOwner
    void CommitCellText(const _bstr_t& text) override;
    bool IsCellModified() override;
    void OnCellEditEnded(bool changed) override;
    void MoveCellCursor(int key) override;
    void RestoreCellText() override;
    // ILinTableEditOwner
    void OnEditValueChanged(ULONG parameterId, const _bstr_t& text) override;

    // Opens the cell editor on the current cell: key 0 selects the whole text, a key starts with
    // the key's text.
    void StartCellEdit(int key);
    void ClearGrid();
    void OnNumberOfPoints(const _bstr_t& text);
    // The last check of the table; the grid's current cell stays.
    bool IsTableValid();
    void UpdateTransferButton();
    // Column 1, then column 2 of the data rows.
    void ReadGridColumns(std::vector<_bstr_t>& xTexts, std::vector<_bstr_t>& yTexts);
    void OnDelete();
    void OnTransfer();
    void OnRefresh();
    // The CSV export: the path of the export file conventions, then the file written whole.
    void OnExport();
    bool ExportCsv(const std::wstring& path);
    // The CSV import: true when it took a file, was cancelled or is not allowed (with its message);
    // false with the message's caption and text kept, the table as it was.
    bool ImportCsv();
    void OnImport();

    // State, for the tests.
    int GetPointCount() const { return m_nPoints; }
    int GetPointsShown() const { return m_nPointsShown; }
    BYTE GetMaxPoints() const { return m_maxPoints; }
    bool IsTransferPending() const { return m_bTransferPending; }
    bool IsWriteAllowed() const { return m_bWriteAllowed; }
    bool IsTableMarkedValid() const { return m_bTableValid; }
    int GetTableIcon() const { return m_tableIcon; }
    IMSFlexGrid* GetGrid() const { return m_spGrid; }
    IiPlotX* GetPlot() const { return m_plot.GetPlot(); }
    HWND GetGridWindow() const { return m_hGridWnd; }
    HWND GetPlotWindow() const { return m_plot.GetHostWindow(); }
    CGridEdit& GetCellEditor() { return m_cellEditor; }
    CLinTableEditControl& GetDescriptionEdit() { return m_descriptionEdit; }
    CLinTableEditControl& GetPointsEdit() { return m_pointsEdit; }

protected:
    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    // The plot takes the width right of the grid; the scrolling base sees the size too.
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    void OnGridDblClick();
    void OnGridKeyDown(SHORT* key, SHORT shift);

private:
    enum class Mode { Disabled, OnlineOnly, Enabled };

    void InitGrid();
    // The plot from its place in the template to the right edge of the view (less the margin),
    // never narrower than its least width; the scroll extent follows.
    void Layout();
    void ReadTableFromDevice();
    void OnTablePointValue(ULONG id, const _bstr_t& text);
    void EnableControls(bool enable);
    void EnableOnlineButtons(bool enable);
    void DisableAll();
    void EnableItem(int id, bool enable);
    void SetTableIcon(int icon);
    // Validates and shows 31 (changed here) or 30; m_bTableValid takes the result.
    void ShowLocalState();
    void SetColumnWidths();
    // Points of the data rows into the plot; a text that is no number stops (false).
    bool PlotFromGrid();
    void ShowMessage(long type, const _bstr_t& title, const _bstr_t& text);
    _bstr_t Text(const wchar_t* key);
    bool ReadWriteAllowed();
    void ApplyMode();
    // The texts of the table as the grid holds them; false when a row has none.
    _bstr_t CellText(LONG row, LONG column);
    void SetCellText(LONG row, LONG column, const _bstr_t& text);
    LONG GridRows();
    LONG PixelsToTwips(LONG pixels);
    LONG TwipsToPixels(LONG twips);

    CComPtr<IZelkParameterAccess> m_spParameterAccess;
    CParameterDescriptionFactory* m_pDescriptorFactory;
    IUIController* m_pController;
    std::unique_ptr<ILinTableEditModel> m_pEditModel;
    CComPtr<IMSFlexGrid> m_spGrid;
    CLinTableEditControl m_descriptionEdit;
    CLinTableEditControl m_pointsEdit;
    long m_uiKind;
    int m_nPoints = 2;
    int m_nPointsShown = 0;
    CLinTablePlot m_plot;
    bool m_bActivated = false;
    CGridEdit m_cellEditor;
    ATL::CWindow m_hToolTip;
    _bstr_t m_strMessageCaption = L"";
    _bstr_t m_strMessageText = L"";
    bool m_bTableValid = true;
    _bstr_t m_savedCellText = L"";
    bool m_bTransferPending = false;
    HWND m_hGridWnd = nullptr;
    BYTE m_maxPoints = 0;
    bool m_bWriteAllowed = false;
    Mode m_mode = Mode::Disabled;
    // A read (21) was taken and its 1910 has not come; a table was loaded since the view was made.
    bool m_bReading = false;
    bool m_bLoaded = false;
    int m_tableIcon = 0;
    bool m_inLayout = false;
};
