// The web browser: navigations with their events, pages read only from below the root folder,
// laid out by litehtml and drawn with cairo, links by mouse and keyboard, scrolling.
#include "platform/components/browser/WebBrowserControl.h"

#include "platform/com/ProgId.h"
#include "platform/com/Text.h"
#include "platform/components/browser/MasterStyle.h"
#include "platform/ui/Images.h"
#include "platform/ui/ScrollBars.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Hooks.h"

#include <gumbo.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

using namespace platform::components;

namespace {

// Runs the browser control. An address passed to Navigate is offered to the event sinks, kept as
// the one pending navigation, and completed by a posted message, or at once when there is no
// window. Load then reads the file through ReadAllowed, has litehtml parse it, lays it out,
// collects the links and fires the completion events. Scroll offset, link list and focused index
// belong to the shown page and are reset with it. Input moves these, and Paint draws the page
// shifted by the offset. Sinks can release the browser, so the methods that fire events hold a
// reference to it.
constexpr UINT kLoadMessage = WM_APP + 0x39;     // wParam: the navigation's id
constexpr std::size_t kMaxFileBytes = 16u << 20; // the largest page, style sheet or picture read
constexpr int kLine = 16;                        // pixels per line of scrolling
// The codes of the function keys follow one another, so F5 is four past F1.
constexpr int kF5 = VK_F1 + 4;
// litehtml walks nested elements recursively: a page nested deeper than this (tags that are never
// closed) is not shown, as it would overflow the stack.
constexpr std::size_t kMaxNesting = 1000;

// The real path of a file-system path; empty when it does not resolve.
std::string RealPath(const std::string& path)
{
    // realpath follows symbolic links and removes ".." parts, which ReadAllowed relies on when it
    // compares the start of two paths.
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// How deep the elements of an HTML text nest, as the HTML parser builds its tree.
std::size_t NestingDepth(const std::string& html)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    if (!output)
        return 0;
    std::size_t deepest = 0;
    // A list of nodes still to visit takes the place of recursion, so measuring a very deep tree
    // does not use up the stack itself. The root counts as 1: a text in a p in the body has depth
    // 4.
    std::vector<std::pair<const GumboNode*, std::size_t>> pending{{output->root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        // Only these two kinds hold children in v.element; for a text or comment the same union
        // holds other data.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            pending.emplace_back(static_cast<const GumboNode*>(children.data[i]), depth + 1);
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return deepest;
}

// The folder below which pages may be read: $ZELK_BROWSER_ROOT, else the folder of this library.
std::string RootFolder()
{
    // An override that is set but does not resolve gives an empty root, with which ReadAllowed
    // refuses each file; the library's folder is not tried instead.
    if (const char* root = std::getenv(kBrowserRootOverride); root && *root)
        return RealPath(root);
    wchar_t module[4096] = {};
    GetModuleFileNameW(platform::ThisModule(), module, 4096);
    std::string path = platform::ToSystemPath(module);
    // Cuts off the library's file name and keeps the folder.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : RealPath(path.substr(0, slash));
}

// The address text of a VARIANT (a text or a text by reference); empty for anything else.
std::wstring AddressOf(const VARIANT* url)
{
    if (!url)
        return {};
    VARIANT value;
    if (FAILED(VariantDereference(*url, value)) || value.vt != VT_BSTR)
        return {};
    return TextOf(value.bstrVal);
}

// A VARIANT by reference to another VARIANT, as the events hand over their texts.
VARIANT RefTo(VARIANT* inner)
{
    // The result only points at the caller's variable, which must live until the event has been
    // fired.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = inner;
    return v;
}

VARIANT RefTo(VARIANT_BOOL* flag)
{
    // Sinks write their answer through this pointer, and the caller reads its own flag after the
    // event.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = flag;
    return v;
}

VARIANT RefTo(IDispatch** object)
{
    // A sink can store an object here. The reference that comes with it passes to the caller, as
    // NewWindow shows.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_DISPATCH;
    v.ppdispVal = object;
    return v;
}

} // namespace

// The callbacks keep a plain pointer to the browser. That works because the container is a member
// and ends with it.
CWebBrowser::CWebBrowser()
    : m_events(static_cast<IWebBrowser2*>(this), {DIID_DWebBrowserEvents2}),
      m_container(PageContainer::Callbacks{
          [this](const std::wstring& address, std::string& bytes) { return ReadAllowed(address, bytes); },
          [this](const std::wstring& href, const litehtml::element::ptr& element) { FollowLink(href, element); },
          [this](bool hand) { m_hand = hand; }})
{
    m_context.load_master_stylesheet(kMasterStyle);
}

// The page goes while the container still exists, since the litehtml document gives its fonts back
// to the container as it is destroyed.
CWebBrowser::~CWebBrowser()
{
    m_events.Clear();
    m_page.reset();
}

void* CWebBrowser::FindBaseInterface(REFIID iid)
{
    // Several bases lead to these interfaces, so one path is fixed for each. For IDispatch it is
    // the path that the events use for their sender.
    if (IsEqualIID(iid, IID_IDispatch))
        return static_cast<IWebBrowser2*>(this);
    if (IsEqualIID(iid, IID_IPersist))
        return static_cast<IPersistPropertyBag*>(this);
    return nullptr;
}

void CWebBrowser::FireEvent(DISPID dispid, const std::vector<CComVariant>& arguments)
{
    // A sink may release the last reference to the browser while its event runs.
    CComPtr<IWebBrowser2> self(this);
    m_events.Fire(DIID_DWebBrowserEvents2, dispid, arguments);
}

// Only the address is used of the five arguments. Success means that the address was accepted: a
// navigation that a sink cancels also returns S_OK.
HRESULT CWebBrowser::Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
{
    const std::wstring address = AddressOf(url);
    if (address.empty())
        return E_INVALIDARG;
    Navigate(address);
    return S_OK;
}

bool CWebBrowser::Navigate(const std::wstring& address)
{
    // The browser stays while its sinks run and it goes on with the navigation.
    CComPtr<IWebBrowser2> self(this);
    CComVariant url(address.c_str());
    CComVariant flags(0), frame(L""), postData, headers(L"");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // The arguments stand in the order of the event's signature: sender, address, flags, frame
    // name, post data, headers, cancel. Those by reference point to the locals above, which live
    // until the event returns.
    FireEvent(DISPID_BEFORENAVIGATE2,
              {CComVariant(static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this))), CComVariant(RefTo(&url)),
               CComVariant(RefTo(&flags)), CComVariant(RefTo(&frame)), CComVariant(RefTo(&postData)),
               CComVariant(RefTo(&headers)), CComVariant(RefTo(&cancel))});
    if (cancel != VARIANT_FALSE)
        return false;
    // Replaces a navigation still waiting. If 5 is pending and 6 comes, the message for 5 still
    // arrives, but Complete finds another id and ignores it.
    m_pending = Pending{address, m_nextId++};
    // Posting lets the caller return before the page is read. Without a window there is nothing to
    // receive the message, so the load happens here.
    if (Window())
        PostMessageW(Window(), kLoadMessage, m_pending.id, 0);
    else
        Complete(m_pending.id);
    return true;
}

