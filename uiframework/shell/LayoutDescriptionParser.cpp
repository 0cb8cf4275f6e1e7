/*
 * Turns an XML layout into entries of the navigation tree and into views filled with controls.
 * Parse drives the work: entries first, then the views, and only then the selection of an entry,
 * so that the views have been handed to the controller when the tree reacts. One template builds
 * the plain views, the method views and the tab pages; the tabbed container fetches its pages from
 * it. A guard owns each view until it is passed on, so a failure midway destroys it. Initialize
 * has to come before Parse, which does nothing without a controller and a navigation area.
 */
#include "uiframework/shell/LayoutDescriptionParser.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/FdtControlFactory.h"
#include "uiframework/shell/GenericApplicationView.h"
#include "uiframework/shell/GenericTabbedApplicationView.h"
#include "uiframework/shell/GenericTabbedPage.h"
#include "uiframework/shell/LayoutManagerFactory.h"
#include "uiframework/shell/MethodApplicationView.h"
#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

using dom_calls::SelectNodes;

HTREEITEM SelectedItem(HWND tree)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// A failed call gives an empty name, which matches none of the view elements.
_bstr_t NodeName(IXMLDOMNode* node)
{
    BSTR name = nullptr;
    if (FAILED(node->get_nodeName(&name)))
        return _bstr_t(L"");
    // False attaches the BSTR instead of copying it, so it is freed exactly once, by the _bstr_t.
    return _bstr_t(name, false);
}

// Lets the caller pass over comments and text between the elements.
bool IsElement(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    return SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT;
}

// A view that was never registered: its window and the object go.
void DestroyUnregisteredView(IApplicationView* view)
{
    if (!view)
        return;
    // The handle is read before Close, and IsWindow is asked afterwards, because Close may already
    // have destroyed the window.
    HWND window = view->GetHwnd();
    try {
        view->Close();
    } catch (...) {
        // The error is logged and goes no further: this also runs from a destructor, and the
        // window and the object still have to go.
        LogCurrentException(FRAMEWORK_LOCATION(L"CLayoutDescriptionParser"));
    }
    if (window && IsWindow(window))
        DestroyWindow(window);
    delete view;
}

// Destroys the view under construction unless it is released: an error on the way leaves no
// window and no object behind.
class CViewUnderConstruction {
public:
    explicit CViewUnderConstruction(IApplicationView* view) : m_view(view) {}
    ~CViewUnderConstruction() { DestroyUnregisteredView(m_view); }
    CViewUnderConstruction(const CViewUnderConstruction&) = delete;
    CViewUnderConstruction& operator=(const CViewUnderConstruction&) = delete;
    // Leaves null behind, which DestroyUnregisteredView ignores, so the guard's destructor then
    // does nothing.
    IApplicationView* Release() { return std::exchange(m_view, nullptr); }

private:
    IApplicationView* m_view;
};

// The divider flag: a missing attribute gives "0" and no line; a malformed number gives a line.
bool ReadVerticalDivider(IXMLDOMNode* element)
{
    // "0" or no attribute gives false, "1" or "2" gives true, and text that to_long rejects by
    // throwing gives true as well.
    const _bstr_t text = GetNodeValueByXPath(element, L"./@verticalDivider", L"0");
    try {
        return CConversions::to_long(text, 10) != 0;
    } catch (...) {
        return true;
    }
}

void SetUpWindow(HWND window, IXMLDOMNode* element)
{
    SetWindowContextHelpId(
        window, static_cast<DWORD>(ReadLayoutDecimal(GetNodeValueByXPath(element, L"./@helpContextId", L"0"))));
    // The stock font is shared by the system, so nobody has to delete it.
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}

} // namespace

int ReadLayoutDecimal(const _bstr_t& text)
{
    return static_cast<int>(BstrToLong(text));
}

// Keeps the pointers without owning them, so they must outlive the parsing. The tree may be null;
// Parse then neither reads nor sets a selection.
void CLayoutDescriptionParser::Initialize(HWND parent, IUIController* controller, INavigationArea* navigation,
                                          HWND tree, ITextResource* texts)
{
    m_parent = parent;
    m_controller = controller;
    m_navigation = navigation;
    m_tree = tree;
    m_texts = texts;
}

