// What the gallery's pages share: the module that holds their resources, and the host windows that
// show a dialog of a template over their client area.
#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/win32/Window.h"

namespace gallery {

// The module whose resource file holds the gallery's dialogs and pictures: the one with this code.
HINSTANCE Module();

// The modeless dialog of the template (with the procedure, none for the default handling) made as
// the host's child with the control id (0: the template's) and sized to its client area, shown;
// null when it cannot be made.
HWND ShowDialogOver(HWND host, int templateId, DLGPROC procedure, int id = 0);

} // namespace gallery