void CWebBrowser::Complete(unsigned id)
{
    if (id == 0 || id != m_pending.id)
        return; // stopped, or replaced by a later navigation
    // The address is copied and the pending entry cleared before the load. Its sinks then find the
    // browser no longer busy, and a navigation they start is not wiped afterwards.
    const std::wstring address = m_pending.address;
    m_pending = Pending{};
    Load(address, true);
}

HRESULT CWebBrowser::Stop()
{
    // A message already posted is not removed; with no id pending, Complete drops it.
    m_pending = Pending{};
    return S_OK;
}

HRESULT CWebBrowser::Refresh()
{
    // Loads the address again without events and without a new document object, so the host's
    // handler stays in place. The scroll offset and the focused link start over.
    if (!m_location.empty())
        Load(m_location, false);
    return S_OK;
}

// The one way to file contents, for the page itself and, through the container's callback, for its
// style sheets and pictures. When it returns false before the read, the caller's bytes are
// unchanged.
bool CWebBrowser::ReadAllowed(const std::wstring& address, std::string& bytes) const
{
    const std::string path = LocalFilePath(address);
    const std::string root = RootFolder();
    if (path.empty() || root.empty())
        return false;
    // Both paths are real ones, so their text can be compared. With the root /pages, the file
    // /pages2/a shares the first six characters but has "2" where the separator must be, and is
    // refused.
    const std::string real = RealPath(path);
    // Below the root: its own path and a separator, after every link has been followed.
    if (real.size() <= root.size() + 1 || real.compare(0, root.size(), root) != 0 || real[root.size()] != '/')
        return false;
    // Folders, pipes and devices are refused here, and the size is checked before anything is read
    // into memory.
    struct stat info;
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kMaxFileBytes)
        return false;
    std::ifstream file(real, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return file.good() || file.eof();
}

