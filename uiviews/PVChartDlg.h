// The PV chart of the online and observe controls: the device's process values as a running trend,
// one plot channel with a y axis of its own per value, a list of the values with check boxes that
// show or hide their channels, and the controls of the time span, the sampling period, start, stop,
// clear, restore and the CSV export. The DTM reads the values on the view's request and keeps the
// samples for the export; the view pulls them when the DTM reports them read (1900).
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/components/PlotX.h"
#include "platform/controls/ComboBoxControl.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Images.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/editmodel/DirectParameterAccess.h"
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/shell/ApplicationViewBase.h"

#include <array>
#include <map>
#include <memory>
#include <string>

// One channel of the chart.
struct PVChartChannelRecord {
    std::wstring parameterId;
    double lowest = 0.0;
    double highest = 0.0;
    int listRow = -1;
};

class CPVChartDlg : public CApplicationViewBase<CPVChartDlg, 113>, public IPVChartView {
public:
    using Base = CApplicationViewBase<CPVChartDlg, 113>;

    static constexpr UINT_PTR kSampleTimerId = 25;
    static constexpr LONG kUIKind = 2;
    // Periods of timer 25 by the entry of 603, in milliseconds.
    static constexpr std::array<UINT, 5> kUpdateRates{1000, 5000, 10000, 60000, 600000};
    // Spans of the x axis by the entry of 602, in days.
    static constexpr std::array<double, 4> kXSpans{10.0 / 86400.0, 1.0 / 1440.0, 1.0 / 144.0, 0.0416666666666667};
    // The most points a channel keeps before its oldest go (a day of samples at the fastest rate).
    static constexpr LONG kDefaultMaxPointsPerChannel = 86400;

    enum Control {
        kList = 600,
        kPlotPlaceholder = 601,
        kXSpan = 602,
        kUpdateRate = 603,
        kXSpanLabel = 604,
        kUpdateRateLabel = 605,
        kRestore = 606,
        kExport = 607,
        kClear = 250,
        kStart = 251,
        kStop = 252,
    };

    BEGIN_MSG_MAP(CPVChartDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    COMMAND_CODE_HANDLER(CBN_SELCHANGE, OnSelectionChange)
    COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
    COMMAND_CODE_HANDLER(CBN_DROPDOWN, OnDropDown)
    NOTIFY_HANDLER(kList, LVN_ITEMCHANGED, OnItemChanged)
    CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    CPVChartDlg(IDirectParameterAccess* descriptions, IZelkParameterAccess* access, CEditModelBase2* editModel,
                ITextResource* texts, IUIController* controller);
    ~CPVChartDlg() override;
    CPVChartDlg(const CPVChartDlg&) = delete;
    CPVChartDlg& operator=(const CPVChartDlg&) = delete;

    // IBuiltInView
    bool CreateViewWindow(HWND parent) override;
    // IPVChartView
    void StartUpdateTimer() override;
    void RefreshParameters() override;
    void ApplyTexts() override;
    // IApplicationView
    void Activate() override;
    void UpdateUI(int code, const _bstr_t& text) override;
    bool IsLayoutView() override { return false; }

    void CreateChannels();
    void AddChannel(const _bstr_t& id, const _bstr_t& label, const _bstr_t& unit);
    void AddSample(const _bstr_t& id, const _bstr_t& label, const _bstr_t& value, const _bstr_t& unit);
    void ShowChannel(const _bstr_t& id, bool visible);
    void EnableControls(bool on);
    void ClearChart();
    void ExportCsv();
    // The most points each channel keeps; applied to the channels there are and to those to come.
    void SetMaxPointsPerChannel(LONG points);

    // State, for the tests.
    bool IsRunning() const { return m_running; }
    bool IsEnabled() const { return m_enabled; }
    IiPlotX* GetPlot() const { return m_plot.p; }
    HWND GetPlotHost() const { return m_plotHost; }
    HWND GetList() const { return m_list; }
    const PVChartChannelRecord* GetChannel(const std::wstring& id) const;
    std::size_t GetChannelCount() const { return m_channels.size(); }

private:
    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnSelectionChange(WORD code, WORD id, HWND control, BOOL& handled);
    LRESULT OnClicked(WORD code, WORD id, HWND control, BOOL& handled);
    LRESULT OnDropDown(WORD code, WORD id, HWND control, BOOL& handled);
    LRESULT OnItemChanged(int id, LPNMHDR header, BOOL& handled);

    void CreatePlot();
    void SetUpPlot();
    void SetUpList();
    void FillCombos();
    CComPtr<IObserveUIAccess> ObserveAccess();
    CComPtr<IiPlotChannelX> ChannelByName(const _bstr_t& id);
    CComPtr<IiPlotAxisX> AxisOfChannel(IiPlotChannelX* channel);
    void SetRowTexts(int row, const _bstr_t& label, const _bstr_t& value, const _bstr_t& unit);
    void OnUnitParameterChanged();
    void Sample();
    UINT SelectedRate() const;
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    _bstr_t Text(const wchar_t* key);
    static void LogFailure(const wchar_t* method);

    IDirectParameterAccess* m_descriptions;
    CComPtr<IZelkParameterAccess> m_access;
    CEditModelBase2* m_editModel;
    CComPtr<IiPlotX> m_plot;
    HWND m_plotHost = nullptr;
    HWND m_list = nullptr;
    HIMAGELIST m_images = nullptr;
    // The descriptors of the units of pressure, level, volume and temperature.
    std::array<IParameterDescription*, 4> m_unitDescriptors{};
    std::array<_bstr_t, 4> m_units{_bstr_t(L""), _bstr_t(L""), _bstr_t(L""), _bstr_t(L"")};
    std::array<bool, 3> m_unitChanged{};
    std::map<std::wstring, std::unique_ptr<PVChartChannelRecord>> m_channels;
    LONG m_channelCounter = 0;
    LONG m_maxPoints = kDefaultMaxPointsPerChannel;
    bool m_running = false;
    bool m_enabled = false;
    bool m_channelsCreated = false;
    bool m_initFailed = false;
};
