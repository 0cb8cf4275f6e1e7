// Update regions, paint locks, the pictures that window contexts draw on (a live window's picture
// or a rendering in progress), visible regions with WS_CLIPCHILDREN and WS_CLIPSIBLINGS, and the
// painting of window frames.
#include "platform/ui/Painting.h"

#include "platform/ui/CairoCanvas.h"
#include "platform/ui/GdiInternals.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/Rectangles.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/UiInternals.h"
#include "platform/win32/ErrorMessages.h"
#include "platform/win32/KernelInternals.h"
#include "platform/win32/QueueInternals.h"
#include "platform/win32/Threads.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

using namespace platform;
using platform::kernel::Lock;
using platform::window::WindowRecord;
namespace state = platform::ui::state;
namespace paint = platform::ui::paint;

namespace {

// Paint state by window, guarded by Lock() and filled on demand by state::FindLocked. The states
// are held by pointer, so a UiWindow stays in place when the map grows while a caller still uses
// it. The map is not deleted, so it outlives static destruction.
std::unordered_map<HWND, std::unique_ptr<state::UiWindow>>& States()
{
    static auto* states = new std::unordered_map<HWND, std::unique_ptr<state::UiWindow>>;
    return *states;
}

// Pictures of live top-level windows, guarded by Lock(). An entry owns one reference to its
// surface, taken in SetBacking and dropped there or in ForgetLocked.
std::unordered_map<HWND, paint::Backing>& Backings()
{
    static auto* backings = new std::unordered_map<HWND, paint::Backing>;
    return *backings;
}

// A rendering in progress: windows of the tree at root draw on surface instead of the live
// picture. The surface is borrowed from the caller of RenderInto, and a null root means no
// rendering.
struct Redirect {
    HWND root = nullptr;
    cairo_surface_t* surface = nullptr;
};
// Kept per thread, so other threads go on drawing to the live picture while this one renders.
thread_local Redirect t_redirect;
// The windows this thread has locked, latest last; LockWindowUpdate(nullptr) takes the last one
// off.
thread_local std::vector<HWND> t_locks;

// An inverted rectangle gets size 0 instead of a negative size: {10, 10, 5, 20} becomes width 0,
// which cairo treats as empty.
cairo_rectangle_int_t ToCairo(const RECT& r)
{
    return cairo_rectangle_int_t{r.left, r.top, std::max<LONG>(0, r.right - r.left),
                                 std::max<LONG>(0, r.bottom - r.top)};
}

RECT FromCairo(const cairo_rectangle_int_t& r)
{
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

WindowRecord* Find(HWND window)
{
    return window::FindLocked(window);
}

// Whether a lock or WM_SETREDRAW FALSE of the window or an ancestor holds its painting back; the
// locking window, when a lock does.
bool SuppressedLocked(HWND window, HWND* locker = nullptr)
{
    // The walk starts at the window itself and ends at the nearest one that holds painting back.
    // The locks of a window are looked at before its noRedraw, so a window with both is reported
    // as a lock.
    for (HWND w = window; w;) {
        const WindowRecord* record = Find(w);
        if (!record)
            break;
        if (state::UiWindow* ui = state::FindLocked(w)) {
            if (ui->locks > 0) {
                if (locker)
                    *locker = w;
                return true;
            }
            // Here locker stays as the caller set it: callers start with null and then mark
            // nothing as discarded.
            if (ui->noRedraw)
                return true;
        }
        w = record->parent;
    }
    return false;
}

bool InRedirectLocked(HWND window)
{
    return t_redirect.root && (window == t_redirect.root || window::IsDescendantLocked(t_redirect.root, window));
}

// A window and its ancestors up to its top-level window with their places on the screen: found in
// one walk up the parent links and placed in one walk down, for everything a device context of the
// window needs to know of them.
class Ancestry {
public:
    // The levels keep pointers to window records, so an Ancestry must not outlive the hold on
    // Lock(). A parent without a record also ends the walk; the last level then still names a
    // parent, which ReachesTop detects.
    explicit Ancestry(HWND window)
    {
        for (const WindowRecord* record = Find(window); record;) {
            m_levels.push_back(Level{window, record, {}, window::ClientAreaLocked(*record)});
            if (!record->parent)
                break;
            window = record->parent;
            record = Find(window);
        }
        // Goes from the top-level window down, since a window's rectangle is relative to its
        // parent's client area. With a top-level window at (100, 50), its client area at (4, 23)
        // and a child at (10, 20), the child's origin is (114, 93).
        for (std::size_t i = m_levels.size(); i-- > 0;) {
            Level& level = m_levels[i];
            // The last level has no parent in the list and counts from (0, 0), which is right for
            // a top-level window, whose rectangle is in screen coordinates.
            const POINT parent = i + 1 < m_levels.size() ? ClientOrigin(i + 1) : POINT{};
            level.origin = POINT{parent.x + level.record->rect.left, parent.y + level.record->rect.top};
        }
    }

    bool Empty() const { return m_levels.empty(); }
    std::size_t Size() const { return m_levels.size(); }
    HWND Window(std::size_t i) const { return m_levels[i].window; }
    const WindowRecord& Record(std::size_t i) const { return *m_levels[i].record; }
    // The place of the window in the list (0: the window itself); Size() for none.
    std::size_t IndexOf(HWND window) const
    {
        std::size_t i = 0;
        while (i < m_levels.size() && m_levels[i].window != window)
            ++i;
        return i;
    }
    // The last level is a top-level window (no parent is missing on the way).
    bool ReachesTop() const { return !m_levels.empty() && !m_levels.back().record->parent; }
    // Every level below the one at end has WS_VISIBLE.
    bool VisibleBelow(std::size_t end) const
    {
        // The level at end is not looked at, so a hidden window can be rendered as the root of a
        // redirect. With end equal to Size() all levels are checked.
        for (std::size_t i = 0; i < end && i < m_levels.size(); ++i)
            if (!(m_levels[i].record->style & WS_VISIBLE))
                return false;
        return true;
    }
    POINT Origin(std::size_t i) const { return m_levels[i].origin; }
    POINT ClientOrigin(std::size_t i) const
    {
        const Level& level = m_levels[i];
        return POINT{level.origin.x + level.client.left, level.origin.y + level.client.top};
    }
    RECT WindowRect(std::size_t i) const
    {
        const Level& level = m_levels[i];
        const RECT& r = level.record->rect;
        return RECT{level.origin.x, level.origin.y, level.origin.x + (r.right - r.left),
                    level.origin.y + (r.bottom - r.top)};
    }
    RECT ClientRect(std::size_t i) const
    {
        const Level& level = m_levels[i];
        return RECT{level.origin.x + level.client.left, level.origin.y + level.client.top,
                    level.origin.x + level.client.right, level.origin.y + level.client.bottom};
    }

private:
    struct Level {
        HWND window;
        const WindowRecord* record;
        POINT origin; // of the window rectangle, on the screen
        RECT client;  // in window coordinates
    };
    // The levels, the window first: the first few in place, as deep as window trees usually go.
    class Levels {
    public:
        void push_back(const Level& level)
        {
            // Twelve levels fit in place: the thirteenth goes to m_more[0], which operator[] finds
            // by taking off the size of m_first.
            if (m_size < m_first.size())
                m_first[m_size] = level;
            else
                m_more.push_back(level);
            ++m_size;
        }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        Level& operator[](std::size_t i) { return i < m_first.size() ? m_first[i] : m_more[i - m_first.size()]; }
        const Level& operator[](std::size_t i) const
        {
            return i < m_first.size() ? m_first[i] : m_more[i - m_first.size()];
        }
        // Needs at least one level; ReachesTop checks for that first.
        const Level& back() const { return (*this)[m_size - 1]; }

    private:
        std::array<Level, 12> m_first;
        std::vector<Level> m_more;
        std::size_t m_size = 0;
    };
    Levels m_levels;
};

// A child's window rectangle on the screen, from its parent's client origin.
RECT ScreenRect(POINT parentClient, const RECT& child)
{
    return RECT{parentClient.x + child.left, parentClient.y + child.top, parentClient.x + child.right,
                parentClient.y + child.bottom};
}

// The visible part of the first window of the ancestry (client area or whole window) in screen
// coordinates, as far up as its level stop (the last level: the top-level window). What its
// clipped children and siblings cover is taken out at once, as one region.
cairo_region_t* VisibleRegionLocked(const Ancestry& ancestry, bool wholeWindow, std::size_t stop)
{
    // The caller owns the returned region, even an empty one. The ancestry must not be empty.
    const WindowRecord& record = ancestry.Record(0);
    // The window's rectangle cut to the client areas of its ancestors: one rectangle.
    RECT visible = wholeWindow ? ancestry.WindowRect(0) : ancestry.ClientRect(0);
    // Level i is cut to the client area of level i + 1, so the last cut is by the level at stop.
    // With stop 0 nothing is cut: a rendered root is not limited by its own parents. The second
    // condition ends the loop at the top-level window when stop is Size().
    for (std::size_t i = 0; i < stop && i + 1 < ancestry.Size(); ++i) {
        const RECT clip = ancestry.ClientRect(i + 1);
        visible = RECT{std::max(visible.left, clip.left), std::max(visible.top, clip.top),
                       std::min(visible.right, clip.right), std::min(visible.bottom, clip.bottom)};
    }
    const cairo_rectangle_int_t start = ToCairo(visible);
    cairo_region_t* region = cairo_region_create_rectangle(&start);
    // A window wholly outside an ancestor ends here, before the children and siblings are looked
    // at.
    if (cairo_region_is_empty(region))
        return region;
    // Kept between calls to reuse its memory; it has to be cleared because it still holds the
    // rectangles of the last call.
    thread_local std::vector<cairo_rectangle_int_t> covered;
    covered.clear();
    // Rectangles that miss the visible part are dropped and the others cut to it, so the region to
    // subtract stays small.
    auto cover = [&](const RECT& r) {
        RECT part{};
        if (IntersectRect(&part, &r, &visible))
            covered.push_back(ToCairo(part));
    };
    if (record.style & WS_CLIPCHILDREN) {
        // A child shows only inside the client area: the part of it that lies under the frame or the
        // scroll bars is the window's own to paint.
        const RECT client = ancestry.ClientRect(0);
        const POINT origin = ancestry.ClientOrigin(0);
        for (HWND child : record.children)
            if (const WindowRecord* c = Find(child); c && (c->style & WS_VISIBLE)) {
                RECT shown{};
                const RECT r = ScreenRect(origin, c->rect);
                if (IntersectRect(&shown, &r, &client))
                    cover(shown);
            }
    }
    // Siblings of the ancestors count too: a window that lies over the parent also covers the
    // parent's children. The test of WS_CLIPSIBLINGS is made for the level whose siblings are
    // looked at, not just for the window itself.
    for (std::size_t i = 0; i < stop && i + 1 < ancestry.Size(); ++i) {
        if (!(ancestry.Record(i).style & WS_CLIPSIBLINGS))
            continue;
        const WindowRecord& parent = ancestry.Record(i + 1);
        const POINT origin = ancestry.ClientOrigin(i + 1);
        for (HWND sibling : parent.children) {
            // The children are listed front to back, so those before the window lie over it and
            // those after it do not.
            if (sibling == ancestry.Window(i))
                break;
            if (const WindowRecord* s = Find(sibling); s && (s->style & WS_VISIBLE))
                cover(ScreenRect(origin, s->rect));
        }
    }
    // The covered rectangles may overlap one another; cairo joins them into one region before the
    // subtraction.
    if (!covered.empty()) {
        cairo_region_t* cut = cairo_region_create_rectangles(covered.data(), static_cast<int>(covered.size()));
        cairo_region_subtract(region, cut);
        cairo_region_destroy(cut);
    }
    return region;
}

// Notes that drawing was lost under the lock. LockWindowUpdate reads the flag when the last lock
// goes and then invalidates the whole window.
void MarkDiscardedLocked(HWND locker)
{
    if (state::UiWindow* ui = state::FindLocked(locker))
        ui->discarded = true;
}

// Records whether a WM_PAINT is due for the window; its thread wakes when one becomes due.
void MarkDueLocked(WindowRecord& record, bool due)
{
    // The wake comes with the change from not due to due, so further invalidations before the
    // paint do not wake the thread again.
    if (due && !record.paintPending)
        queue::WakeForPaintLocked(record.owner);
    window::SetPaintPendingLocked(record, due);
}

// InvalidateLocked of a window known to be shown (it and its ancestors visible, no WM_SETREDRAW
// FALSE of its own); held: a lock or WM_SETREDRAW FALSE of it or an ancestor holds its painting
// back. The children's parts are cut from the area only where they overlap it.
void InvalidateShownLocked(WindowRecord& record, state::UiWindow& ui, const cairo_region_t* region, bool erase,
                           bool frame, int children, bool held)
{
    // The regions here are in window coordinates, with (0, 0) at the corner of the frame and not
    // of the client area; ui.update is kept in the same way. A null region stands for the whole
    // window.
    const cairo_rectangle_int_t allRect = ToCairo(paint::WindowAreaLocked(record));
    cairo_region_t* area = region ? cairo_region_copy(region) : cairo_region_create_rectangle(&allRect);
    if (region)
        cairo_region_intersect_rectangle(area, &allRect);
    if (cairo_region_is_empty(area)) {
        cairo_region_destroy(area);
        return;
    }
    const RECT client = window::ClientAreaLocked(record);
    const cairo_rectangle_int_t clientRect = ToCairo(client);
    // Just the client part goes into the update region. What lies on the frame is remembered as
    // the single flag ui.frame, so the frame is repainted as a whole.
    cairo_region_t* inside = cairo_region_copy(area);
    cairo_region_intersect_rectangle(inside, &clientRect);
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(area, &extents);
    // Some of the area lies outside the client rectangle when its extents do.
    if (frame && (!region || extents.x < clientRect.x || extents.y < clientRect.y ||
                  extents.x + extents.width > clientRect.x + clientRect.width ||
                  extents.y + extents.height > clientRect.y + clientRect.height))
        ui.frame = true;
    if (!cairo_region_is_empty(inside)) {
        cairo_region_union(ui.update, inside);
        // An erase once asked for stays until the window is validated, even when later
        // invalidations do not ask for it.
        ui.erase = ui.erase || erase;
    }
    cairo_region_destroy(inside);
    // Above 0 the children are always included, below 0 they are left out, and at 0 they are
    // included unless the window clips them out of its own painting.
    const bool passOn = children > 0 || (children == 0 && !(record.style & WS_CLIPCHILDREN));
    if (passOn) {
        for (HWND child : record.children) {
            WindowRecord* c = Find(child);
            if (!c || !(c->style & WS_VISIBLE))
                continue;
            // The child's window rectangle in this window's coordinates.
            const LONG x = client.left + c->rect.left;
            const LONG y = client.top + c->rect.top;
            const LONG width = c->rect.right - c->rect.left;
            const LONG height = c->rect.bottom - c->rect.top;
            // A cheap test against the extents before the region is touched. Right and bottom
            // edges are exclusive: a child that starts at x = 50 is not hit by an area that ends
            // at 50.
            if (x >= extents.x + extents.width || y >= extents.y + extents.height || x + width <= extents.x ||
                y + height <= extents.y)
                continue;
            state::UiWindow* childUi = state::FindLocked(child);
            // For a child with redraw off the invalidation is dropped, not kept for later, and so
            // are the parts of its own children.
            if (!childUi || childUi->noRedraw)
                continue;
            const cairo_rectangle_int_t childRect = ToCairo(RECT{x, y, x + width, y + height});
            cairo_region_t* part;
            // A child wholly inside the area gets a plain rectangle of its size, one wholly
            // outside is skipped, and a partial overlap needs a real intersection.
            switch (cairo_region_contains_rectangle(area, &childRect)) {
            case CAIRO_REGION_OVERLAP_OUT:
                continue;
            case CAIRO_REGION_OVERLAP_IN: {
                const cairo_rectangle_int_t whole = ToCairo(RECT{0, 0, width, height});
                part = cairo_region_create_rectangle(&whole);
                break;
            }
            default:
                part = cairo_region_copy(area);
                cairo_region_intersect_rectangle(part, &childRect);
                // Moves the part into the child's window coordinates: with the child at (10, 20),
                // an area starting at (15, 25) starts at (5, 5) for the child.
                cairo_region_translate(part, -x, -y);
                break;
            }
            // The child is always asked about its frame, since its part may cover its border; the
            // comparison with its client rectangle then decides.
            if (!cairo_region_is_empty(part))
                InvalidateShownLocked(*c, *childUi, part, erase, true, children, held || childUi->locks > 0);
            cairo_region_destroy(part);
        }
    }
    cairo_region_destroy(area);
    // While painting is held back the region is still collected but no WM_PAINT becomes due; a
    // refresh after the hold ends makes it due.
    const bool due = !cairo_region_is_empty(ui.update) || ui.frame;
    MarkDueLocked(record, due && !held);
}

// Recomputes whether a WM_PAINT is due for the window (and its descendants with subtree), given
// whether its ancestors are all visible (shown) and whether a lock or WM_SETREDRAW FALSE of one of
// them holds painting back (held).
void RefreshTreeLocked(HWND window, WindowRecord& record, bool shown, bool held, bool subtree)
{
    state::UiWindow* ui = state::FindLocked(window);
    if (!ui)
        return;
    // Both values gather on the way down: a hidden or locked window also stops the paints of its
    // descendants. Their update regions stay as they are, so a later refresh can make them due
    // again.
    shown = shown && (record.style & WS_VISIBLE);
    held = held || ui->locks > 0 || ui->noRedraw;
    const bool due = (!cairo_region_is_empty(ui->update) || ui->frame) && shown && !held;
    MarkDueLocked(record, due);
    if (subtree)
        for (HWND child : record.children)
            if (WindowRecord* c = Find(child))
                RefreshTreeLocked(child, *c, shown, held, true);
}

} // namespace

namespace platform::ui::state {

UiWindow::UiWindow() : update(cairo_region_create()) {}

UiWindow::~UiWindow()
{
    cairo_region_destroy(update);
}

// Creates the state on first use, so asking has a side effect. Null means the window is unknown or
// message-only, and such windows are not painted.
UiWindow* FindLocked(HWND window)
{
    auto it = States().find(window);
    if (it != States().end())
        return it->second.get();
    const WindowRecord* record = Find(window);
    if (!record || record->messageOnly)
        return nullptr;
    return States().emplace(window, std::make_unique<UiWindow>()).first->second.get();
}

// A handle may still be on some thread's list of locks after this, so LockWindowUpdate looks the
// state up again and accepts that it is gone.
void ForgetLocked(HWND window)
{
    States().erase(window);
    auto backing = Backings().find(window);
    if (backing != Backings().end()) {
        if (backing->second.surface)
            cairo_surface_destroy(backing->second.surface);
        Backings().erase(backing);
    }
}

} // namespace platform::ui::state

namespace platform::ui::paint {

// In window coordinates, so the result starts at (0, 0). It reads just the record passed in, and
// PaintFrame uses it on a private copy without the lock.
RECT WindowAreaLocked(const WindowRecord& record)
{
    return RECT{0, 0, record.rect.right - record.rect.left, record.rect.bottom - record.rect.top};
}

// Has to follow a change of visibility, locks, redraw or the update region, because paintPending
// is a stored result and not worked out when it is read.
void RefreshLocked(HWND window, bool subtree)
{
    WindowRecord* record = Find(window);
    if (!record)
        return;
    if (subtree) {
        // What the ancestors decide for the whole subtree is found once, not again for each window.
        const bool shown = !record->parent || window::VisibleLocked(record->parent);
        const bool held = record->parent && SuppressedLocked(record->parent);
        RefreshTreeLocked(window, *record, shown, held, true);
        return;
    }
    state::UiWindow* ui = state::FindLocked(window);
    if (!ui)
        return;
    const bool due =
        (!cairo_region_is_empty(ui->update) || ui->frame) && window::VisibleLocked(window) && !SuppressedLocked(window);
    MarkDueLocked(*record, due);
}

// The region is in window coordinates and stays the caller's. For a hidden window or one with
// redraw off nothing is recorded; under a lock, or redraw off on an ancestor, the area is recorded
// and its paint is put off.
void InvalidateLocked(HWND window, const cairo_region_t* region, bool erase, bool frame, int children)
{
    WindowRecord* record = Find(window);
    state::UiWindow* ui = state::FindLocked(window);
    if (!record || !ui || !window::VisibleLocked(window) || ui->noRedraw)
        return;
    InvalidateShownLocked(*record, *ui, region, erase, frame, children, SuppressedLocked(window));
}

// Takes the region, or everything for null, out of what is due. A pending frame stays, so the
// window can still be due afterwards; callers that want it gone clear ui->frame themselves.
void ValidateLocked(HWND window, const cairo_region_t* region)
{
    state::UiWindow* ui = state::FindLocked(window);
    if (!ui)
        return;
    if (region)
        cairo_region_subtract(ui->update, region);
    else {
        cairo_region_destroy(ui->update);
        ui->update = cairo_region_create();
    }
    // With nothing left to paint there is no background to erase either; after a partial
    // validation the flag must stay for the rest.
    if (cairo_region_is_empty(ui->update))
        ui->erase = false;
    RefreshLocked(window, false);
}

// Invalidates what a child uncovers in its parent. The area is in the parent's client coordinates,
// as the child's rectangle is, and is moved to window coordinates here. A top-level window has no
// parent to repaint.
void ExposeLocked(HWND window, const RECT& parentArea)
{
    const WindowRecord* record = Find(window);
    if (!record || !record->parent)
        return;
    const WindowRecord* parent = Find(record->parent);
    const RECT client = window::ClientAreaLocked(*parent);
    RECT area = parentArea;
    area.left += client.left;
    area.right += client.left;
    area.top += client.top;
    area.bottom += client.top;
    const cairo_rectangle_int_t r = ToCairo(area);
    cairo_region_t* region = cairo_region_create_rectangle(&r);
    // Children are included even if the parent has WS_CLIPCHILDREN, because the uncovered place
    // may show a sibling that lay below.
    InvalidateLocked(record->parent, region, true, false, 1);
    cairo_region_destroy(region);
}

// Sends WM_PAINT directly, parents before their children. The message goes out after the lock is
// released, since the window procedure calls functions such as BeginPaint that take the same
// non-recursive mutex.
void PaintNow(HWND window, bool subtree)
{
    bool due;
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(Lock());
        WindowRecord* record = Find(window);
        if (!record)
            return;
        // During a rendering the stored flag may be false although there is something to paint,
        // for example in a hidden root, so the region and the frame flag are looked at directly.
        due = record->paintPending ||
              (InRedirectLocked(window) && state::FindLocked(window) &&
               (!cairo_region_is_empty(state::FindLocked(window)->update) || state::FindLocked(window)->frame));
        // The list is copied because a paint handler may create or destroy children. A handle that
        // has gone by then finds no record and its call returns.
        if (subtree)
            children.assign(record->children.begin(), record->children.end());
    }
    if (due)
        SendMessageW(window, WM_PAINT, 0, 0);
    for (HWND child : children)
        PaintNow(child, true);
}

// A Backing with a null surface removes the picture. The old reference is dropped before the new
// one is taken, so the caller must hold its own reference to the surface it passes.
void SetBacking(HWND root, const Backing& backing)
{
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Backings().find(root);
    if (it != Backings().end()) {
        if (it->second.surface)
            cairo_surface_destroy(it->second.surface);
        Backings().erase(it);
    }
    if (backing.surface) {
        Backing kept = backing;
        cairo_surface_reference(kept.surface);
        Backings()[root] = kept;
    }
}

void RenderInto(HWND root, cairo_surface_t* surface)
{
    // The previous redirect is put back at the end, so a rendering started inside another leaves
    // the outer one working.
    const Redirect previous = t_redirect;
    t_redirect = Redirect{root, surface};
    // Everything of the tree is due: the frames, the client areas with their backgrounds.
    std::vector<HWND> order;
    {
        std::lock_guard<std::mutex> lock(Lock());
        // Lists the tree with parents before children. The children are pushed in reverse so that
        // they come off the stack in list order.
        std::vector<HWND> stack{root};
        while (!stack.empty()) {
            HWND w = stack.back();
            stack.pop_back();
            const WindowRecord* record = Find(w);
            // A hidden child drops out together with everything below it; the root is taken even
            // when hidden.
            if (!record || (w != root && !(record->style & WS_VISIBLE)))
                continue;
            order.push_back(w);
            for (auto it = record->children.rbegin(); it != record->children.rend(); ++it)
                stack.push_back(*it);
        }
        // The flags are set directly and not through InvalidateLocked, which would refuse hidden
        // windows and those with redraw off. They make BeginPaint send WM_NCPAINT and
        // WM_ERASEBKGND.
        for (HWND w : order)
            if (state::UiWindow* ui = state::FindLocked(w)) {
                const WindowRecord* record = Find(w);
                const cairo_rectangle_int_t all = ToCairo(window::ClientAreaLocked(*record));
                cairo_region_union_rectangle(ui->update, &all);
                ui->erase = true;
                ui->frame = true;
            }
    }
    for (HWND w : order) {
        // A paint handler may have destroyed windows later in the list.
        if (!IsWindow(w))
            continue;
        SendMessageW(w, WM_PAINT, 0, 0);
        std::lock_guard<std::mutex> lock(Lock());
        if (state::UiWindow* ui = state::FindLocked(w)) {
            // Clears what is left when a window procedure did not call BeginPaint, so the
            // rendering leaves no paint due behind it.
            ui->frame = false;
            ValidateLocked(w, nullptr);
        }
    }
    t_redirect = previous;
    // A live picture of the tree has to be painted again: the rendering took what was due.
    std::lock_guard<std::mutex> lock(Lock());
    // The root may have been destroyed by its handlers, so it is looked up again. The redirect has
    // ended by now, so the new paints go to the live picture.
    if (Find(root) && Backings().count(window::RootLocked(root)))
        InvalidateLocked(root, nullptr, true, true, 1);
}

// False means there is no such window. True with the target left without a surface means the
// context exists but its drawing goes nowhere: message-only, hidden or locked windows and trees
// without a picture. On success the target owns a surface reference and the clip region.
bool WindowTarget(HWND window, bool wholeWindow, gdi::Target& target)
{
    std::lock_guard<std::mutex> lock(Lock());
    const WindowRecord* record = Find(window);
    if (!record)
        return false;
    if (record->messageOnly)
        return true;
    const Ancestry ancestry(window);
    std::size_t stop = ancestry.Size();
    cairo_surface_t* surface = nullptr;
    POINT rootOrigin{};
    // A rendering on this thread comes before the live picture and ignores locks and redraw off.
    // Without one, redirect equals stop and the live branch is taken, as it is for a window
    // outside the rendered tree.
    if (const std::size_t redirect = t_redirect.root ? ancestry.IndexOf(t_redirect.root) : stop; redirect < stop) {
        if (!ancestry.VisibleBelow(redirect))
            return true;
        stop = redirect;
        surface = t_redirect.surface;
        rootOrigin = ancestry.Origin(redirect);
    } else {
        if (!ancestry.ReachesTop() || !ancestry.VisibleBelow(stop))
            return true;
        auto backing = Backings().find(ancestry.Window(stop - 1));
        if (backing == Backings().end())
            return true;
        HWND locker = nullptr;
        // What is drawn now is lost, so a lock is marked to repaint its window when it ends. With
        // redraw off there is no locker and nothing is noted.
        if (SuppressedLocked(window, &locker)) {
            if (locker)
                MarkDiscardedLocked(locker);
            return true;
        }
        surface = backing->second.surface;
        rootOrigin = ancestry.Origin(stop - 1);
        target.damage = backing->second.damage;
    }
    cairo_region_t* region = VisibleRegionLocked(ancestry, wholeWindow, stop);
    // From screen to surface coordinates: the surface starts at the corner of the root's window
    // rectangle, not of its client area.
    cairo_region_translate(region, -rootOrigin.x, -rootOrigin.y);
    const cairo_rectangle_int_t bounds{0, 0, cairo_image_surface_get_width(surface),
                                       cairo_image_surface_get_height(surface)};
    // Limits the clip to the picture, which can be smaller than the window. The size calls work on
    // image surfaces; for another kind they give 0 and the clip would be empty.
    cairo_region_intersect_rectangle(region, &bounds);
    const POINT origin = wholeWindow ? ancestry.Origin(0) : ancestry.ClientOrigin(0);
    target.surface = cairo_surface_reference(surface);
    // Where the context's (0, 0) lies on the surface: a client origin of (114, 93) on the screen
    // under a root at (100, 50) gives (14, 43).
    target.origin = POINT{origin.x - rootOrigin.x, origin.y - rootOrigin.y};
    target.clip = region;
    return true;
}

namespace {

// The top and left lines stop one pixel short, so the top right and bottom left corners get the
// bottomRight colour. In a 10 x 10 rectangle the top line covers x = 0 to 8 and the right line is
// x = 9 over the full height.
void Edge(HDC dc, RECT r, int topLeft, int bottomRight)
{
    HBRUSH tl = GetSysColorBrush(topLeft);
    HBRUSH br = GetSysColorBrush(bottomRight);
    RECT top{r.left, r.top, r.right - 1, r.top + 1};
    RECT left{r.left, r.top, r.left + 1, r.bottom - 1};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
    RECT right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, tl);
    FillRect(dc, &left, tl);
    FillRect(dc, &bottom, br);
    FillRect(dc, &right, br);
}

void Deflate(RECT& r, int n)
{
    r.left += n;
    r.top += n;
    r.right -= n;
    r.bottom -= n;
}

// The face is filled first and two one-pixel edges go over its rim. Light on the top left and
// shadow on the bottom right make it look raised.
void RaisedButton(HDC dc, RECT r)
{
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    Edge(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    Deflate(r, 1);
    Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
}

// A small filled triangle pointing in direction (0 up, 1 down, 2 left, 3 right), centred in r.
void Arrow(HDC dc, const RECT& r, int direction, bool enabled)
{
    HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // Four lines build the triangle. Pointing up or left they are 1, 3, 5 and 7 pixels long,
    // pointing down or right 7, 5, 3 and 1; the odd lengths keep the tip on the centre.
    for (int i = 0; i < 4; ++i) {
        RECT line;
        switch (direction) {
        case 0:
            line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i};
            break;
        case 1:
            line = RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
            break;
        case 2:
            line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1};
            break;
        default:
            line = RECT{cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i};
            break;
        }
        FillRect(dc, &line, brush);
    }
}