bool CWebBrowser::Load(const std::wstring& address, bool events)
{
    CComPtr<IWebBrowser2> self(this);
    std::string html;
    // These checks come before any state is touched: when they fail, the old page, its links and
    // its address stay as they were, and no completion event is fired.
    if (!ReadAllowed(address, html) || NestingDepth(html) > kMaxNesting)
        return false;
    // A part after "#" or "?" belongs to the address, not to the file.
    m_container.Reset();
    // Must come before the document is created, because litehtml asks for style sheets while it
    // parses, and their names are resolved against this address.
    m_container.SetPageAddress(address);
    m_links.clear();
    m_focused = -1;
    // The document keeps using the container and the context, both members of the browser.
    m_page = litehtml::document::createFromUTF8(html.c_str(), &m_container, &m_context);
    m_location = address;
    m_scroll = 0;
    Relayout();
    CollectLinks();
    if (events) {
        // A fresh document object for every page: its host handler is set anew.
        m_document = new (std::nothrow) CHtmlDocument;
        CComVariant url(address.c_str());
        IDispatch* self = static_cast<IWebBrowser2*>(this);
        FireEvent(DISPID_NAVIGATECOMPLETE2, {CComVariant(self), CComVariant(RefTo(&url))});
        FireEvent(DISPID_DOCUMENTCOMPLETE, {CComVariant(self), CComVariant(RefTo(&url))});
        // A host sets its handler on the new document object while the events above run, so the
        // handler is asked only after them.
        if (IDocHostUIHandler* handler = Handler()) {
            DOCHOSTUIINFO info;
            handler->GetHostInfo(&info);
        }
    }
    Changed();
    return true;
}

// Needed after a new page and after each change of the window's size. It does not correct the
// scroll offset; the WM_SIZE case calls ScrollTo for that.
void CWebBrowser::Relayout()
{
    if (!m_page)
        return;
    RECT client{};
    if (Window())
        GetClientRect(Window(), &client);
    m_container.SetViewSize(client.right, client.bottom);
    // Without a window the rectangle is empty, and the page is laid out at width 1 until
    // WindowCreated does it again with the real width.
    m_page->render(std::max<int>(1, client.right));
    UpdateScrollBar();
}

void CWebBrowser::UpdateScrollBar()
{
    if (!Window())
        return;
    RECT client;
    GetClientRect(Window(), &client);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range includes both ends, so the last position is height - 1. With a page of 1000 and a
    // view of 300, Windows lets the thumb go to 999 - 300 + 1 = 700, the same limit that ScrollTo
    // uses.
    info.nMax = m_page ? std::max(0, m_page->height() - 1) : 0;
    info.nPage = static_cast<UINT>(std::max<LONG>(1, client.bottom));
    info.nPos = m_scroll;
    SetScrollInfo(Window(), SB_VERT, &info, TRUE);
}

