// The web browser (class {8856F961-340A-11D0-A96B-00C04FD705A2}): shows local HTML pages with their
// style sheets and pictures, laid out by litehtml and drawn with cairo; it runs no scripts and
// fetches nothing from a network.
//
// What it loads: files below its root folder only (the folder of the browser's library, which an
// installation shares with the DTM; $ZELK_BROWSER_ROOT in its place for tests and programs). An
// address is a path (backslashes and slashes both separate steps) or a "file:" address; a page's
// relative links are resolved against its own address, in the same form. A page reads each style
// sheet once (sheets that import themselves or each other end there) and at most 64 of them; a page
// whose elements nest more than 1000 deep is not shown.
//
// A navigation (Navigate2, a click on a link, Enter on a link reached with Tab) first raises
// BeforeNavigate2 with the address; a sink that sets its cancel flag keeps the page as it is. Then
// the page is read once the browser's window handles its messages again: NavigateComplete2 and
// DocumentComplete follow, unless Stop came first. An address outside the root folder, one that is
// no file, or a page that is not shown is not loaded, also when no sink cancelled it: the page
// stays. A link with the target
// "_blank" asks first: NewWindow2, then NewWindow3 with the same cancel flag; a window opens only
// when the flag is clear after both: the browser a sink hands back in the first argument, else a
// top-level window of the browser's own.
//
// The document (get_Document, null until a page was loaded) answers ICustomDoc: the handler set
// there is asked before a context menu would open (S_OK: none opens; the browser has no menu of its
// own), before a key is handled (S_OK: the browser does nothing with it; Tab and Shift+Tab move the
// focus between the links, Enter follows the focused one, F5 reads the page again) and for the
// address of each link (TranslateUrl); its other answers are not needed.
#pragma once

#include "platform/com/Variant.h"
#include "platform/components/WebAddress.h"
#include "platform/ui/WindowMessages.h"

struct IWebBrowser2 : IDispatch {
    PLATFORM_INTERFACE_ID("3A6F1B20-9D4C-4E8A-B7F2-5C1D0E9A8B01")
    // url: a text (or a text by reference); the other arguments may be null or empty and are not
    // used. E_INVALIDARG for an empty address.
    virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                              VARIANT* headers) = 0;
    // Stops a navigation that is under way.
    virtual HRESULT Stop() = 0;
    // Reads the shown page again.
    virtual HRESULT Refresh() = 0;
    virtual HRESULT get_Document(IDispatch** document) = 0;
    // The address of the shown page (empty before one was loaded).
    virtual HRESULT get_LocationURL(BSTR* url) = 0;
    virtual HRESULT get_LocationName(BSTR* title) = 0;
    // True while a navigation waits to be read.
    virtual HRESULT get_Busy(VARIANT_BOOL* busy) = 0;
};

struct DOCHOSTUIINFO {
    ULONG cbSize = sizeof(DOCHOSTUIINFO);
    DWORD dwFlags = 0;
    DWORD dwDoubleClick = 0;
    LPOLESTR pchHostCss = nullptr;
    LPOLESTR pchHostNS = nullptr;
};

// What the page's host decides for the browser.
struct IDocHostUIHandler : IUnknown {
    PLATFORM_INTERFACE_ID("3A6F1B20-9D4C-4E8A-B7F2-5C1D0E9A8B02")
    virtual HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) = 0;
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) = 0;
    virtual HRESULT ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame,
                           IUnknown* document) = 0;
    virtual HRESULT HideUI() = 0;
    virtual HRESULT UpdateUI() = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT ResizeBorder(LPCRECT border, IUnknown* window, BOOL frameWindow) = 0;
    virtual HRESULT TranslateAccelerator(LPMSG message, const GUID* group, DWORD command) = 0;
    virtual HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved) = 0;
    virtual HRESULT GetDropTarget(IUnknown* target, IUnknown** replacement) = 0;
    virtual HRESULT GetExternal(IDispatch** external) = 0;
    // S_OK with a new address (CoTaskMemAlloc'ed) in *translated, S_FALSE or a failure to keep it.
    virtual HRESULT TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* translated) = 0;
    virtual HRESULT FilterDataObject(IUnknown* object, IUnknown** replacement) = 0;
};

struct ICustomDoc : IUnknown {
    PLATFORM_INTERFACE_ID("3A6F1B20-9D4C-4E8A-B7F2-5C1D0E9A8B03")
    // Null removes the handler.
    virtual HRESULT SetUIHandler(IDocHostUIHandler* handler) = 0;
};

inline constexpr IID IID_IWebBrowser2 = IWebBrowser2::iid_;
inline constexpr IID IID_IDocHostUIHandler = IDocHostUIHandler::iid_;
inline constexpr IID IID_ICustomDoc = ICustomDoc::iid_;
inline constexpr IID DIID_DWebBrowserEvents2 = ::platform::make_guid("34A715A0-6587-11D0-924A-0020AFC7AC4D");
inline constexpr GUID LIBID_WebBrowser = ::platform::make_guid("EAB22AC0-30C1-11CF-A7EB-0000C05BAE0B");
inline constexpr CLSID CLSID_WebBrowser = ::platform::make_guid("8856F961-340A-11D0-A96B-00C04FD705A2");
inline const wchar_t* const kWebBrowserProgId = L"ZelkComponents.WebBrowser";
constexpr const char* kBrowserRootOverride = "ZELK_BROWSER_ROOT";

// DWebBrowserEvents2 and their arguments, in the order of declaration:
// BeforeNavigate2 (IDispatch* browser, VARIANT* url, VARIANT* flags, VARIANT* targetFrame,
// VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel); NavigateComplete2 and DocumentComplete
// (IDispatch* browser, VARIANT* url); NewWindow2 (IDispatch** browser, VARIANT_BOOL* cancel);
// NewWindow3 (IDispatch** browser, VARIANT_BOOL* cancel, LONG flags, BSTR sourceUrl, BSTR url).
constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
constexpr DISPID DISPID_NEWWINDOW2 = 251;
constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;
constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;
constexpr DISPID DISPID_NEWWINDOW3 = 273;

// The context menu id of ShowContextMenu: the page itself.
constexpr DWORD CONTEXT_MENU_DEFAULT = 0;