void CLayoutDescriptionParser::Parse(const _bstr_t& layoutXml)
{
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(layoutXml);
    if (!document || !m_controller || !m_navigation)
        return;
    // A parse that the tree started (a view built for the entry being selected) gives the focus
    // back to the tree, so that the keyboard stays on the tree from entry to entry.
    HWND focused = GetFocus();
    // IsChild also counts a window inside the tree as the tree. This is read before the focus
    // moves to the main window below, which would hide the answer.
    const bool fromTree = m_tree && focused && (focused == m_tree || IsChild(m_tree, focused));
    if (HWND main = m_controller->GetMainWindow())
        SetFocus(main);
    bool remembered = false;
    // The view id is kept, not the item handle: ParseNavigationArea may delete all items, and the
    // handle would then be stale.
    int selectedViewId = 0;
    if (HTREEITEM selected = m_tree ? SelectedItem(m_tree) : nullptr) {
        if (TreeItemInfo* info = m_navigation->GetItemData(selected)) {
            remembered = true;
            selectedViewId = info->viewId;
        }
    }
    // The views come before the selection further down, since selecting an entry may call for one
    // of them.
    const bool hasEntries = ParseNavigationArea(document);
    ParseApplicationArea(document);
    HTREEITEM select = nullptr;
    // If no entry has the remembered view id any more, nothing is selected; the first root entry
    // is used only when no selection was remembered.
    if (remembered)
        select = m_navigation->FindByViewId(selectedViewId);
    else if (m_tree)
        select = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // A document without entries leaves the tree and its selection alone and only gives the focus
    // back.
    if (hasEntries && select) {
        SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(select));
        // A hidden tree cannot take the focus: the view it opened takes it instead.
        HWND focus = m_tree;
        if (m_controller->IsNavigationAreaHidden()) {
            IApplicationView* view = m_controller->GetView(m_controller->GetCurrentViewId());
            focus = view ? view->GetHwnd() : nullptr;
        }
        if (focus)
            SetFocus(focus);
        return;
    }
    // The tree is checked again, as it may have been destroyed or hidden while the document was
    // parsed.
    if (fromTree && IsWindow(m_tree) && !m_controller->IsNavigationAreaHidden())
        SetFocus(m_tree);
}

// Answers whether the document brought entries. The query finds only the top level;
// AddNavigationEntry descends to the nested ones.
bool CLayoutDescriptionParser::ParseNavigationArea(IXMLDOMDocument2* document)
{
    CComPtr<IXMLDOMNodeList> entries = SelectNodes(document, L"//NavigationArea/Entry");
    LONG count = 0;
    entries->get_length(&count);
    // The old entries go only when new ones replace them, so a layout that holds just views keeps
    // the present tree.
    if (count > 0) {
        m_navigation->DeleteAll();
        for (CComPtr<IXMLDOMNode> entry; entries->nextNode(&entry) == S_OK && entry;)
            AddNavigationEntry(entry, TVI_ROOT);
    }
    const _bstr_t hide = GetNodeValueByXPath(document, L"//NavigationArea/@hide", L"0");
    // Only the exact text "1" hides the area; any other value changes nothing, and it does not
    // bring a hidden area back.
    if (hide == _bstr_t(L"1"))
        m_controller->HideNavigationArea(true);
    return count > 0;
}

// Adds the entry and then, by recursion, its children below it. TVI_LAST keeps the order of the
// document, and an entry without a view id gets 0.
void CLayoutDescriptionParser::AddNavigationEntry(IXMLDOMNode* entry, HTREEITEM parent)
{
    const _bstr_t label = GetNodeValueByXPath(entry, L"./@label", L"");
    const int viewId = ReadLayoutDecimal(GetNodeValueByXPath(entry, L"./@assignedApplicationViewId", L"0"));
    const _bstr_t tag = GetNodeValueByXPath(entry, L"./@tag", L"");
    TreeItemInfo* info = m_navigation->AddEntry(viewId, label, parent, TVI_LAST);
    // Without an item there is no parent for the children, so the whole branch is left out.
    if (!info)
        return;
    info->tag = tag;
    CComPtr<IXMLDOMNodeList> children = SelectNodes(entry, L"./Entry");
    for (CComPtr<IXMLDOMNode> child; children->nextNode(&child) == S_OK && child;)
        AddNavigationEntry(child, info->item);
}

