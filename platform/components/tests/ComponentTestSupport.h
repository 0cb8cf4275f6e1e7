// The component libraries registered in a registry file of the tests, COM for the test thread, a
// top-level window to host components in, and pictures of what they draw.
#pragma once

#include "platform/com/Activation.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/RenderedImage.h"

#include <gtest/gtest.h>

#include <string>

namespace componenttest {

// Registers every component library once for the test program (a registry file of its own) and
// initialises COM on the thread.
class ComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A host window of the class at (x, y) in the test window, holding the component (ProgID or
    // class id); the host is empty when the component cannot be made.
    HWND Host(const wchar_t* component, int x, int y, int width, int height, int id = 0);
    template <class Q> CComPtr<Q> Control(HWND host)
    {
        CComPtr<Q> control;
        ATL::CAxWindow window(host);
        window.QueryControl(&control);
        return control;
    }
    // The picture of a window (the host: what the component draws).
    static platform::RenderedImage Picture(HWND window);
    // Compares with the golden picture of the name (ZELK_UPDATE_GOLDEN writes it instead).
    static void ExpectGolden(const platform::RenderedImage& image, const std::string& name);
    // Writes the picture for people to look at ($ZELK_PICTURES, when set).
    static void Keep(const platform::RenderedImage& image, const std::string& name);

    HWND m_parent = nullptr;
};

// Dispatches the thread's messages; returns how many.
int Pump();

// Colour checks with a small tolerance for smoothing.
bool Near(COLORREF a, COLORREF b, int tolerance = 24);
std::string Hex(COLORREF c);

} // namespace componenttest
