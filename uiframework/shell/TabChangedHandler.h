// What the tab strip of a tabbed view asks its owner around a page change.
#pragma once

class IApplicationView;

class ITabChangedHandler {
public:
    virtual ~ITabChangedHandler() = default;
    // False keeps the current page.
    virtual bool CanChangeTab(IApplicationView* currentPage) = 0;
    virtual void OnTabChanged(IApplicationView* newPage, IApplicationView* previousPage) = 0;
};
