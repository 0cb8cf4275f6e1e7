// The fixed system parameters.
#include "platform/ui/SystemParameters.h"

#include "platform/win32/ErrorMessages.h"
#include "platform/win32/WindowInternals.h"

// Answers SPI_GETNONCLIENTMETRICS alone, from the window code's own constants, so that the figures
// agree with them. Any other action fails with ERROR_INVALID_PARAMETER; the last argument is
// ignored.
BOOL SystemParametersInfoW(UINT action, UINT size, PVOID parameter, UINT)
{
    auto* metrics = static_cast<NONCLIENTMETRICSW*>(parameter);
    // Both size and the caller's cbSize must match the structure exactly; on a mismatch nothing is
    // written to it.
    if (action != SPI_GETNONCLIENTMETRICS || !metrics || size != sizeof(NONCLIENTMETRICSW) ||
        metrics->cbSize != sizeof(NONCLIENTMETRICSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LOGFONTW message{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof message, &message);
    // The caption fonts are the default GUI font made bold. The copy keeps the menu, status and
    // message fonts at its normal weight.
    LOGFONTW caption = message;
    caption.lfWeight = FW_BOLD;
    metrics->iBorderWidth = platform::window::kBorder;
    metrics->iScrollWidth = platform::window::kScrollBar;
    metrics->iScrollHeight = platform::window::kScrollBar;
    metrics->iCaptionWidth = platform::window::kCaption;
    metrics->iCaptionHeight = platform::window::kCaption;
    metrics->lfCaptionFont = caption;
    metrics->iSmCaptionWidth = platform::window::kCaption - 3;
    metrics->iSmCaptionHeight = platform::window::kCaption - 3;
    metrics->lfSmCaptionFont = caption;
    metrics->iMenuWidth = platform::window::kCaption;
    metrics->iMenuHeight = platform::window::kCaption + 1;
    metrics->lfMenuFont = message;
    metrics->lfStatusFont = message;
    metrics->lfMessageFont = message;
    metrics->iPaddedBorderWidth = 0;
    return TRUE;
}
