#include "tools/gallery/FdtControlsGallery.h"

#include "platform/ui/AtlWindow.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/FdtControlFactory.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/TextProvider.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEditModel.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace gallery {

namespace {

// The layout of the page; the image path is filled in.
std::wstring Layout(const std::wstring& picture)
{
    return L"<View>"
           L"<FdtCaptionControl controlId='1' label='Process values' captionSize='Big'/>"
           L"<FdtTextControl controlId='2' tag='4096' label='Upper range value' unit='mbar'>"
           L"<Validator type='numericRange_double' min='0' max='1000'/></FdtTextControl>"
           L"<FdtPackedAsciiControl controlId='3' tag='4097' label='Tag' stringLength='8'/>"
           L"<FdtTextControl controlId='4' tag='4098' label='PIN' isPassword='1'/>"
           L"<FdtTextControl controlId='5' tag='4099' label='Serial number' enabled='0'/>"
           L"<FdtComboBoxControl controlId='6' tag='4100' label='Pressure unit'>"
           L"<Choice caption='mbar' tag='237'/><Choice caption='psi' tag='6'/><Choice caption='kPa' tag='12'/>"
           L"<Choice caption='bar' tag='7'/></FdtComboBoxControl>"
           L"<FdtOptionControl controlId='7' tag='4101' label='Damping'>"
           L"<Choice caption='Off' tag='0'/><Choice caption='Low' tag='1'/><Choice caption='High' tag='2'/>"
           L"</FdtOptionControl>"
           L"<FdtIPAddressControl controlId='8' tag='4102' label='Gateway'/>"
           L"<FdtStaticTextControl controlId='9' staticText='The transmitter measures the pressure of the "
           L"process and sends it as a 4 to 20 mA current with the HART signal on top.'/>"
           L"<FdtButtonControl controlId='10' tag='loop_test' label='Loop test' actionId='40'/>"
           L"<FdtImageControl controlId='11' imagePath='" +
           picture + L"' actionId='41'/></View>";
}

const wchar_t* const kControlData[] = {
    L"<ControlData tag='4096' value='250.0' unit='mbar' modified='1' tooltip='The upper end of the range'/>",
    L"<ControlData tag='4097' value='PT-101'/>",
    L"<ControlData tag='4098' value='1234'/>",
    L"<ControlData tag='4099' value='0012345' enabled='0'/>",
    L"<ControlData tag='4100' value='6'/>",
    L"<ControlData tag='4101' value='1' refreshing='1'/>",
    L"<ControlData tag='4102' value='192.168.1.10' available='0'/>",
};

// Counts every event and handles it.
class CountingEditModel : public IUIEditModel {
public:
    void Initialize(IUIController*, ITextResource*, const CComPtr<IUnknown>&, const _bstr_t&, const _bstr_t&) override
    {
    }
    void SetFunctionCall(const _bstr_t&) override {}
    void Start() override {}
    void SetUserLevel(const _bstr_t&) override {}
    bool HandleEvent(CUIEventBase* event) override
    {
        ++counts[event->GetKind()];
        return true;
    }
    bool IsInputEnabled() override { return true; }
    bool CanClose() override { return true; }
    void ReleaseDtm() override {}
    void UpdateSummarizedStatus(long) override {}
    void ShowHelp(long, DWORD) override {}
    void UpdateUI(long, const _bstr_t&) override {}
    std::map<int, int> counts;
};

class Page;

// The page as its controls see their view.
class PageView : public IApplicationView {
public:
    explicit PageView(HWND window) : m_window(window) {}
    int GetViewId() override { return 1; }
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return true; }
    void Activate() override {}
    void Deactivate() override {}
    void UpdateControlData(const _bstr_t&) override {}
    void SetController(IUIController*) override {}
    bool GetScrollOffset(POINT& offset) override
    {
        offset = POINT{0, 0};
        return true;
    }
    void SetScrollOffset(POINT) override {}
    void AddToolTip(HWND, const _bstr_t&) override {}
    void RemoveToolTip(HWND) override {}
    void UpdateViewState(int) override {}
    int GetViewState() override { return 0; }
    void UpdateUI(int, const _bstr_t&) override {}
    _bstr_t GetControlList() override { return L""; }
    void RefreshEnableStates() override {}
    void Close() override {}
    void Relayout() override {}
    ViewSummarizedInfo GetSummarizedInfo() override { return ViewSummarizedInfo(); }
    SIZE GetPreferredSize() override { return SIZE{0, 0}; }
    bool IsLayoutView() override { return true; }

private:
    HWND m_window;
};

