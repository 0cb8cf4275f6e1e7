/*
 * Draws points through a hosted ActiveX plot component. Create has to run first; if it stops early
 * on a first run, m_plot stays null, and Clear and AddPoint then return without effect, so callers
 * need no check of their own. Points go to channel 0, the one Create has styled.
 */
#include "uiviews/LinTablePlot.h"

#include "platform/com/DispatchDriver.h"
#include "platform/ui/AxHost.h"

void CLinTablePlot::Create(HWND parent, HWND placeholder)
{
    if (!placeholder)
        return;
    // The host becomes a child of the parent, so the placeholder's screen rectangle is converted
    // to the parent's client coordinates; the two points are its corners.
    RECT place{};
    ::GetWindowRect(placeholder, &place);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    AtlAxWinInit();
    m_place = place;
    ATL::CAxWindow host;
    m_host = host.Create(parent, place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    if (!m_host)
        return;
    CComPtr<IUnknown> control;
    if (FAILED(AtlAxCreateControlEx(kPlotProgId, m_host, nullptr, nullptr, &control)) || !control)
        return;
    // Drops the plot of an earlier run first: QueryInterface overwrites the raw pointer, and a
    // reference still held there would leak.
    m_plot.Release();
    control->QueryInterface(IID_IiPlotX, reinterpret_cast<void**>(&m_plot));
    if (!m_plot)
        return;
    m_plot->put_FrameVisible(VARIANT_FALSE);
    m_plot->put_BackColor(RGB(253, 252, 203));
    for (const bool xAxis : {true, false}) {
        CComPtr<IiPlotAxisX> axis;
        if (FAILED(xAxis ? m_plot->get_XAxis(0, &axis) : m_plot->get_YAxis(0, &axis)) || !axis)
            continue;
        // With tracking off the axis does not follow added points, so its start stays at 0.
        axis->put_Min(0.0);
        axis->put_Tracking(VARIANT_FALSE);
        axis->put_Reverse(VARIANT_FALSE);
        axis->put_MinorCount(0);
        axis->put_LabelDecimals(0);
        axis->put_MinorTickLength(0);
        axis->put_InnerMargin(0);
        axis->put_TitleVisible(VARIANT_TRUE);
        axis->put_Title(_bstr_t(L"%").GetBSTR());
    }
    CComPtr<IiPlotDataViewX> view;
    if (SUCCEEDED(m_plot->get_DataView(0, &view)) && view) {
        view->put_GridColor(RGB(128, 128, 128));
        view->put_GridLineStyle(2);
        view->put_BorderWidth(2);
        view->put_GridVisible(VARIANT_TRUE);
        view->put_GradientVisible(VARIANT_FALSE);
        view->put_ShadowVisible(VARIANT_FALSE);
    }
    CComPtr<IiPlotLegendX> legend;
    if (SUCCEEDED(m_plot->get_Legend(0, &legend)) && legend)
        legend->put_Visible(VARIANT_FALSE);
    CComPtr<IiPlotLabelX> label;
    if (SUCCEEDED(m_plot->get_Label(0, &label)) && label)
        label->put_Visible(VARIANT_FALSE);
    m_plot->put_AntiAliasing(VARIANT_TRUE);
    CComPtr<IiPlotChannelX> channel;
    if (SUCCEEDED(m_plot->get_Channel(0, &channel)) && channel) {
        channel->put_Color(255);
        channel->put_MarkersVisible(VARIANT_FALSE);
        channel->put_LineWidth(2);
        channel->put_LineVisible(VARIANT_TRUE);
        channel->put_StepLines(VARIANT_FALSE);
    }
    ::DestroyWindow(placeholder);
}

void CLinTablePlot::Clear()
{
    if (m_plot)
        m_plot->ClearAllData();
}

void CLinTablePlot::AddPoint(double x, double y)
{
    if (!m_plot)
        return;
    CComPtr<IiPlotChannelX> channel;
    if (FAILED(m_plot->get_Channel(0, &channel)) || !channel)
        return;
    // AddXY is called by name through IDispatch, so both coordinates travel as VARIANTs, x first.
    CComDispatchDriver driver(channel);
    CComVariant vx(x);
    CComVariant vy(y);
    driver.Invoke2(L"AddXY", &vx, &vy);
}
