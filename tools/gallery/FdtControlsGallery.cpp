/*
 * Builds two windows of FDT controls from XML layouts written in the code, feeds them sample data
 * and lets a caller inspect them by window handle. Both creation functions go through CreatePage,
 * which makes a Page, records it under its handle and has it build its controls, apply the
 * ControlData entries by tag and stack the controls in columns. The controls work against a
 * stand-alone view and an edit model that counts events instead of acting on them. The advanced
 * page also needs COM and the registered component libraries before its controls are made. A page
 * frees itself when its window is destroyed, so callers hold only the handle.
 */
#include "tools/gallery/FdtControlsGallery.h"

#include "platform/com/Apartment.h"
#include "platform/com/ComError.h"
#include "platform/ui/AtlWindow.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"
#include "tools/gallery/ComponentsGallery.h"
#include "uiframework/controls/BitEnumeratedCheckBox.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtBitEnumeratedControl.h"
#include "uiframework/controls/FdtButtonControl.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtCustomComboBoxControl.h"
#include "uiframework/controls/FdtDatePickerControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtImageControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/FdtControlFactory.h"
#include "uiframework/shell/IconTable.h"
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
    // The tag ties a control to its entry in kControlData, while FdtControlWindow looks controls
    // up by controlId. Both kinds of number should stay unique within the page.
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

// Entries are matched to the layout by tag alone, so their order does not matter. They put
// controls into different states: modified, disabled, refreshing and not available. For the
// choices the value is the tag of a Choice, so 6 for tag 4100 selects psi.
const wchar_t* const kControlData[] = {
    L"<ControlData tag='4096' value='250.0' unit='mbar' modified='1' tooltip='The upper end of the range'/>",
    L"<ControlData tag='4097' value='PT-101'/>",
    L"<ControlData tag='4098' value='1234'/>",
    L"<ControlData tag='4099' value='0012345' enabled='0'/>",
    L"<ControlData tag='4100' value='6'/>",
    L"<ControlData tag='4101' value='1' refreshing='1'/>",
    L"<ControlData tag='4102' value='192.168.1.10' available='0'/>",
};

// The advanced page: the second library's controls and the bit-enumerated control, in two columns
// (".//Location/@column"); the label button's icon path is filled in.
std::wstring AdvancedLayout(const std::wstring& icon)
{
    // The controls from id 11 on carry column='1'; Page::Build reads the column back from each
    // control and stacks every column on its own.
    return L"<View>"
           L"<FdtStaticControl controlId='1' label='Process values'/>"
           L"<FdtAnalogDisplayControl controlId='2' tag='5000' label='Pressure' editFormat='%6.2f'/>"
           L"<FdtGaugeDisplayControl controlId='3' tag='5001' label='Primary variable'/>"
           L"<FdtFloatBarControl controlId='4' tag='5002' label='Loop current'/>"
           L"<FdtEnumTextControl controlId='5' tag='5003' label='Valve' enabled='0'/>"
           L"<FdtStaticEditControl controlId='6' staticText='Measured values refresh every second.'>"
           L"<OverwriteSize controlWidth='400' controlHeight='40'/></FdtStaticEditControl>"
           L"<FdtNumericControl controlId='7' tag='5004' label='Damping' editFormat='%5.2f'/>"
           L"<FdtHartTimePickerControl controlId='8' tag='5005' label='Device time'/>"
           L"<FdtStaticControl controlId='11' label='Settings'><Location column='1'/></FdtStaticControl>"
           L"<FdtBitEnumeratedControl controlId='12' tag='5010' label='Alarm masks'>"
           L"<Location column='1'/><BitEnumerator value='1' label='Sensor failure'/>"
           L"<BitEnumerator value='2' label='Range exceeded'/><BitEnumerator value='4' label='Loop current fixed'/>"
           L"</FdtBitEnumeratedControl>"
           L"<FdtBitControl controlId='13' tag='5011' bitMask='2'><Location column='1'/></FdtBitControl>"
           L"<FdtCustomComboBoxControl controlId='14' tag='5012' label='Pressure unit' unit='code'>"
           L"<Location column='1'/><Choice caption='mbar' tag='237'/><Choice caption='psi' tag='6'/>"
           L"<Choice caption='kPa' tag='12'/><Choice caption='inches of water at 68 degrees F' tag='1'/>"
           L"</FdtCustomComboBoxControl>"
           L"<FdtDatePickerControl controlId='15' tag='5013' label='Calibration date'><Location column='1'/>"
           L"</FdtDatePickerControl>"
           L"<FdtLEDControl controlId='16' tag='5014' label='Device status'><Location column='1'/></FdtLEDControl>"
           L"<FdtLEDControl2 controlId='17' tag='5015' label='Extended status'><Location column='1'/>"
           L"</FdtLEDControl2>"
           L"<FdtLabelButtonControl controlId='18' tag='loop_test' label='Loop test' actionId='40' "
           L"buttonText='Start' icon='" +
           icon + L"'><Location column='1'/></FdtLabelButtonControl></View>";
}

