// The progress bar "msctls_progress32": a range, a position in it, a step, and the bar drawn
// smooth or in blocks, from the left or (PBS_VERTICAL) from the bottom.
#pragma once

#include "platform/ui/WindowMessages.h"

inline const wchar_t* const PROGRESS_CLASSW = L"msctls_progress32";

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

// Range low and high as the low and high word of lParam (0 to 65535); the previous range, packed.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
// The position, kept inside the range; each answers the previous position.
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
// The step of PBM_STEPIT; answers the previous step.
constexpr UINT PBM_SETSTEP = WM_USER + 4;
// Moves the position by the step; past the high end it starts again from the low end.
constexpr UINT PBM_STEPIT = WM_USER + 5;
// Range as two ints (wParam low, lParam high).
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
// wParam TRUE: the low end, else the high end; lParam, when not null, a PBRANGE that receives both.
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

struct PBRANGE {
    int iLow = 0;
    int iHigh = 0;
};
using PPBRANGE = PBRANGE*;
