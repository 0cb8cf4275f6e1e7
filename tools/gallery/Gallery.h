// The gallery: one dialog from a template with each window kind of the window system (labels,
// etched separators, a gradient band, pictures, rotated text, a scrolling view with children, input
// boxes and a child dialog), a page of the standard controls (StandardControls.h) and a section of
// the common controls, rendered to a picture or shown live.
#pragma once

#include "platform/win32/Window.h"

#include <string>

namespace gallery {

// The control ids of the gallery's windows.
enum Id : int {
    kLabelLeft = 101,
    kLabelCentred = 102,
    kLabelRight = 103,
    kLabelWrapped = 104,
    kLabelEllipsis = 105,
    kSeparator = 111,
    kSeparatorLine = 112,
    kGradient = 121,
    kPictures = 131,
    kRotated = 141,
    kScrollView = 151,
    kInput = 161,
    kClicks = 171,
    kHost = 181,
    kHint = 191,
    kChildInput1 = 202,
    kChildInput2 = 203,
};

// Registers the window classes, reads the resource file at resources (empty: the one beside the
// program) and creates the gallery dialog at (x, y) on the screen; null with a message on failure.
HWND CreateGallery(const std::string& resources, bool visible, int x, int y, std::string* error);
// How often the input box was clicked.
int InputClicks(HWND gallery);

// The program: --png FILE writes the picture, --show shows it live (--seconds N closes it after
// N seconds), --help describes it. Returns the exit status.
int Run(int argc, char** argv);

} // namespace gallery
