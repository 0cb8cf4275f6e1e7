// The system's fixed parameters that the user interface reads: the non-client metrics with the
// fonts of captions, menus, the status bar and message texts.
#pragma once

#include "platform/ui/GdiText.h"

struct NONCLIENTMETRICSW {
    UINT cbSize = sizeof(NONCLIENTMETRICSW);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    int iPaddedBorderWidth = 0;
};

constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;

// SPI_GETNONCLIENTMETRICS fills the NONCLIENTMETRICSW at parameter (its cbSize and size must be
// sizeof(NONCLIENTMETRICSW)): one-pixel borders, 17-pixel scroll bars, 18-pixel captions in the bold
// caption font, and the 8-point font of DEFAULT_GUI_FONT for menus, the status bar and messages.
// FALSE with ERROR_INVALID_PARAMETER for other actions or sizes.
BOOL SystemParametersInfoW(UINT action, UINT size, PVOID parameter, UINT flags);
