// The layout the HART status pages share: the title caption, a static text of 400 x 100 with the
// status text in the page's control data, and an OK button.
#pragma once

#include "platform/com/Bstr.h"

class CDeviceModelUILayoutDescription;

// Writes the static text and the OK button after the caption.
void WriteHARTStatusPageControls(CDeviceModelUILayoutDescription& writer);
