// What litehtml asks of the browser while it lays out and draws a page: fonts (the platform's one
// font at each size), text, pictures, backgrounds, borders and list markers drawn with cairo, the
// style sheets and pictures a page names (read through the browser's own check of where files
// may come from), and the clicks on links.
#pragma once

#include "platform/ui/CairoCanvas.h"

#include <litehtml.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform::components {

class PageContainer : public litehtml::document_container {
public:
    struct Callbacks {
        // The bytes of a file the page names (address resolved against the page); false when it
        // may not be read or is not there.
        std::function<bool(const std::wstring& address, std::string& bytes)> read;
        // A click on a link: its address as written and the link's element.
        std::function<void(const std::wstring& href, const litehtml::element::ptr& element)> anchor;
        // The pointer shape over the page: true for a link's hand.
        std::function<void(bool hand)> cursor;
    };

    explicit PageContainer(Callbacks callbacks);
    ~PageContainer();
    PageContainer(const PageContainer&) = delete;
    PageContainer& operator=(const PageContainer&) = delete;

    // The page whose relative names are resolved: its address.
    void SetPageAddress(const std::wstring& address);
    // The size of the view the page is laid out in.
    void SetViewSize(int width, int height);
    const std::wstring& Title() const { return m_title; }
    // Forgets the pictures, the style sheets read and the page's title (a new page).
    void Reset();

    // The cairo context of the drawing under way (litehtml hands it over as its "hdc").
    static litehtml::uint_ptr Handle(cairo_t* cr) { return reinterpret_cast<litehtml::uint_ptr>(cr); }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    // The cairo context litehtml draws on during draw (clip changes go to it).
    void BeginDrawing(cairo_t* cr) { m_cr = cr; }
    void EndDrawing();

private:
    struct Picture;
    std::wstring Resolve(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const;
    Picture* PictureOf(const std::wstring& address);

    Callbacks m_callbacks;
    std::wstring m_page;
    std::wstring m_base; // <base href>, resolved against the page
    std::wstring m_title;
    int m_width = 0;
    int m_height = 0;
    std::map<std::wstring, std::unique_ptr<Picture>> m_pictures;
    std::set<std::wstring> m_styleSheets; // the style sheets the page has read
    cairo_t* m_cr = nullptr;
    int m_clips = 0;
};

} // namespace platform::components