void CWebBrowser::ScrollTo(int offset)
{
    RECT client{};
    if (Window())
        GetClientRect(Window(), &client);
    // The furthest offset shows the page's end at the bottom of the view: 1000 - 300 = 700. A page
    // shorter than the view gives 0. Callers may therefore pass offsets beyond either end.
    const int most = m_page ? std::max(0, m_page->height() - static_cast<int>(client.bottom)) : 0;
    offset = std::clamp(offset, 0, most);
    if (offset == m_scroll)
        return;
    m_scroll = offset;
    UpdateScrollBar();
    Changed();
}

void CWebBrowser::CollectLinks()
{
    m_links.clear();
    // The list is in document order, which makes it the Tab order. Anchors without an address are
    // left out and cannot be focused.
    if (m_page && m_page->root())
        m_links = m_page->root()->select_all("a[href]");
}

// An index of -1 means that no link has the focus.
void CWebBrowser::FocusLink(int index)
{
    m_focused = index;
    if (index >= 0 && static_cast<std::size_t>(index) < m_links.size()) {
        // The focused link comes into view.
        const litehtml::position place = m_links[static_cast<std::size_t>(index)]->get_placement();
        RECT client{};
        GetClientRect(Window(), &client);
        // Scrolls only when the link sticks out of the view, and then just far enough. In a view
        // of 300 at offset 0, a link at 500 with height 20 gives 520 - 300 = 220.
        if (place.y < m_scroll)
            ScrollTo(place.y);
        else if (place.y + place.height > m_scroll + client.bottom)
            ScrollTo(place.y + place.height - client.bottom);
    }
    Changed();
}

// Mouse clicks arrive here through the container's callback and the Enter key through HandleKey,
// so both get the same treatment.
void CWebBrowser::FollowLink(const std::wstring& href, const litehtml::element::ptr& element)
{
    std::wstring address = ResolveAddress(m_location, href);
    if (IDocHostUIHandler* handler = Handler()) {
        LPWSTR translated = nullptr;
        // The host may replace the address. Its string was allocated for the caller, so it is
        // freed here once copied; any result but S_OK keeps the address as it is.
        if (handler->TranslateUrl(0, address.data(), &translated) == S_OK && translated) {
            address = translated;
            CoTaskMemFree(translated);
        }
    }
    const char* target = element ? element->get_attr("target") : nullptr;
    // Only this exact target opens a new window; a link with another target, or none, is followed
    // in this browser.
    if (target && std::string(target) == "_blank")
        NewWindow(address);
    else
        Navigate(address);
}

bool CWebBrowser::NewWindow(const std::wstring& address)
{
    CComPtr<IWebBrowser2> self(this);
    IDispatch* offered = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // Both ask, in this order, with the one cancel flag.
    FireEvent(DISPID_NEWWINDOW2, {CComVariant(RefTo(&offered)), CComVariant(RefTo(&cancel))});
    CComBSTR context(m_location.c_str()), url(address.c_str());
    FireEvent(DISPID_NEWWINDOW3, {CComVariant(RefTo(&offered)), CComVariant(RefTo(&cancel)), CComVariant(0),
                                  CComVariant(context), CComVariant(url)});
    CComPtr<IDispatch> given;
    // Takes over the reference that a sink stored, without adding one, so it is released on each
    // way out, the cancelled one included.
    given.Attach(offered);
    if (cancel != VARIANT_FALSE)
        return false;
    CComVariant target(address.c_str());
    // An offered object that is a browser gets the navigation, and no window is created here. Null
    // or an object of another kind leads on to the browser's own window.
    CComQIPtr<IWebBrowser2> other(given.p);
    if (other)
        return SUCCEEDED(other->Navigate2(&target, nullptr, nullptr, nullptr, nullptr));
    // A window of the browser's own: a top-level host with a new browser in it.
    HWND frame = CreateWindowExW(0, CAXWINLIC_CLASS, address.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640,
                                 480, nullptr, nullptr, nullptr, nullptr);
    if (!frame)
        return false;
    CComPtr<IWebBrowser2> browser;
    if (FAILED(
            platform::CreateModuleObject<CWebBrowser>(nullptr, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) ||
        FAILED(AtlAxAttachControl(browser, frame, nullptr))) {
        // A frame without a browser in it is of no use, so it does not stay on the screen.
        DestroyWindow(frame);
        return false;
    }
    // The local reference ends here; the frame's host holds the control from now on.
    return SUCCEEDED(browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr));
}

