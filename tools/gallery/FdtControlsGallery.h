// The controls' page of the gallery: a view built by the control factory from a layout text with
// every basic control (text, packed ASCII, password, combo box, option group, IP address, static
// text, caption, button and image), fed ControlData and placed in one column. An edit model of the
// page counts the events the controls fire, so a live run shows that they reach it.
#pragma once

#include "platform/win32/Window.h"

#include <string>

namespace gallery {

// The page at (x, y); the image comes from the "res" folder beside the resource file (empty: beside
// the program). Null with a message on failure.
HWND CreateFdtControlsGallery(const std::string& resources, bool visible, int x, int y, std::string* error);
// The advanced controls' page: the second library's controls (heading, analog display, gauge, float
// bar, enumeration text, read-only text box, numeric field, HART time picker, bit, custom combo box,
// date picker, the two LED controls and the label button) and the bit-enumerated control, in two
// columns, fed ControlData in their states. It registers the component libraries and is read from the same resources.
HWND CreateAdvancedControlsGallery(const std::string& resources, bool visible, int x, int y, std::string* error);
// How many events of the kind (UIEventKind) the page's controls fired; -1 for another window.
int FdtControlEvents(HWND page, int kind);
// The main window of the control of the id on the page (the box, the combo, a bit set's first box,
// ...); null when none.
HWND FdtControlWindow(HWND page, long controlId);

} // namespace gallery
