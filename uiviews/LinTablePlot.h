// The X-Y plot of the linearisation table's points: the plot component in an ActiveX host in place
// of the view's placeholder, both axes in percent from 0, one red line through the points.
#pragma once

#include "platform/components/PlotX.h"
#include "platform/ui/AtlWindow.h"

class CLinTablePlot {
public:
    // Hosts the component at the placeholder's place in the parent and destroys the placeholder once
    // the component is set up; a host or a component that cannot be made leaves the plot without it.
    void Create(HWND parent, HWND placeholder);
    void Clear();
    void AddPoint(double x, double y);
    void Release() { m_plot.Release(); }

    IiPlotX* GetPlot() const { return m_plot; }
    HWND GetHostWindow() const { return m_host; }
    // The place of the placeholder, in the parent's content coordinates.
    const RECT& GetPlace() const { return m_place; }

private:
    CComPtr<IiPlotX> m_plot;
    HWND m_host = nullptr;
    RECT m_place{};
};
