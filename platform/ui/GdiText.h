// Fonts and text, laid out with pango. Metrics are fixed: 96 dots per inch, and every face
// ("Tahoma", "MS Shell Dlg", "MS Shell Dlg 2" and any other) is the one Tahoma-metric font that
// the platform loads at start (tahoma.ttf and tahomabd.ttf of the fonts-wine package); text
// extents are whole pixels and depend only on the font and the text.
#pragma once

#include "platform/ui/Gdi.h"

#include <string>

constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight = 0; // negative: character height (em) in pixels; positive: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0; // tenths of a degree, counter-clockwise: 900 reads upwards, 2700 downwards
    LONG lfOrientation = 0;
    LONG lfWeight = 0; // 400 normal, 700 bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTW;

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;

HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face);

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// The width of the text in the context's font and the font's cell height (also for an empty text).
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
// Text with its cell's top-left corner at (x, y), in the text colour; an opaque background mode
// fills the cell with the background colour. ETO_OPAQUE fills rect with the background colour
// first, ETO_CLIPPED keeps the text inside rect. count -1: up to the terminator.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;

struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};

// Text in a rectangle, lines at the font's cell height: "\r\n" and "\n" break lines unless
// DT_SINGLELINE; DT_WORDBREAK also breaks at spaces where a line would pass the right edge (a
// word longer than the line stays whole); DT_VCENTER and DT_BOTTOM place a single line; "&" marks
// the next character (drawn underlined; "&&" is one "&") unless DT_NOPREFIX; DT_END_ELLIPSIS
// shortens a line that does not fit with "..."; the text is clipped to the rectangle unless
// DT_NOCLIP. DT_CALCRECT draws nothing and sets rect's right and bottom to the text's extent (the
// widest line). Returns the height of the text. count -1: up to the terminator.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
// As DrawTextW, with the margins (in pixels) and tab length (in average characters) of params.
int DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rect, UINT format, DRAWTEXTPARAMS* params);

namespace platform::ui {

// The fonts the platform needs at start, checked without stopping the process: an empty text when
// they are there, else what is missing and how to install it. The font files are looked for in
// $ZELK_FONT_DIR, else in /usr/share/wine/fonts. Every other function of the font system ends the
// process with this message on standard error when the fonts are missing: no other font may take
// their place silently, since every width would change.
std::string CheckFonts();
constexpr const char* kFontDirectoryOverride = "ZELK_FONT_DIR";

// The dialog base units of a font: the average width of "A".."Z" and "a".."z" as the dialog
// manager rounds it, and the cell height.
SIZE DialogBaseUnits(HFONT font);

} // namespace platform::ui