// Looks at the labels of the direct children only and answers the widest in pixels: widths 40, 85
// and 60 give 85, no labels give 0. A label that cannot be read or measured is skipped.
int CLayoutDescriptionParser::MeasureMaxLabelWidth(IXMLDOMNode* element, HWND window)
{
    CComPtr<IXMLDOMNodeList> labels = SelectNodes(element, L"./*/@label");
    int widest = 0;
    for (CComPtr<IXMLDOMNode> label; labels->nextNode(&label) == S_OK && label;) {
        BSTR text = nullptr;
        if (FAILED(label->get_text(&text)))
            continue;
        const _bstr_t owned(text, false);
        HDC dc = GetDC(window);
        if (!dc)
            continue;
        SIZE extent{};
        if (GetTextExtentPoint32W(dc, owned, static_cast<int>(owned.length()), &extent))
            widest = std::max<int>(widest, extent.cx);
        ReleaseDC(window, dc);
    }
    return widest;
}

// Builds one view for each known element directly under the first ApplicationArea and hands it to
// the controller. Elements of other names are passed over.
void CLayoutDescriptionParser::ParseApplicationArea(IXMLDOMDocument2* document)
{
    CComPtr<IXMLDOMNode> area;
    const HRESULT hr = document->selectSingleNode(_bstr_t(L"//ApplicationArea").GetBSTR(), &area);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!area)
        return;
    CComPtr<IXMLDOMNode> child;
    area->get_firstChild(&child);
    while (child) {
        if (IsElement(child)) {
            const _bstr_t name = NodeName(child);
            IApplicationView* view = nullptr;
            if (name == _bstr_t(L"GenericView"))
                view = CreateGenericView(child, m_parent);
            else if (name == _bstr_t(L"MethodView"))
                view = CreateMethodView(child, m_parent);
            else if (name == _bstr_t(L"TabbedContainer"))
                view = CreateTabbedView(child, m_parent);
            if (view) {
                CViewUnderConstruction guard(view);
                const int viewId = view->GetViewId();
                // The view with this id is removed first, so a later view takes the place of an
                // earlier one, also within one document.
                m_controller->RemoveView(viewId);
                // The guard has let go before RegisterView is entered, so a refused view has to be
                // destroyed by hand.
                if (m_controller->RegisterView(viewId, guard.Release()) == false)
                    DestroyUnregisteredView(view);
            }
        }
        // The sibling goes into a fresh, empty pointer, because child must stay alive for the call
        // that asks it for the next node.
        CComPtr<IXMLDOMNode> next;
        child->get_nextSibling(&next);
        child = next;
    }
}

