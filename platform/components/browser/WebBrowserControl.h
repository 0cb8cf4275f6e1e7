// The web browser component (what it loads, its events and its host handler:
// platform/components/WebBrowser.h).
#pragma once

#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/components/WebBrowser.h"
#include "platform/components/base/HostedComponent.h"
#include "platform/components/browser/HtmlDocument.h"
#include "platform/components/browser/PageContainer.h"

#include <memory>
#include <vector>

class CWebBrowser : public platform::AggregatableComObject<IWebBrowser2, IHostedComponent, IPersistPropertyBag,
                                                           IConnectionPointContainer, IProvideClassInfo2>,
                    private platform::components::HostedComponent {
public:
    CWebBrowser();
    ~CWebBrowser() override;

    // IWebBrowser2
    HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) override;
    HRESULT Stop() override;
    HRESULT Refresh() override;
    HRESULT get_Document(IDispatch** document) override;
    HRESULT get_LocationURL(BSTR* url) override;
    HRESULT get_LocationName(BSTR* title) override;
    HRESULT get_Busy(VARIANT_BOOL* busy) override;

    // IHostedComponent
    HRESULT CreateComponentWindow(HWND host, HWND* window) override;
    HRESULT GetComponentWindow(HWND* window) override { return WindowOf(window); }
    HRESULT CloseComponent() override { return Close(); }

    // IPersistPropertyBag: "ExtentX" and "ExtentY" (the design size in hundredths of a millimetre)
    // and "Location" (a page to show first).
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // IConnectionPointContainer, IProvideClassInfo2
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    HRESULT GetGUID(DWORD kind, GUID* guid) override;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    // A navigation that passed BeforeNavigate2 and waits to be read.
    struct Pending {
        std::wstring address;
        unsigned id = 0;
    };

    // BeforeNavigate2, then the reading once the window handles its messages; false when cancelled.
    bool Navigate(const std::wstring& address);
    // Reads and shows a page; false (the page stays) when it may not or cannot be read.
    bool Load(const std::wstring& address, bool events);
    void Complete(unsigned id);
    void FollowLink(const std::wstring& href, const litehtml::element::ptr& element);
    bool NewWindow(const std::wstring& address);
    // The bytes of a file below the root folder; false for anything else.
    bool ReadAllowed(const std::wstring& address, std::string& bytes) const;
    void Relayout();
    void ScrollTo(int offset);
    void UpdateScrollBar();
    void CollectLinks();
    void FocusLink(int index);
    bool HandleKey(UINT message, WPARAM wParam, LPARAM lParam);
    IDocHostUIHandler* Handler() const { return m_document ? m_document->Handler() : nullptr; }
    void FireEvent(DISPID dispid, const std::vector<CComVariant>& arguments);

    void Paint(HDC dc, const RECT& client) override;
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void WindowCreated() override;

    platform::EventSource m_events;
    platform::components::PageContainer m_container;
    litehtml::context m_context;
    litehtml::document::ptr m_page;
    CComPtr<CHtmlDocument> m_document;
    std::wstring m_location;
    std::wstring m_initial; // "Location" of the initialisation data
    LONG m_extentX = 0;
    LONG m_extentY = 0;
    Pending m_pending;
    unsigned m_nextId = 1;
    int m_scroll = 0;
    bool m_hand = false;
    std::vector<litehtml::element::ptr> m_links;
    int m_focused = -1;
};
