#include "uiframework/shell/LayoutDescriptionParser.h"

#include "platform/com/ComError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/NavigationArea.h"
#include "uiframework/shell/TreeItemInfo.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace {

CComPtr<IXMLDOMNodeList> Select(IXMLDOMNode* node, const wchar_t* xpath)
{
    CComPtr<IXMLDOMNodeList> nodes;
    const HRESULT hr = node->selectNodes(_bstr_t(xpath).GetBSTR(), &nodes);
    if (FAILED(hr))
        _com_issue_error(hr);
    return nodes;
}

HTREEITEM SelectedItem(HWND tree)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

} // namespace

int ReadLayoutDecimal(const _bstr_t& text)
{
    const wchar_t* p = static_cast<const wchar_t*>(text);
    if (!p)
        return 0;
    while (std::iswspace(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    uint32_t value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - L'0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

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
    if (HWND main = m_controller->GetMainWindow())
        SetFocus(main);
    bool remembered = false;
    int selectedViewId = 0;
    if (HTREEITEM selected = m_tree ? SelectedItem(m_tree) : nullptr) {
        if (TreeItemInfo* info = m_navigation->GetItemData(selected)) {
            remembered = true;
            selectedViewId = info->viewId;
        }
    }
    const bool hasEntries = ParseNavigationArea(document);
    HTREEITEM select = nullptr;
    if (remembered)
        select = m_navigation->FindByViewId(selectedViewId);
    else if (m_tree)
        select = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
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
    }
}

bool CLayoutDescriptionParser::ParseNavigationArea(IXMLDOMDocument2* document)
{
    CComPtr<IXMLDOMNodeList> entries = Select(document, L"//NavigationArea/Entry");
    LONG count = 0;
    entries->get_length(&count);
    if (count > 0) {
        m_navigation->DeleteAll();
        for (CComPtr<IXMLDOMNode> entry; entries->nextNode(&entry) == S_OK && entry;)
            AddNavigationEntry(entry, TVI_ROOT);
    }
    const _bstr_t hide = GetNodeValueByXPath(document, L"//NavigationArea/@hide", L"0");
    if (hide == _bstr_t(L"1"))
        m_controller->HideNavigationArea(true);
    return count > 0;
}

void CLayoutDescriptionParser::AddNavigationEntry(IXMLDOMNode* entry, HTREEITEM parent)
{
    const _bstr_t label = GetNodeValueByXPath(entry, L"./@label", L"");
    const int viewId = ReadLayoutDecimal(GetNodeValueByXPath(entry, L"./@assignedApplicationViewId", L"0"));
    const _bstr_t tag = GetNodeValueByXPath(entry, L"./@tag", L"");
    TreeItemInfo* info = m_navigation->AddEntry(viewId, label, parent, TVI_LAST);
    if (!info)
        return;
    info->tag = tag;
    CComPtr<IXMLDOMNodeList> children = Select(entry, L"./Entry");
    for (CComPtr<IXMLDOMNode> child; children->nextNode(&child) == S_OK && child;)
        AddNavigationEntry(child, info->item);
}

int CLayoutDescriptionParser::MeasureMaxLabelWidth(IXMLDOMNode* element, HWND window)
{
    CComPtr<IXMLDOMNodeList> labels = Select(element, L"./*/@label");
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
