// The components' page of the gallery: a dialog from its own template that hosts each outside
// component in its states (three gauges with the pointer in each of their ranges, an LED lit and
// one grey, an analog display, a plot with two channels over a minute of samples, a filled grid
// with a selected cell, and the browser with a page of a heading, a paragraph, a picture and a
// link). The component libraries are registered for the gallery's process (in a registry file of
// its own unless PLATFORM_REGISTRY names one).
#pragma once

#include "platform/win32/Window.h"

#include <string>

namespace gallery {

enum ComponentId : int {
    kGaugeGreen = 301,
    kGaugeYellow = 302,
    kGaugeRed = 303,
    kLedLit = 311,
    kLedGrey = 313,
    kDisplay = 321,
    kPlot = 331,
    kGrid = 341,
    kBrowser = 351,
};

// Registers the component libraries of the build for the process (once); false with a message when
// one does not register.
bool RegisterComponents(std::string* error);
// Registers the component libraries (once), reads the resource file at resources (empty: the one
// beside the program) and creates the page at (x, y) with every component set up and the browser's
// page read; null with a message on failure.
HWND CreateComponentsGallery(const std::string& resources, bool visible, int x, int y, std::string* error);

} // namespace gallery