void ScrollBar(HDC dc, RECT r, bool vertical, const state::ScrollBarState& s, bool enabled)
{
    const int button = window::kScrollBar;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    // The track: a fine check of the face and highlight colours.
    ui::FillCheck(dc, r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT));
    // A button takes at most half the bar, so the two do not overlap on a short one: with a length
    // of 20 neither is longer than 10.
    RECT first = vertical ? RECT{r.left, r.top, r.right, r.top + std::min(button, length / 2)}
                          : RECT{r.left, r.top, r.left + std::min(button, length / 2), r.bottom};
    RECT second = vertical ? RECT{r.left, r.bottom - std::min(button, length / 2), r.right, r.bottom}
                           : RECT{r.right - std::min(button, length / 2), r.top, r.right, r.bottom};
    RaisedButton(dc, first);
    RaisedButton(dc, second);
    // Both ends count: 0 to 99 is a range of 100.
    const int range = s.max - s.min + 1;
    // A page as large as the range leaves nothing to scroll: the arrows are grey and there is no
    // thumb. A page of 0 means no page size is set, and the bar stays active.
    const bool active = enabled && range > 0 && (s.page == 0 || static_cast<int>(s.page) < range);
    Arrow(dc, first, vertical ? 0 : 2, active);
    Arrow(dc, second, vertical ? 1 : 3, active);
    const int track = length - 2 * button;
    // A track under 8 pixels has no room for the smallest thumb, and std::clamp below needs its
    // upper limit to be no less than 8.
    if (!active || track < 8)
        return;
    // The thumb takes the share of the track that the page has of the range, or a button's length
    // without a page. A track of 100, a range of 100 and a page of 20 give 20. The products are
    // made in long long so that large ranges do not overflow.
    int thumb = s.page ? static_cast<int>(static_cast<long long>(track) * static_cast<int>(s.page) / range) : button;
    thumb = std::clamp(thumb, 8, track);
    // The number of steps from the first position to the last one that still shows a full page.
    // For range 100 and page 20 that is 80: position 40 puts the thumb at (100 - 20) * 40 / 80 =
    // 40, and position 80 at 80, flush with the end of a track of 100.
    const int span = range - static_cast<int>(std::max<UINT>(s.page, 1));
    const int offset = span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (s.pos - s.min) / span) : 0;
    RECT box = vertical ? RECT{r.left, r.top + button + offset, r.right, r.top + button + offset + thumb}
                        : RECT{r.left + button + offset, r.top, r.left + button + offset + thumb, r.bottom};
    RaisedButton(dc, box);
}

} // namespace

