/*
 * Composes one picture from a window and the visible popups that belong to it. The frames are
 * collected first, their union sizes the canvas, and each window is then rendered by itself and
 * copied to its place on the screen. Later layers overwrite earlier ones, so the list's order is
 * the stacking order.
 */
#include "tools/gallery/Popups.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Rectangles.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowManager.h"

#include <vector>

namespace gallery {

platform::RenderedImage RenderWithPopups(HWND gallery)
{
    RECT frame;
    if (!GetWindowRect(gallery, &frame))
        return {};
    struct Layer {
        HWND window;
        RECT rect;
    };
    std::vector<Layer> layers{{gallery, frame}};
    RECT all = frame;
    // The popups above the gallery in Z order, drawn bottom first.
    std::vector<Layer> popups;
    // The owner may be a control deep inside the gallery, so its root is compared.
    for (HWND w = GetTopWindow(nullptr); w && w != gallery; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && GetAncestor(GetWindow(w, GW_OWNER), GA_ROOT) == gallery) {
            RECT r;
            GetWindowRect(w, &r);
            popups.push_back({w, r});
            UnionRect(&all, &all, &r);
        }
    layers.insert(layers.end(), popups.rbegin(), popups.rend());
    // A popup reaching left of the gallery shifts everything: lefts 80 and 100 put the gallery at
    // x 20.
    platform::RenderedImage canvas(all.right - all.left, all.bottom - all.top);
    const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            canvas.SetPixel(x, y, desktop);
    for (const Layer& layer : layers) {
        const platform::RenderedImage picture = platform::RenderWindow(layer.window);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                canvas.SetPixel(layer.rect.left - all.left + x, layer.rect.top - all.top + y, picture.Pixel(x, y));
    }
    return canvas;
}

} // namespace gallery