// For the bit controls the value is a sum of BitEnumerator values: 5 for tag 5010 is 1 + 4, sensor
// failure and loop current fixed, and 3 for tag 5015 is 1 + 2. Tag 5003 brings its choices along
// with the data, and its value 1 is Closed.
const wchar_t* const kAdvancedControlData[] = {
    L"<ControlData tag='5000' value='23.5' editFormat='%6.2f' unit='mbar'/>",
    L"<ControlData tag='5001' value='62' max='100' editFormat='%5.1f' unit='%'/>",
    L"<ControlData tag='5002' min='4' max='20' value='12.4' unit=' mA'/>",
    L"<ControlData tag='5003' valueType='EEnum8' value='1'><ChoiceCollection><Choice caption='Open' tag='0'/>"
    L"<Choice caption='Closed' tag='1'/></ChoiceCollection></ControlData>",
    L"<ControlData tag='5004' value='2.50' valueType='EFloat' unit='s'/>",
    L"<ControlData tag='5005' value='07:05:09' modified='1'/>",
    L"<ControlData tag='5010' value='5' modified='1'/>",
    L"<ControlData tag='5011' value='2'><BitEnumerator value='2' label='Range exceeded' status='warning' "
    L"tooltip='The pressure is outside the range'/></ControlData>",
    L"<ControlData tag='5012' value='12'/>",
    L"<ControlData tag='5013' value='2024-03-14' refreshing='1'/>",
    L"<ControlData tag='5014' value='5'><BitEnumerator value='1' label='Failure' status='failure'/>"
    L"<BitEnumerator value='2' label='Function check' status='function_check'/>"
    L"<BitEnumerator value='4' label='Maintenance' status='maintenance_required'/></ControlData>",
    L"<ControlData tag='5015' value='3' inconsistentFlag='Two states at once'>"
    L"<BitEnumerator value='1' label='Simulation' status='warning'/>"
    L"<BitEnumerator value='2' label='Fixed current' status='ok'/>"
    L"<BitEnumerator value='4' label='Write protection' status='ok'/></ControlData>",
};

// The state icons of the controls' states (the frame's icons are not part of the gallery).
const int kStateIconIds[] = {6, 16, 23, 29, 30, 31, 34};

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
        // A kind seen for the first time starts at zero, so the map holds just the kinds that have
        // occurred. FdtControlEvents reads it.
        ++counts[event->GetKind()];
        return true;
    }
    // Input is always allowed, so the model holds no control back and its events can be counted.
    bool IsInputEnabled() override { return true; }
    bool CanClose() override { return true; }
    void ReleaseDtm() override {}
    void UpdateSummarizedStatus(long) override {}
    void ShowHelp(long, DWORD) override {}
    void UpdateUI(long, const _bstr_t&) override {}
    // Number of events handled so far, by event kind.
    std::map<int, int> counts;
};