bool HasFrame(HWND window)
{
    // WS_CAPTION needs no mention, as it is made of WS_BORDER and WS_DLGFRAME.
    constexpr DWORD kFrameStyles = WS_THICKFRAME | WS_DLGFRAME | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
    constexpr DWORD kFrameExStyles = WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
    std::lock_guard<std::mutex> lock(Lock());
    const WindowRecord* record = Find(window);
    return record && ((record->style & kFrameStyles) || (record->exStyle & kFrameExStyles));
}

void PaintFrame(HWND window, HDC dc)
{
    // The fields the painting needs are copied under the lock, and the drawing then runs without
    // it. The other fields of the copy keep their defaults and must not be used.
    WindowRecord copy;
    state::ScrollBarState bars[2];
    {
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(window);
        if (!record)
            return;
        copy.style = record->style;
        copy.exStyle = record->exStyle;
        copy.rect = record->rect;
        copy.text = record->text;
        if (state::UiWindow* ui = state::FindLocked(window)) {
            bars[0] = ui->bars[0];
            bars[1] = ui->bars[1];
        }
    }
    // From here r is what is left inside the parts already drawn. They go from the outside in, so
    // changing their order would move them.
    RECT r = WindowAreaLocked(copy);
    if (copy.style & WS_THICKFRAME || copy.style & WS_DLGFRAME || copy.exStyle & WS_EX_DLGMODALFRAME) {
        Edge(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        Deflate(r, 1);
        Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        Deflate(r, 1);
        // The two edges above already took two pixels of the frame's width; the rest is filled
        // with one-pixel rings in the face colour.
        const int rest = (copy.style & WS_THICKFRAME ? window::kThickFrame : window::kDialogFrame) - 2;
        for (int i = 0; i < rest; ++i) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            Deflate(r, 1);
        }
    } else if (copy.style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        Deflate(r, 1);
    }
    // WS_CAPTION is two bits, so both must be set; a window with WS_BORDER alone has no caption.
    if ((copy.style & WS_CAPTION) == WS_CAPTION) {
        RECT caption{r.left, r.top, r.right, r.top + window::kCaption};
        FillRect(dc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
        LOGFONTW font;
        font.lfHeight = -11;
        font.lfWeight = FW_BOLD;
        HFONT bold = CreateFontIndirectW(&font);
        HGDIOBJ old = SelectObject(dc, bold);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        caption.left += 3;
        DrawTextW(dc, copy.text.c_str(), -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a context.
        SelectObject(dc, old);
        DeleteObject(bold);
        r.top += window::kCaption;
    }
    // The colours are the reverse of the raised edge, dark on the top left, so the client area
    // looks sunken.
    if (copy.exStyle & WS_EX_CLIENTEDGE) {
        Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        Deflate(r, 1);
        Edge(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        Deflate(r, 1);
    }
    if (copy.exStyle & WS_EX_STATICEDGE) {
        Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        Deflate(r, 1);
    }
    const bool enabled = !(copy.style & WS_DISABLED);
    const bool vertical = (copy.style & WS_VSCROLL) != 0;
    const bool horizontal = (copy.style & WS_HSCROLL) != 0;
    const int bar = window::kScrollBar;
    // With both bars present each gives up the square where they would meet, and that corner is
    // filled below.
    if (vertical)
        ScrollBar(dc, RECT{r.right - bar, r.top, r.right, r.bottom - (horizontal ? bar : 0)}, true, bars[SB_VERT],
                  enabled);
    if (horizontal)
        ScrollBar(dc, RECT{r.left, r.bottom - bar, r.right - (vertical ? bar : 0), r.bottom}, false, bars[SB_HORZ],
                  enabled);
    if (vertical && horizontal) {
        RECT corner{r.right - bar, r.bottom - bar, r.right, r.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

} // namespace platform::ui::paint

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    std::lock_guard<std::mutex> lock(Lock());
    // A null window means all top-level windows, with their frames and children. The list can be
    // walked under the lock because invalidating sends no messages.
    if (!window) {
        for (HWND top : window::TopLevelWindowsLocked())
            paint::InvalidateLocked(top, nullptr, erase != 0, true, 1);
        return TRUE;
    }
    const WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const RECT client = window::ClientAreaLocked(*record);
    RECT area = rect ? *rect : RECT{0, 0, client.right - client.left, client.bottom - client.top};
    // The rectangle comes in client coordinates and the update region is in window coordinates, so
    // the client offset is added. The cut below keeps an oversized rectangle from reaching the
    // frame.
    area = RECT{area.left + client.left, area.top + client.top, area.right + client.left, area.bottom + client.top};
    const cairo_rectangle_int_t r = ToCairo(area);
    cairo_region_t* region = cairo_region_create_rectangle(&r);
    const cairo_rectangle_int_t c = ToCairo(client);
    cairo_region_intersect_rectangle(region, &c);
    paint::InvalidateLocked(window, region, erase != 0, false, 0);
    cairo_region_destroy(region);
    return TRUE;
}

// Works on the window alone: its children keep what they have to paint. Unlike in InvalidateRect,
// a null window is an error.
BOOL ValidateRect(HWND window, const RECT* rect)
{
    std::lock_guard<std::mutex> lock(Lock());
    const WindowRecord* record = Find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!rect) {
        paint::ValidateLocked(window, nullptr);
        return TRUE;
    }
    const RECT client = window::ClientAreaLocked(*record);
    const cairo_rectangle_int_t r = ToCairo(
        RECT{rect->left + client.left, rect->top + client.top, rect->right + client.left, rect->bottom + client.top});
    cairo_region_t* region = cairo_region_create_rectangle(&r);
    paint::ValidateLocked(window, region);
    cairo_region_destroy(region);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    std::lock_guard<std::mutex> lock(Lock());
    const WindowRecord* record = Find(window);
    state::UiWindow* ui = state::FindLocked(window);
    // The result is cleared first, so it is empty for an unknown window or when nothing is due.
    if (rect)
        *rect = RECT{};
    if (!record || !ui || cairo_region_is_empty(ui->update))
        return FALSE;
    if (rect) {
        cairo_rectangle_int_t e;
        // One rectangle around the whole region, which can hold areas that are not due themselves.
        // Nothing is validated here, so asking again gives the same answer.
        cairo_region_get_extents(ui->update, &e);
        const RECT client = window::ClientAreaLocked(*record);
        *rect = FromCairo(e);
        rect->left -= client.left;
        rect->right -= client.left;
        rect->top -= client.top;
        rect->bottom -= client.top;
    }
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Just this window is painted, and just when something is due; its children wait for their own
    // messages.
    paint::PaintNow(window, false);
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    // Redrawing by region is not supported and reported as an error, so callers have to pass a
    // rectangle.
    if (region) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!window) {
        // The list is copied so that the lock is free for the calls below, which take it again and
        // may send paint messages.
        std::vector<HWND> tops;
        {
            std::lock_guard<std::mutex> lock(Lock());
            tops.assign(window::TopLevelWindowsLocked().begin(), window::TopLevelWindowsLocked().end());
        }
        for (HWND top : tops)
            RedrawWindow(top, rect, nullptr, flags);
        return TRUE;
    }
    // RDW_ALLCHILDREN wins when both flags are given; with neither, WS_CLIPCHILDREN decides.
    const int children = (flags & RDW_ALLCHILDREN) ? 1 : (flags & RDW_NOCHILDREN) ? -1 : 0;
    {
        std::lock_guard<std::mutex> lock(Lock());
        const WindowRecord* record = Find(window);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const RECT client = window::ClientAreaLocked(*record);
        // Stays null for RDW_FRAME without a rectangle: the calls below take null as the whole
        // window, frame included.
        cairo_region_t* area = nullptr;
        if (rect) {
            const cairo_rectangle_int_t r = ToCairo(RECT{rect->left + client.left, rect->top + client.top,
                                                         rect->right + client.left, rect->bottom + client.top});
            area = cairo_region_create_rectangle(&r);
        } else if (!(flags & RDW_FRAME)) {
            const cairo_rectangle_int_t r = ToCairo(client);
            area = cairo_region_create_rectangle(&r);
        }
        if (flags & RDW_INVALIDATE)
            paint::InvalidateLocked(window, area, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0, children);
        // Comes after the invalidation and uses the same area, so with both flags the area ends up
        // validated.
        if (flags & RDW_VALIDATE) {
            paint::ValidateLocked(window, area);
            if (flags & RDW_NOFRAME)
                if (state::UiWindow* ui = state::FindLocked(window))
                    ui->frame = false;
        }
        if (flags & RDW_NOERASE)
            if (state::UiWindow* ui = state::FindLocked(window))
                ui->erase = false;
        if (area)
            cairo_region_destroy(area);
        // The flags may have been changed directly above, so whether a paint is due is worked out
        // once more.
        paint::RefreshLocked(window, false);
    }
    // RDW_ERASENOW is handled like RDW_UPDATENOW, with a full WM_PAINT. Children are painted at
    // once just with RDW_ALLCHILDREN.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        paint::PaintNow(window, children > 0);
    return TRUE;
}

BOOL LockWindowUpdate(HWND window)
{
    HWND unlocked = nullptr;
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (window) {
            state::UiWindow* ui = state::FindLocked(window);
            if (!ui) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            // Locks are counted, so a window locked twice needs two releases. The refresh that
            // follows takes back the due paints of the whole subtree while their update regions
            // stay.
            ++ui->locks;
            t_locks.push_back(window);
            paint::RefreshLocked(window, true);
            return TRUE;
        }
        if (t_locks.empty())
            return FALSE;
        // A release names no window: it ends the latest lock of the calling thread, and without
        // one it fails.
        HWND last = t_locks.back();
        t_locks.pop_back();
        state::UiWindow* ui = state::FindLocked(last);
        // The window was destroyed while locked. Its entry is off the list, so the call counts as
        // done.
        if (!ui)
            return TRUE;
        if (--ui->locks == 0) {
            // Something was drawn and lost under the lock, so the whole window is invalidated.
            // Otherwise the refresh below is enough to make due again what was put off.
            if (ui->discarded) {
                ui->discarded = false;
                paint::InvalidateLocked(last, nullptr, true, true, 1);
            }
            paint::RefreshLocked(last, true);
            unlocked = last;
        }
    }
    (void)unlocked;
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    if (!paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    // The flag is taken under the lock but WM_NCPAINT is sent after it is released. Clearing it
    // first keeps a nested BeginPaint from painting the frame a second time.
    bool frame = false;
    {
        std::lock_guard<std::mutex> lock(Lock());
        state::UiWindow* ui = state::FindLocked(window);
        if (!Find(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (ui && ui->frame) {
            ui->frame = false;
            frame = true;
        }
    }
    if (frame)
        SendMessageW(window, WM_NCPAINT, 1, 0);
    cairo_region_t* update = nullptr;
    bool erase = false;
    RECT client{};
    {
        std::lock_guard<std::mutex> lock(Lock());
        // Looked up again, since the handler of WM_NCPAINT may have destroyed or resized the
        // window.
        const WindowRecord* record = Find(window);
        state::UiWindow* ui = state::FindLocked(window);
        if (!record)
            return nullptr;
        client = window::ClientAreaLocked(*record);
        if (ui) {
            // A copy is needed because the validation below empties the region. Validating before
            // the painting means that what the handler invalidates while it draws stays due for
            // the next WM_PAINT.
            update = cairo_region_copy(ui->update);
            erase = ui->erase;
            HWND locker = nullptr;
            // The region is about to be validated although a lock swallows the drawing, so the
            // locker is marked for a full repaint. During a rendering the drawing does reach its
            // surface and nothing is lost.
            if (!InRedirectLocked(window) && SuppressedLocked(window, &locker) && locker &&
                !cairo_region_is_empty(update))
                MarkDiscardedLocked(locker);
            paint::ValidateLocked(window, nullptr);
        }
    }
    HDC dc = GetDC(window);
    if (!dc) {
        if (update)
            cairo_region_destroy(update);
        return nullptr;
    }
    if (update) {
        // To client coordinates, which is what rcPaint and the window procedure use.
        cairo_region_translate(update, -client.left, -client.top);
        cairo_rectangle_int_t e;
        cairo_region_get_extents(update, &e);
        paint->rcPaint = FromCairo(e);
        std::lock_guard<std::recursive_mutex> gdiLock(gdi::Mutex());
        if (gdi::DeviceContext* c = gdi::FindDc(dc); c && c->target.clip) {
            // To surface coordinates, those of the clip. Drawing outside the update region then
            // has no effect, and an empty region lets nothing through.
            cairo_region_translate(update, c->target.origin.x, c->target.origin.y);
            cairo_region_intersect(c->target.clip, update);
        }
        cairo_region_destroy(update);
    }
    paint->hdc = dc;
    paint->fErase = FALSE;
    // Sent after the clip is narrowed, so the erasing stays within the update region. A handler
    // that returns 0 did not erase, and fErase tells the painter to do it.
    if (erase)
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    // Nothing is validated here, as BeginPaint already did that. The release must come with the
    // same window and the context that BeginPaint stored.
    ReleaseDC(window, paint->hdc);
    return TRUE;
}
