// The dashboard of the online and observe controls: a gauge of the primary variable with its value
// in the dial, the device status picture, the drag pointers and the loop current as value displays,
// and the button that resets the drag pointers. While the DTM is online it asks the DTM at a fixed
// period to read the dashboard values and shows them when the DTM reports them read (1930).
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "platform/components/AnalogDisplayX.h"
#include "platform/components/AngularGaugeX.h"
#include "uiframework/controls/Separator.h"
#include "uiframework/controls/SeparatorLine.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/editmodel/DirectParameterAccess.h"
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/shell/ApplicationViewBase.h"

#include <array>
#include <memory>

class CFdtImageControl;

class CDashboardDlg : public CApplicationViewBase<CDashboardDlg, 218>, public IDashboardView {
public:
    using Base = CApplicationViewBase<CDashboardDlg, 218>;

    static constexpr UINT_PTR kRefreshTimerId = 30;
    static constexpr UINT kDefaultRefreshPeriod = 5000;
    static constexpr LONG kUIKind = 2;
    static constexpr ULONG kStatusPictureId = device_parameters::kNe107StatusImage;
    static constexpr COLORREF kOnlineColor = 0x00FF00;
    static constexpr COLORREF kOfflineColor = 0xC0C0C0;
    static constexpr OLE_COLOR kArcColor = 0x228B22;
    // The vertical line's window: wide enough for its etched line, 6 and 7 pixels from its left edge.
    static constexpr int kVerticalLineWidth = 8;

    // The displays, in the order of their records.
    enum Display { PrimaryValue, Maximum, Minimum, LoopCurrent, DisplayCount };
    // The descriptors, by their place.
    enum Place { Code, Primary, Upper, Lower, DragMax, DragMin, Precision, Loop, PlaceCount };

    BEGIN_MSG_MAP(CDashboardDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    COMMAND_CODE_HANDLER(0, OnResetDragPointer)
    CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    CDashboardDlg(IDirectParameterAccess* descriptions, IZelkParameterAccess* access, CEditModelBase2* editModel,
                  ITextResource* texts, IUIController* controller);
    ~CDashboardDlg() override;
    CDashboardDlg(const CDashboardDlg&) = delete;
    CDashboardDlg& operator=(const CDashboardDlg&) = delete;

    // IBuiltInView
    bool CreateViewWindow(HWND parent) override;

    // IApplicationView
    void Activate() override;
    void Deactivate() override;
    void UpdateUI(int code, const _bstr_t& text) override;
    // The user level may have changed: the reset button follows it.
    void RefreshEnableStates() override;
    bool IsLayoutView() override { return false; }

    void UpdateParameterDescriptors();
    void RefreshValues();
    void ReadRefreshPeriod();
    void UpdateCaptions();
    void SetOnlineState(bool online);
    // Places every window for the view's size (what WM_SIZE runs).
    void Layout();

    // State, for the tests.
    bool IsOnline() const { return m_online; }
    UINT GetRefreshPeriod() const { return m_refreshPeriod; }
    IiAngularGaugeX* GetGauge() const { return m_gauge.p; }
    HWND GetGaugeHost() const { return m_gaugeHost; }
    IiAnalogDisplayX* GetDisplay(Display which) const { return m_displays[which].component.p; }
    HWND GetDisplayHost(Display which) const { return m_displays[which].host; }
    HWND GetVerticalLine() const { return m_verticalLine.m_hWnd; }
    HWND GetUpperLine() const { return m_upperLine.m_hWnd; }
    HWND GetLowerLine() const { return m_lowerLine.m_hWnd; }
    CFdtImageControl* GetStatusPicture() const { return m_statusPicture; }
    int GetGaugeSize() const { return m_gaugeSize; }
    int GetPaneSize() const { return m_paneSize; }
    HFONT GetCaptionFont() const { return m_captionFont; }
    HFONT GetLabelFont() const { return m_labelFont; }

private:
    struct DisplayRecord {
        HWND host = nullptr;
        CComPtr<IiAnalogDisplayX> component;
    };
    struct Row {
        int labelId;
        int unitId;
        int iconId;
        Display display;
        Place place;
        _bstr_t value = L"";
        _bstr_t unit = L"";
        _bstr_t label = L"";
    };

    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnResetDragPointer(WORD code, WORD id, HWND control, BOOL& handled);

    void CreateGauge();
    void ScaleGauge(float scale);
    void CreateDisplay(Display which);
    void ConfigureAnalogDisplay(Display which);
    void SetDisplayFont(Display which, double points);
    void PlaceValueDisplay(int gaugeSize);
    void LayoutRightPane(int right, float scale);
    void RefreshStatusPicture();
    void RequestRefresh();
    void ApplyOnlineStateFromDtm();
    void UpdateResetButton();
    bool IsObserver();
    void ShowHost(HWND host);
    void SetRowIcons(int icon);
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    POINT Offset() const;
    void MoveTo(HWND window, int x, int y, int width, int height, bool scrolled = true);
    RECT ContentBounds() const;
    _bstr_t Text(const wchar_t* key);
    static void LogFailure(const wchar_t* method);

    IDirectParameterAccess* m_descriptions;
    CComPtr<IZelkParameterAccess> m_access;
    CEditModelBase2* m_editModel;
    HWND m_gaugeHost = nullptr;
    CComPtr<IiAngularGaugeX> m_gauge;
    HFONT m_captionFont = nullptr;
    HFONT m_labelFont = nullptr;
    std::array<IParameterDescription*, PlaceCount> m_descriptors{};
    std::array<DisplayRecord, DisplayCount> m_displays;
    _bstr_t m_primaryUnit = L"";
    int m_gaugeSize = 0;
    int m_paneSize = 0;
    int m_gaugeBottom = 0;
    CFdtImageControl* m_statusPicture = nullptr;
    std::array<Row, 3> m_rows;
    CSeparatorLine m_verticalLine;
    CSeparator m_upperLine;
    CSeparator m_lowerLine;
    bool m_online = false;
    UINT m_refreshPeriod = kDefaultRefreshPeriod;
};
