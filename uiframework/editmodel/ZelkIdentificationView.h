// The view inside the identification area: three lines for the HART tag, the long tag and the
// process unit tag on white, stacked at the top and as wide as the widest line. The area sizes the
// view by its preferred size, so a changed line makes the area lay itself out again.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "uiframework/shell/ApplicationViewBase.h"

class IIdentificationArea;

class CZelkIdentificationView : public CApplicationViewBase<CZelkIdentificationView, 900> {
public:
    using Base = CApplicationViewBase<CZelkIdentificationView, 900>;
    static constexpr int kLongTagId = 901;
    static constexpr int kHartTagId = 902;
    static constexpr int kProcessUnitTagId = 903;

    CZelkIdentificationView(IZelkParameterAccess* access, IIdentificationArea* area);
    ~CZelkIdentificationView() override;

    BEGIN_MSG_MAP(CZelkIdentificationView)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnControlColour)
    CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    // A line that does not change costs nothing; a changed one is measured and laid out again.
    void SetHartTagText(const _bstr_t& text) { SetLine(m_hartTag, kHartTagId, text); }
    void SetLongTagText(const _bstr_t& text) { SetLine(m_longTag, kLongTagId, text); }
    void SetProcessUnitTagText(const _bstr_t& text) { SetLine(m_processUnitTag, kProcessUnitTagId, text); }

    // The widest line + 1 pixel, and the window's height.
    SIZE GetPreferredSize() override;

    // For the tests: how often the lines were laid out.
    int GetRelayoutCount() const { return m_relayouts; }
    const _bstr_t& GetLineText(int itemId) const;

private:
    struct Line {
        _bstr_t text;
        int width = 0;
    };

    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnControlColour(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    void SetLine(Line& line, int itemId, const _bstr_t& text);
    void Relayout();

    IIdentificationArea* m_area;
    HBRUSH m_whiteBrush = nullptr;
    CComPtr<IZelkParameterAccess> m_access;
    Line m_hartTag;
    Line m_longTag;
    Line m_processUnitTag;
    int m_relayouts = 0;
};