class Page;

// The page as its controls see their view.
class PageView : public IApplicationView {
public:
    // The view borrows the page's window handle and does not destroy it.
    explicit PageView(HWND window) : m_window(window) {}
    // The same id that Page::Build gives to each control with SetViewId.
    int GetViewId() override { return 1; }
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return true; }
    void Activate() override {}
    void Deactivate() override {}
    void UpdateControlData(const _bstr_t&) override {}
    void SetController(IUIController*) override {}
    bool GetScrollOffset(POINT& offset) override
    {
        // The page does not scroll, so positions are used as they are.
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

// The window that owns the controls together with the view, controller and models they work with.
// It must be made with new, since it deletes itself after its last message. Notifications that the
// children send to it are reflected back to them, so that a control can handle its own.
class Page : public ATL::CWindowImpl<Page> {
public:
    DECLARE_WND_CLASS_EX(L"ZelkGallery.FdtControls", 0, COLOR_BTNFACE)
    BEGIN_MSG_MAP(Page)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    // The controls of the layout, fed the ControlData and placed in their columns of the width.
    bool Build(const std::wstring& layout, const std::vector<const wchar_t*>& data, int columnWidth,
               const std::string& folder, std::string* error)
    {
        // The view and the controller are handed to each control at creation, so they are put
        // together first. The view needs the window handle, which is why Build runs only after
        // Create.
        view = std::make_unique<PageView>(m_hWnd);
        controller.SetEditModel(&edit);
        controller.SetTextResource(&texts);
        controller.SetCustomControlFactory(&custom);
        AddStateIcons(folder);
        CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(_bstr_t(layout));
        CComPtr<IXMLDOMElement> root;
        // Catches both a layout that does not parse and a document without a root element.
        if (!document || FAILED(document->get_documentElement(&root)) || !root) {
            if (error)
                *error = "the page's layout does not load";
            return false;
        }
        try {
            // The node stays at the root while child walks along its children. Child is null on
            // the first pass, which fetches the first child; each later pass fetches the next
            // sibling, and the loop ends when there is none.
            for (CComPtr<IXMLDOMNode> node = static_cast<IXMLDOMNode*>(root.p), child;;) {
                CComPtr<IXMLDOMNode> next;
                if (!child)
                    node->get_firstChild(&next);
                else
                    child->get_nextSibling(&next);
                if (!next)
                    break;
                child = next;
                // The factory may return null for a node, which then adds nothing to the page. A
                // control it does return belongs to the page from here on.
                if (IFdtControl* control =
                        CFdtControlFactory::GetInstance().CreateControl(child, view.get(), &controller, &custom)) {
                    control->SetViewId(1);
                    controls.emplace_back(control);
                }
            }
            for (const wchar_t* text : data) {
                // Each entry is a small document of its own. One that does not load is skipped
                // without failing the page.
                CComPtr<IXMLDOMDocument2> update = LoadXmlDocument(_bstr_t(text));
                CComPtr<IXMLDOMElement> element;
                if (!update || FAILED(update->get_documentElement(&element)) || !element)
                    continue;
                const _bstr_t tag = GetNodeValueByXPath(element, L"./@tag", L"");
                // The search goes on after a match, so all controls that share a tag receive the
                // same data.
                for (const auto& control : controls)
                    if (control->GetTag() == tag)
                        control->Update(element);
            }
        } catch (const std::exception& e) {
            if (error)
                *error = std::string("the page's controls: ") + e.what();
            return false;
        } catch (const _com_error& e) {
            if (error)
                *error = std::string("the page's controls: ") + _bstr_t(e.ErrorMessage()).utf8();
            return false;
        }
        // Each column: each control below the one before, captions and buttons as wide as it.
        std::map<int, int> y;
        for (const auto& control : controls) {
            auto* item = dynamic_cast<ILayoutItem*>(control.get());
            // A control that is no layout item gets no position and takes up no room.
            if (!item)
                continue;
            const int column = item->GetColumn();
            // The emplace starts a new column at 10 and leaves the height of a known column as it
            // is.
            auto [at, added] = y.emplace(column, 10);
            // The label takes the column's width less a margin of 10 on each side, so 420 for a
            // width of 440; controls of the kind Other get 0.
            item->SetLabelWidth(item->GetControlKind() == FdtControlKind::Other ? 0 : columnWidth - 20);
            // With a column width of 470, column 0 starts at x = 10 and column 1 at x = 480.
            item->SetPosition(10 + column * columnWidth, at->second);
            item->OnPositioned();
            // The size is read only after the label width is set and OnPositioned has run, since
            // either may change the height. A control 24 high at 10 puts the next one at 42.
            at->second += item->GetSize().cy + 8;
        }
        return true;
    }

    // The page's state icons, from the "res" folder; an id the table holds already keeps its icon.
    void AddStateIcons(const std::string& folder)
    {
        // Paired with ReleaseIconTable in OnDestroy. The flag records the acquisition, so a page
        // destroyed before this point releases nothing.
        AcquireIconTable();
        iconTable = true;
        for (int id : kStateIconIds) {
            if (GetIconById(id))
                continue;
            const std::wstring path = _bstr_t((folder + "/res/state-" + std::to_string(id) + ".ico").c_str()).wstr();
            HICON icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
            // When the table takes the icon it keeps it. When it returns 0 the icon still belongs
            // to this function and has to be destroyed. A file that cannot be loaded just leaves
            // its id without an icon.
            if (icon && AddIconToTable(icon, id) == 0)
                DestroyIcon(icon);
        }
    }

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        // The controls go first, while the page's window, view and controller still exist and
        // before the icon table is released.
        controls.clear();
        if (iconTable)
            ReleaseIconTable();
        iconTable = false;
        // Leaves the message unhandled so that the default processing of WM_DESTROY still takes
        // place.
        handled = FALSE;
        return 0;
    }
    void OnFinalMessage(HWND) override { delete this; }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // controls go before the view and the controller, and the controller before the models and the
    // factory it was given.
    CountingEditModel edit;
    CTextProvider texts;
    CCustomControlFactory custom;
    CUIController controller;
    bool iconTable = false;
    std::unique_ptr<PageView> view;
    std::vector<std::unique_ptr<IFdtControl>> controls;
};

