// The gallery's page of standard controls (dialog 4 of its resource file, in the window
// "Gallery.StandardControls" of the gallery dialog): labels with their state icon, text boxes
// (plain, focused with a selection, read-only, disabled, password, right-aligned, multi-line),
// push buttons (default, disabled, with a bitmap, with an icon), check boxes, radio buttons in a
// group box, a bitmap and drop-down lists (closed, dropped down, disabled). Live, a right click on
// the page shows a popup menu and "Save as..." the save dialog; the label at the bottom tells the
// outcome.
#pragma once

#include "platform/ui/RenderedImage.h"
#include "platform/win32/Window.h"

namespace gallery {

enum StandardId : int {
    kStandardControls = 401, // the page's window in the gallery dialog
    kStdTagLabel = 311,
    kStdStateIcon = 312,
    kStdTag = 313,
    kStdLongTag = 315,
    kStdSerial = 317,
    kStdRange = 319,
    kStdPassword = 321,
    kStdHigh = 323,
    kStdNotes = 324,
    kStdEllipsis = 325,
    kStdOutcome = 327,
    kStdRestart = 332,
    kStdStart = 333,
    kStdStop = 334,
    kStdBitmapButton = 335,
    kStdIconButton = 336,
    kStdUseSystemTime = 337,
    kStdShowUnits = 338,
    kStdFactoryAccess = 339,
    kStdPicture = 340,
    kStdUpdateRate = 341,
    kStdOneSecond = 342,
    kStdFiveSeconds = 343,
    kStdSpan = 344,
    kStdUnits = 345,
    kStdLocked = 346,
    kStdSaveAs = 347,
};

// The page's window class; false when it cannot be registered.
bool RegisterStandardControls();
// The page dialog inside the gallery dialog; null when there is none.
HWND StandardControlsPage(HWND gallery);
// The states that a picture of the gallery shows: the focus in the long tag box with a part of its
// text selected, and the span list dropped down.
void ShowPictureStates(HWND gallery);

} // namespace gallery