// Builds a view with its window, layout manager and controls, and answers null when the window
// cannot be created. The caller owns the result.
template <class View> IApplicationView* CLayoutDescriptionParser::CreateScrollingView(IXMLDOMNode* element, HWND parent)
{
    constexpr bool page = std::is_same_v<View, CGenericTabbedPage>;
    CDefaultLabelWidthScope labelWidth;
    const int viewId = ReadLayoutDecimal(GetNodeValueByXPath(element, L"./@viewId", L"0"));
    const bool autoSize = CConversions::to_bool(GetNodeValueByXPath(element, L"./@autoSizeLables", L"0"));
    const _bstr_t layoutName = GetNodeValueByXPath(element, L"./@layoutManager", L"DummyLayout");
    const bool divider = ReadVerticalDivider(element);

    auto* view = new View;
    CViewUnderConstruction guard(view);
    // A tab page gets its layout manager before its window is created, the other views only after
    // the window is set up.
    if constexpr (page)
        view->SetLayoutManager(CLayoutManagerFactory::GetInstance().CreateLayoutManager(layoutName, view, divider));
    // The guard destroys the view object on this early return.
    if (!view->Create(parent))
        return nullptr;
    view->SetViewId(viewId);
    view->SetController(m_controller);
    view->SetTextResource(m_texts);
    SetUpWindow(view->m_hWnd, element);
    if constexpr (!page)
        view->SetLayoutManager(CLayoutManagerFactory::GetInstance().CreateLayoutManager(layoutName, view, divider));
    // Set before the loop below creates the first control of the view.
    if (autoSize)
        DefaultLabelWidth() = MeasureMaxLabelWidth(element, view->m_hWnd);

    ICustomFdtControlFactory* custom = m_controller->GetCustomControlFactory();
    CComPtr<IXMLDOMNode> child;
    element->get_firstChild(&child);
    while (child) {
        // Every child node goes to the factory, whatever its kind; one for which it answers null
        // is passed over.
        if (IFdtControl* control = CFdtControlFactory::GetInstance().CreateControl(child, view, m_controller, custom)) {
            control->SetViewId(viewId);
            if (!view->AddControl(control)) {
                // The view keeps the first control of an id; a later one would stay on the screen
                // with no owner.
                GetLogger().Log(LOG_LEVEL_WARNING, L"", FRAMEWORK_LOCATION(L"CLayoutDescriptionParser"),
                                L"A control of the same id is in the view already; the later one is dropped",
                                CConversions::to_string(static_cast<int>(control->GetControlId())));
                control->Destroy();
                delete control;
            }
        }
        CComPtr<IXMLDOMNode> next;
        child->get_nextSibling(&next);
        child = next;
    }
    // Arranged once, from the top left corner, after all controls are in the view.
    if (ILayoutManager* manager = view->GetLayoutManager()) {
        SIZE origin{0, 0};
        manager->Arrange(&origin);
    }
    return guard.Release();
}

IApplicationView* CLayoutDescriptionParser::CreateGenericView(IXMLDOMNode* element, HWND parent)
{
    return CreateScrollingView<CGenericApplicationView>(element, parent);
}

IApplicationView* CLayoutDescriptionParser::CreateMethodView(IXMLDOMNode* element, HWND parent)
{
    return CreateScrollingView<CMethodApplicationView>(element, parent);
}

// The page belongs to the tabbed view that asked for it and, unlike the other views, is not
// registered with the controller here.
IApplicationView* CLayoutDescriptionParser::CreateTabbedPage(IXMLDOMNode* element, HWND parent)
{
    return CreateScrollingView<CGenericTabbedPage>(element, parent);
}

// Builds the container first, because its window is the parent of the pages. Only GenericView
// children become pages, in the order of the document.
IApplicationView* CLayoutDescriptionParser::CreateTabbedView(IXMLDOMNode* element, HWND parent)
{
    CDefaultLabelWidthScope labelWidth;
    const int viewId = ReadLayoutDecimal(GetNodeValueByXPath(element, L"./@viewId", L"0"));
    const bool autoSize = CConversions::to_bool(GetNodeValueByXPath(element, L"./@autoSizeLables", L"0"));

    auto* view = new CGenericTabbedApplicationView;
    CViewUnderConstruction guard(view);
    if (!view->Create(parent))
        return nullptr;
    view->SetViewId(viewId);
    view->SetController(m_controller);
    view->SetTextResource(m_texts);
    SetUpWindow(view->m_hWnd, element);
    // The direct children's labels measured here include the captions of the pages.
    if (autoSize)
        DefaultLabelWidth() = MeasureMaxLabelWidth(element, view->m_hWnd);

    CComPtr<IXMLDOMNodeList> pages = SelectNodes(element, L"./GenericView");
    for (CComPtr<IXMLDOMNode> pageElement; pages->nextNode(&pageElement) == S_OK && pageElement;) {
        // A page that cannot be built is left out, and the remaining pages are still added.
        IApplicationView* page = CreateTabbedPage(pageElement, view->m_hWnd);
        if (!page)
            continue;
        // Covers the reading of the caption: if that throws, the page is destroyed by this guard
        // and the container by the outer one.
        CViewUnderConstruction pageGuard(page);
        const _bstr_t caption = GetNodeValueByXPath(pageElement, L"./@label", L"GenericView");
        view->AddPage(caption, pageGuard.Release());
    }
    return guard.Release();
}
