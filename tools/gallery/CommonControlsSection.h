// The gallery's section of common controls: a child dialog of its own template with the toolbar,
// a splitter holding the navigation tree and a tab strip, tabs on the other three sides, progress
// bars, date and time pickers, IP address controls, a report list with check boxes and a status
// bar, in the states the controls of the system use; and the popups they open (the dropped-down
// calendar, a balloon tooltip), which a picture of the gallery can show over it.
#pragma once

#include "platform/ui/RenderedImage.h"
#include "platform/win32/Window.h"

namespace gallery::common {

// The control ids of the section's template.
enum Id : int {
    kHost = 301,    // the section's host in the gallery dialog
    kSection = 302, // the section dialog in its host
    kTree = 312,
    kTabsTop = 313,
    kTabsBottom = 314,
    kTabsLeft = 315,
    kTabsRight = 316,
    kToolbar = 321,
    kStatus = 322,
    kProgressSmooth = 331,
    kProgressBlocks = 332,
    kProgressVertical = 333,
    kDate = 341,
    kDateDropped = 342,
    kTime = 343,
    kTimeReadOnly = 344,
    kAddress = 351,
    kAddressDisabled = 352,
    kList = 361,
};

// Registers the class of the section's host ("Gallery.CommonControls").
bool RegisterClasses();
// The section dialog inside the gallery; null when there is none.
HWND Section(HWND gallery);
// A control of the section.
HWND Control(HWND gallery, int id);
// Gives the tree the focus, drops the calendar of kDateDropped down and shows the balloon tooltip
// of the list (the states a picture of the gallery shows).
void OpenPopups(HWND gallery);

} // namespace gallery::common
