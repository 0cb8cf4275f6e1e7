// Pictures from files and resources (BMP, ICO, PNG), icons, cursors and image lists.
#pragma once

#include "platform/ui/Gdi.h"

#include <cstdint>
#include <string>
#include <vector>

using HIMAGELIST = struct _IMAGELIST*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_SHARED = 0x8000;

// A picture as a bitmap (HBITMAP: 32 bits per pixel, transparent parts on white) or an icon or
// cursor (HICON). name is a file path with LR_LOADFROMFILE, else a resource id (MAKEINTRESOURCEW)
// of the module's resource file (platform/ui/ResourceFile.h), whose path stays inside the file's
// folder. cx, cy: the size to scale to (0: the picture's own; for icons with LR_DEFAULTSIZE 32);
// an icon file gives the entry that fits best. LR_LOADTRANSPARENT turns the colour of the first
// pixel into COLOR_WINDOW. Null for a missing or malformed file (ERROR_FILE_NOT_FOUND,
// ERROR_INVALID_DATA) or resource (ERROR_RESOURCE_DATA_NOT_FOUND).
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// A copy of a bitmap or icon, scaled to cx, cy (0: the same size).
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

// Stock cursors of LoadCursorW(nullptr, ...).
inline LPCWSTR const IDC_ARROW = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32512));
inline LPCWSTR const IDC_IBEAM = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32513));
inline LPCWSTR const IDC_WAIT = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32514));
inline LPCWSTR const IDC_SIZEWE = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32644));
inline LPCWSTR const IDC_SIZENS = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32645));
inline LPCWSTR const IDC_HAND = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32649));
// The same stock cursor handle for each call; null for another module or an unknown id.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;  // black where the icon is opaque, white where it is transparent
    HBITMAP hbmColor = nullptr; // the colours, black where transparent
};
// New bitmaps of the icon, for the caller to delete.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
// Draws the icon with its transparency at cx x cy (0: its own size).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// A list of pictures of one size; with ILC_MASK each keeps its transparency.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Replaces picture index with the icon, scaled to the list's size (-1: adds it); the index or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
// Adds the bitmap as pictures of the list's width, side by side; pixels of the mask colour are
// transparent. The index of the first picture, or -1.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
BOOL ImageList_Remove(HIMAGELIST list, int index); // -1: every picture
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// A new icon of the picture, for the caller to destroy.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);

namespace platform::ui {

// The shape of a cursor handle: 0 arrow, 1 hand, 2 text beam, 3 wait, 4 east-west, 5 north-south,
// -1 for a cursor that is not a stock one.
int CursorShape(HCURSOR cursor);
// The size of an icon or cursor, as the colour bitmap of GetIconInfo has it; 0 by 0 for none.
SIZE IconSize(HICON icon);

// LoadImage keeps the pictures it decodes from files, by path and size, and serves a file again
// from them while the file is unchanged. So far in this process: the files decoded, the loads
// served from the kept pictures, and how many pictures are kept now.
struct PictureLoadCounts {
    std::uint64_t decoded = 0;
    std::uint64_t served = 0;
    std::size_t kept = 0;
};
PictureLoadCounts PictureLoads();

} // namespace platform::ui