HRESULT CWebBrowser::get_Document(IDispatch** document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    // Before the first page loaded with events there is no document: the caller gets null and
    // S_FALSE. Otherwise it receives a reference of its own to release.
    if (!m_document)
        return S_FALSE;
    *document = static_cast<IDispatch*>(m_document.p);
    (*document)->AddRef();
    return S_OK;
}

HRESULT CWebBrowser::get_LocationURL(BSTR* url)
{
    return GiveText(m_location, url);
}

// The title comes from set_caption while the page is parsed, and is empty for a page without one.
HRESULT CWebBrowser::get_LocationName(BSTR* title)
{
    return GiveText(m_container.Title(), title);
}

// Busy covers the time between Navigate and Complete. The load itself runs in one call, with the
// pending entry already cleared.
HRESULT CWebBrowser::get_Busy(VARIANT_BOOL* busy)
{
    if (!busy)
        return E_POINTER;
    *busy = ToVariantBool(m_pending.id != 0);
    return S_OK;
}

HRESULT CWebBrowser::CreateComponentWindow(HWND host, HWND* window)
{
    return CreateWindowIn(host, window, WS_TABSTOP);
}

void CWebBrowser::WindowCreated()
{
    // A page loaded before there was a window has been laid out at width 1 and gets its real width
    // now.
    Relayout();
    if (!m_initial.empty()) {
        // Copied and cleared first, so that a window created again later does not start the same
        // navigation once more.
        const std::wstring initial = m_initial;
        m_initial.clear();
        Navigate(initial);
    }
}

HRESULT CWebBrowser::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_WebBrowser;
    return S_OK;
}

// The location is only stored: WindowCreated starts the navigation. Negative extents are refused
// with E_INVALIDARG.
HRESULT CWebBrowser::Load(IPropertyBag* bag, IErrorLog*)
{
    const BagProperty properties[] = {
        {L"ExtentX", VT_I4,
         [this](const VARIANT& v) {
             if (v.lVal < 0)
                 return E_INVALIDARG;
             m_extentX = v.lVal;
             return S_OK;
         }},
        {L"ExtentY", VT_I4,
         [this](const VARIANT& v) {
             if (v.lVal < 0)
                 return E_INVALIDARG;
             m_extentY = v.lVal;
             return S_OK;
         }},
        {L"Location", VT_BSTR,
         [this](const VARIANT& v) {
             m_initial = TextOf(v.bstrVal);
             return S_OK;
         }},
    };
    return LoadBag(bag, properties);
}

HRESULT CWebBrowser::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return m_events.FindConnectionPoint(iid, point);
}

HRESULT CWebBrowser::GetGUID(DWORD kind, GUID* guid)
{
    if (!guid)
        return E_POINTER;
    // The only kind known is the default event interface, by which a host finds out what to
    // connect its sink to.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
        return E_INVALIDARG;
    *guid = DIID_DWebBrowserEvents2;
    return S_OK;
}