// The pages by window handle, through which the lookup functions get from a caller's handle to the
// object.
std::map<HWND, Page*>& Pages()
{
    static std::map<HWND, Page*> pages;
    return pages;
}

// An entry stays in the map after its window is destroyed, when the page is already deleted. The
// IsWindow test therefore has to pass before the stored pointer is handed out.
Page* PageOf(HWND window)
{
    const auto found = Pages().find(window);
    return found == Pages().end() || !::IsWindow(window) ? nullptr : found->second;
}

} // namespace

namespace {

// The folder of the "res" pictures: beside the resource file, else beside the program.
std::string ResourceFolder(const std::string& resources)
{
    // The path is made absolute first, so a bare file name gives the current directory and not an
    // empty folder.
    if (!resources.empty())
        return std::filesystem::absolute(resources).parent_path().string();
    HMODULE module = nullptr;
    // Finds the module by the address of this very function, so the result is right whether the
    // code sits in the program or in a library. The reference count is left alone, so there is
    // nothing to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ResourceFolder), &module);
    wchar_t program[4096] = {};
    GetModuleFileNameW(module, program, 4096);
    return std::filesystem::path(platform::ToSystemPath(program)).parent_path().string();
}

// Creates the window, records the page and builds its content. The size is that of the whole
// window, caption included. Null is returned with a message if either the window or its content
// fails.
HWND CreatePage(const wchar_t* title, SIZE size, const std::wstring& layout, const std::vector<const wchar_t*>& data,
                int columnWidth, const std::string& folder, bool visible, int x, int y, std::string* error)
{
    auto* page = new Page;
    RECT place{x, y, x + size.cx, y + size.cy};
    if (!page->Create(nullptr, place, title, WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0))) {
        delete page;
        if (error)
            *error = "the page's window cannot be created";
        return nullptr;
    }
    HWND window = page->m_hWnd;
    Pages()[window] = page;
    if (!page->Build(layout, data, columnWidth, folder, error)) {
        // The entry is removed before the window is destroyed, because DestroyWindow leads to
        // OnFinalMessage, which deletes the page. The page pointer must not be used after that.
        Pages().erase(window);
        ::DestroyWindow(window);
        return nullptr;
    }
    return window;
}

} // namespace

