// Rendering window trees into pictures.
#include "platform/ui/Render.h"

#include "platform/ui/UiInternals.h"
#include "platform/ui/WindowManager.h"

#include <cairo.h>

namespace platform {

// Paints a window tree straight into the pixels of a RenderedImage by laying a cairo surface over
// them; the PNG variant hands that picture to WritePng and treats an empty one as a failure.
RenderedImage RenderWindow(HWND window)
{
    RECT rect;
    if (!IsWindow(window) || !GetWindowRect(window, &rect))
        return {};
    // Unpainted parts stay white.
    RenderedImage image(rect.right - rect.left, rect.bottom - rect.top, RGB(255, 255, 255));
    if (image.Empty())
        return image;
    // The surface borrows the vector's memory, so the vector must not be resized before the
    // surface is destroyed. RGB24 takes 4 bytes a pixel, hence the row length.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.Pixels().data()), CAIRO_FORMAT_RGB24,
                                            image.Width(), image.Height(), image.Width() * 4);
    ui::paint::RenderInto(window, surface);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return image;
}

bool RenderWindowToPng(HWND window, const std::string& path, std::string* error)
{
    RenderedImage image = RenderWindow(window);
    if (image.Empty()) {
        if (error)
            *error = "the window is unknown or has no size";
        return false;
    }
    return image.WritePng(path, error);
}

} // namespace platform