// Returns true on each path, so the key messages sent here count as handled whether or not they
// did anything.
bool CWebBrowser::HandleKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The page's host decides first: S_OK means the key is its.
    if (IDocHostUIHandler* handler = Handler()) {
        MSG msg{Window(), message, wParam, lParam, 0, POINT{}};
        if (handler->TranslateAccelerator(&msg, nullptr, 0) == S_OK)
            return true;
    }
    // Key releases, characters and system keys matter to the host's handler alone; the browser's
    // own keys act on WM_KEYDOWN.
    if (message != WM_KEYDOWN)
        return true;
    const int key = static_cast<int>(wParam);
    RECT client;
    GetClientRect(Window(), &client);
    switch (key) {
    case VK_TAB: {
        const bool back = GetKeyState(VK_SHIFT) < 0;
        const int count = static_cast<int>(m_links.size());
        // With three links, Tab goes from -1 to 0, 1, 2 and then 3, which is past the end.
        // Shift+Tab starts at 2 and goes down to -1, which is before the start. Both ends leave
        // the page.
        const int next = back ? (m_focused < 0 ? count - 1 : m_focused - 1) : m_focused + 1;
        if (next >= 0 && next < count) {
            FocusLink(next);
        } else {
            // Past the last link: the focus leaves the page for the dialog's next item.
            FocusLink(-1);
            // The browser's window sits in a host window, and the host in the dialog. With a last
            // argument of 0, the message's first one is a direction: 1 for the previous item, 0
            // for the next.
            HWND dialog = GetParent(GetParent(Window()));
            if (dialog)
                SendMessageW(dialog, WM_NEXTDLGCTL, back ? 1 : 0, 0);
        }
        return true;
    }
    case VK_RETURN:
        if (m_focused >= 0 && static_cast<std::size_t>(m_focused) < m_links.size()) {
            // A copy of the shared pointer: following the link can load another page and empty
            // m_links, and the element must last until the call returns.
            const litehtml::element::ptr link = m_links[static_cast<std::size_t>(m_focused)];
            const char* href = link->get_attr("href");
            if (href)
                FollowLink(platform::FromUtf8(href), link);
        }
        return true;
    case kF5:
        Refresh();
        return true;
    case VK_UP:
        ScrollTo(m_scroll - kLine);
        return true;
    case VK_DOWN:
        ScrollTo(m_scroll + kLine);
        return true;
    case VK_PRIOR:
        ScrollTo(m_scroll - client.bottom);
        return true;
    case VK_NEXT:
        ScrollTo(m_scroll + client.bottom);
        return true;
    case VK_HOME:
        ScrollTo(0);
        return true;
    case VK_END:
        // Any offset beyond the end will do, as ScrollTo cuts it to the last position.
        ScrollTo(INT_MAX / 2);
        return true;
    default:
        return true;
    }
}

