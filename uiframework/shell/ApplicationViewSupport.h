// What every scrolling view does the same way whatever its class: its tooltip window, the view
// state of a control state, the list of its controls and the offset that brings a child into sight.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/Rectangles.h"
#include "platform/win32/Window.h"

#include <map>

class IFdtControl;
enum class FdtControlKind;

// The tooltip window of a view: balloons when the registered browser's major version is at least
// 5, plain tips otherwise (also without such an entry); active, with a pop-down delay of 32767 ms.
HWND CreateViewToolTip(HWND view);
// The browser's major version from the registry; 0 when missing or not a number.
int RegisteredBrowserMajorVersion();
// The size that a view gives its tool descriptions: the record up to lParam.
UINT ViewToolInfoSize();
// Registers the control's window as a tool of its own with the text, replacing an earlier one, and
// lets tips of 300 pixels wrap.
void AddViewToolTip(HWND toolTip, UINT toolInfoSize, HWND control, const _bstr_t& text);
void RemoveViewToolTip(HWND toolTip, UINT toolInfoSize, HWND control);

// 1 cyclic 1, 3 data set 2, 4 modified 3, 5 invalid 4, 6 not available 5; anything else 0.
int ViewStateOfControlState(int controlState);

// The kind a control answers through its layout side; Other without one.
FdtControlKind ControlKindOf(IFdtControl* control);

// "<ListOfControls id=...>" with one Control element (tag, showInstanceDatasetIcon) per control in
// ascending control id.
_bstr_t BuildControlList(int viewId, const std::map<int, IFdtControl*>& controls);

// The scroll offset that shows the child rectangle (content coordinates) in a client of the size:
// an edge outside the visible part puts the child's far edge at the client's far edge.
POINT OffsetShowingChild(RECT child, POINT offset, SIZE client);