HWND CreateFdtControlsGallery(const std::string& resources, bool visible, int x, int y, std::string* error)
{
    const std::string folder = ResourceFolder(resources);
    const std::wstring picture = _bstr_t((folder + "/res/picture.bmp").c_str()).wstr();
    // This layout has a single column, 440 wide in a window of 640.
    return CreatePage(L"FDT controls", SIZE{640, 560}, Layout(picture),
                      std::vector<const wchar_t*>(std::begin(kControlData), std::end(kControlData)), 440, folder,
                      visible, x, y, error);
}

HWND CreateAdvancedControlsGallery(const std::string& resources, bool visible, int x, int y, std::string* error)
{
    // The analog display, the gauge and the LEDs host outside components, made in this thread's apartment.
    CoInitialize(nullptr);
    // Has to succeed before CreatePage, because the controls that host components are made while
    // the page is built.
    if (!RegisterComponents(error))
        return nullptr;
    const std::string folder = ResourceFolder(resources);
    const std::wstring icon = _bstr_t((folder + "/res/state-6.ico").c_str()).wstr();
    // Two columns of 470 take 940 of the window's 960.
    return CreatePage(L"Advanced FDT controls", SIZE{960, 620}, AdvancedLayout(icon),
                      std::vector<const wchar_t*>(std::begin(kAdvancedControlData), std::end(kAdvancedControlData)),
                      470, folder, visible, x, y, error);
}

// Tells an unknown or closed window, -1, from a page on which no event of this kind has occurred,
// 0.
int FdtControlEvents(HWND window, int kind)
{
    Page* page = PageOf(window);
    if (!page)
        return -1;
    const auto found = page->edit.counts.find(kind);
    return found == page->edit.counts.end() ? 0 : found->second;
}

// Returns the window of the control with this id, or null for an unknown page, an unknown id or a
// control without a window to give. The typed casts come before the general one because some
// controls answer with an inner window instead of their own.
HWND FdtControlWindow(HWND window, long controlId)
{
    Page* page = PageOf(window);
    if (!page)
        return nullptr;
    for (const auto& control : page->controls) {
        if (control->GetControlId() != controlId)
            continue;
        // A text control answers with its box, the part that takes the input, and not with the
        // window around it.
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
        if (auto* custom = dynamic_cast<CFdtCustomComboBoxControl*>(control.get()))
            return custom->m_hWnd;
        if (auto* picker = dynamic_cast<CFdtDatePickerControl*>(control.get()))
            return picker->m_hWnd;
        // A bit set: its first check box.
        if (auto* bits = dynamic_cast<CFdtBitEnumeratedControl*>(control.get()))
            return bits->GetItemCount() ? bits->GetBox(0)->m_hWnd : nullptr;
        // The remaining kinds answer with their own window if they are windows at all.
        if (auto* base = dynamic_cast<ATL::CWindow*>(control.get()))
            return base->m_hWnd;
    }
    return nullptr;
}

} // namespace gallery