// True means that the message is dealt with and result is its answer; false leaves it to the
// default handling.
bool CWebBrowser::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case kLoadMessage:
        Complete(static_cast<unsigned>(wParam));
        return true;
    case WM_SIZE:
        Relayout();
        // The same offset is passed again to have it limited anew. When the view grows from 300 to
        // 500 on a page of 1000, an offset of 700 becomes 500. Relayout must come first, as a new
        // width can change the page's height.
        ScrollTo(m_scroll);
        Changed();
        return false;
    case WM_GETDLGCODE: {
        // Without these answers a dialog would keep Tab and the arrow keys for moving between its
        // items.
        result = DLGC_WANTTAB | DLGC_WANTARROWS | DLGC_WANTCHARS;
        // Enter on a focused link is the page's.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Claims Enter for the focused link; otherwise the dialog would press its default button.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_RETURN) && m_focused >= 0)
            result |= DLGC_WANTMESSAGE;
        return true;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Changed();
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
        return HandleKey(message, wParam, lParam);
    case WM_MOUSEMOVE:
        if (m_page) {
            litehtml::position::vector boxes;
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            // litehtml wants the point twice: on the page, with the scroll offset added, and in
            // the window. The page does not scroll sideways, so x is the same in both.
            if (m_page->on_mouse_over(x, y + m_scroll, x, y, boxes))
                Changed();
            // Must follow on_mouse_over, during which the container's cursor callback sets m_hand.
            SetCursor(LoadCursorW(nullptr, m_hand ? IDC_HAND : IDC_ARROW));
        }
        return true;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, m_hand ? IDC_HAND : IDC_ARROW));
        // TRUE ends the handling of the message, so the cursor set here is not replaced by the
        // window class's own.
        result = TRUE;
        return true;
    case WM_LBUTTONDOWN:
        // Takes the focus on a click, so that the keys come to the page afterwards.
        SetFocus(Window());
        if (m_page) {
            litehtml::position::vector boxes;
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            if (m_page->on_lbutton_down(x, y + m_scroll, x, y, boxes))
                Changed();
        }
        return true;
    case WM_LBUTTONUP:
        if (m_page) {
            litehtml::position::vector boxes;
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            // A click on a link navigates from here (on_anchor_click).
            litehtml::document::ptr page = m_page;
            // The local reference keeps this document alive even if the click leads to another
            // page in m_page before the call returns.
            if (page->on_lbutton_up(x, y + m_scroll, x, y, boxes))
                Changed();
        }
        return true;
    case WM_RBUTTONUP: {
        // No menu of the browser's own; the host is asked all the same.
        if (IDocHostUIHandler* handler = Handler()) {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(Window(), &at);
            handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr);
        }
        return true;
    }
    case WM_MOUSEWHEEL:
        // One wheel notch of 120 moves three lines, 48 pixels. Multiplying before dividing keeps
        // finer steps: a delta of 40 gives 16 pixels rather than 0.
        ScrollTo(m_scroll - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * kLine / WHEEL_DELTA);
        return true;
    case WM_VSCROLL: {
        RECT client;
        GetClientRect(Window(), &client);
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        // The thumb's position is taken from here because the message carries only 16 bits of it,
        // too few for a page higher than 65535 pixels.
        GetScrollInfo(Window(), SB_VERT, &info);
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case SB_LINEUP:
            ScrollTo(m_scroll - kLine);
            break;
        case SB_LINEDOWN:
            ScrollTo(m_scroll + kLine);
            break;
        case SB_PAGEUP:
            ScrollTo(m_scroll - client.bottom);
            break;
        case SB_PAGEDOWN:
            ScrollTo(m_scroll + client.bottom);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            ScrollTo(info.nTrackPos);
            break;
        default:
            break;
        }
        return true;
    }
    default:
        return false;
    }
}

void CWebBrowser::Paint(HDC dc, const RECT& client)
{
    platform::ui::DrawWithCairo(dc, [&](cairo_t* cr) {
        // White lies under the page and is all that shows while none is loaded.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, client.left, client.top, client.right - client.left, client.bottom - client.top);
        cairo_fill(cr);
        if (!m_page)
            return;
        litehtml::position clip(0, 0, client.right - client.left, client.bottom - client.top);
        // litehtml passes no drawing handle when it sets or removes a clip, so the container must
        // know the context before draw is called.
        m_container.BeginDrawing(cr);
        // Moves the page up by the scroll offset: at offset 220, something at 500 on the page
        // appears at 280.
        m_page->draw(PageContainer::Handle(cr), 0, -m_scroll, &clip);
        m_container.EndDrawing();
        // The focused link's ring, while the browser has the focus.
        if (GetFocus() == Window() && m_focused >= 0 && static_cast<std::size_t>(m_focused) < m_links.size()) {
            const litehtml::position place = m_links[static_cast<std::size_t>(m_focused)]->get_placement();
            const double dash[] = {1.0, 1.0};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgb(cr, 0, 0, 0);
            // The ring leaves one pixel free around the link. For a link from 10 to 50 its lines
            // are centred on 8.5 and 51.5, and the halves make each line cover one whole pixel.
            // Placements are page positions, hence the scroll offset.
            cairo_rectangle(cr, place.x - 1.5, place.y - m_scroll - 1.5, place.width + 3, place.height + 3);
            cairo_stroke(cr);
        }
    });
}