class Page : public ATL::CWindowImpl<Page> {
public:
    DECLARE_WND_CLASS_EX(L"ZelkGallery.FdtControls", 0, COLOR_BTNFACE)
    BEGIN_MSG_MAP(Page)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    bool Build(const std::wstring& picture, std::string* error)
    {
        view = std::make_unique<PageView>(m_hWnd);
        controller.SetEditModel(&edit);
        controller.SetTextResource(&texts);
        CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(Layout(picture)));
        CComPtr<IXMLDOMElement> root;
        if (!document || FAILED(document->get_documentElement(&root)) || !root) {
            if (error)
                *error = "the page's layout does not load";
            return false;
        }
        try {
            for (CComPtr<IXMLDOMNode> node = static_cast<IXMLDOMNode*>(root.p), child;;) {
                CComPtr<IXMLDOMNode> next;
                if (!child)
                    node->get_firstChild(&next);
                else
                    child->get_nextSibling(&next);
                if (!next)
                    break;
                child = next;
                if (IFdtControl* control =
                        CFdtControlFactory::GetInstance().CreateControl(child, view.get(), &controller, nullptr)) {
                    control->SetViewId(1);
                    controls.emplace_back(control);
                }
            }
            for (const wchar_t* data : kControlData) {
                CComPtr<IXMLDOMDocument2> update = LoadXmlDocument(_bstr_t(data));
                CComPtr<IXMLDOMElement> element;
                if (!update || FAILED(update->get_documentElement(&element)) || !element)
                    continue;
                const _bstr_t tag = GetNodeValueByXPath(element, L"./@tag", L"");
                for (const auto& control : controls)
                    if (control->GetTag() == tag)
                        control->Update(element);
            }
        } catch (const std::exception& e) {
            if (error)
                *error = std::string("the page's controls: ") + e.what();
            return false;
        }
        // One column: each control below the one before, captions and buttons as wide as it.
        int y = 10;
        for (const auto& control : controls) {
            auto* item = dynamic_cast<ILayoutItem*>(control.get());
            if (!item)
                continue;
            item->SetLabelWidth(item->GetControlKind() == FdtControlKind::Other ? 0 : 420);
            item->SetPosition(10, y);
            item->OnPositioned();
            y += item->GetSize().cy + 8;
        }
        return true;
    }

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        controls.clear();
        handled = FALSE;
        return 0;
    }
    void OnFinalMessage(HWND) override { delete this; }

    CountingEditModel edit;
    CTextProvider texts;
    CUIController controller;
    std::unique_ptr<PageView> view;
    std::vector<std::unique_ptr<IFdtControl>> controls;
};

std::map<HWND, Page*>& Pages()
{
    static std::map<HWND, Page*> pages;
    return pages;
}

Page* PageOf(HWND window)
{
    const auto found = Pages().find(window);
    return found == Pages().end() || !::IsWindow(window) ? nullptr : found->second;
}

} // namespace

HWND CreateFdtControlsGallery(const std::string& resources, bool visible, int x, int y, std::string* error)
{
    std::string folder;
    if (!resources.empty()) {
        folder = std::filesystem::absolute(resources).parent_path().string();
    } else {
        HMODULE module = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&CreateFdtControlsGallery), &module);
        wchar_t program[4096] = {};
        GetModuleFileNameW(module, program, 4096);
        folder = std::filesystem::path(platform::ToSystemPath(program)).parent_path().string();
    }
    const std::wstring picture = _bstr_t((folder + "/res/picture.bmp").c_str()).wstr();
    auto* page = new Page;
    RECT place{x, y, x + 640, y + 560};
    if (!page->Create(nullptr, place, L"FDT controls",
                      WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0))) {
        delete page;
        if (error)
            *error = "the page's window cannot be created";
        return nullptr;
    }
    HWND window = page->m_hWnd;
    Pages()[window] = page;
    if (!page->Build(picture, error)) {
        Pages().erase(window);
        ::DestroyWindow(window);
        return nullptr;
    }
    return window;
}

int FdtControlEvents(HWND window, int kind)
{
    Page* page = PageOf(window);
    if (!page)
        return -1;
    const auto found = page->edit.counts.find(kind);
    return found == page->edit.counts.end() ? 0 : found->second;
}

HWND FdtControlWindow(HWND window, long controlId)
{
    Page* page = PageOf(window);
    if (!page)
        return nullptr;
    for (const auto& control : page->controls) {
        if (control->GetControlId() != controlId)
            continue;
        if (auto* text = dynamic_cast<CFdtTextControl*>(control.get()))
            return text->GetBoxWindow();
        if (auto* combo = dynamic_cast<CFdtComboBoxControl*>(control.get()))
            return combo->m_hWnd;
        if (auto* ip = dynamic_cast<CFdtIPAddressControl*>(control.get()))
            return ip->m_hWnd;
        if (auto* button = dynamic_cast<CFdtButtonControl*>(control.get()))
            return button->m_hWnd;
        if (auto* image = dynamic_cast<CFdtImageControl*>(control.get()))
            return image->m_hWnd;
    }
    return nullptr;
}

} // namespace gallery
