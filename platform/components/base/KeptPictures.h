// Pictures of a component's looks drawn once and kept for its next paints: a look that fills its
// whole rectangle first depends only on what its key holds, and is the same pixels wherever the
// rectangle lies on whole pixels of the target.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

namespace platform::components {

// Whether the user space of cr is the device's, moved by whole pixels only: there a kept picture
// copied shows the pixels that drawing would.
inline bool OnWholePixels(cairo_t* cr)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
}

// Bounded: the looks of a session are few, and past the bound all are let go and drawn again.
template <class Key> class KeptPictures {
public:
    KeptPictures() = default;
    KeptPictures(const KeptPictures&) = delete;
    KeptPictures& operator=(const KeptPictures&) = delete;
    ~KeptPictures() { Clear(); }

    // The width x height picture of the look, drawn by draw (given a context on the picture, its
    // top-left corner at the origin) the first time; the caller releases it.
    cairo_surface_t* Of(const Key& key, int width, int height, const std::function<void(cairo_t*)>& draw)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_pictures.find(key);
        if (it == m_pictures.end()) {
            if (m_pictures.size() >= kKept)
                Clear();
            cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
            cairo_t* cr = cairo_create(picture);
            draw(cr);
            cairo_destroy(cr);
            cairo_surface_flush(picture);
            it = m_pictures.emplace(key, picture).first;
        }
        return cairo_surface_reference(it->second);
    }

private:
    static constexpr std::size_t kKept = 64;
    void Clear()
    {
        for (auto& [key, picture] : m_pictures)
            cairo_surface_destroy(picture);
        m_pictures.clear();
    }
    std::mutex m_lock;
    std::map<Key, cairo_surface_t*> m_pictures;
};

} // namespace platform::components
