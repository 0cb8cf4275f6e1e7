/*
 * Gathers helpers that views call with window handles, control pointers or rectangles; they keep
 * no state between calls. The tooltip helpers work in sequence: one creates the window, whose
 * handle the caller keeps, and the others add or remove single controls as tools of it. The XML
 * helpers report a failure by throwing a COM error, while the tooltip helpers simply return.
 */
#include "uiframework/shell/ApplicationViewSupport.h"
#include "uiframework/shell/ApplicationView.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ComError.h"
#include "platform/controls/ToolTips.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/LayoutItem.h"
#include "uiframework/shell/UIHelpers.h"

#include <string>

namespace {
// The largest value a signed 16-bit number holds, which is the limit for tooltip delays: about
// 32.8 seconds.
constexpr DWORD kAutoPopDelay = 32767;
constexpr int kMaxTipWidth = 300;
constexpr int kBalloonFromVersion = 5;
} // namespace

// Turns the document back into text and passes it to UpdateControlData, so both forms of view data
// take the same path. The document must not be null.
void IApplicationView::UpdateControlDataFrom(IXMLDOMDocument2* viewData)
{
    BSTR xml = nullptr;
    const HRESULT hr = viewData->get_xml(&xml);
    if (FAILED(hr))
        _com_issue_error(hr);
    // The false hands the BSTR over instead of copying it, so it is freed exactly once, even when
    // the update throws.
    UpdateControlData(_bstr_t(xml, false));
}

// Takes the part before the first dot, so "6.0.2900" gives 6. A failure on the way ends in 0,
// which makes CreateViewToolTip choose plain tips.
int RegisteredBrowserMajorVersion()
{
    try {
        const _bstr_t version =
            ReadRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", L"Version");
        if (version.length() == 0)
            return 0;
        const _bstr_t major = CStringUtilities::SubstringBeforeFirst(version, L".");
        return static_cast<int>(CConversions::to_long(major, 10));
    } catch (...) {
        return 0;
    }
}

// The view becomes the owner of the tooltip window, so Windows destroys the tip together with it.
// Callers must expect null when the view has no window or the creation fails.
HWND CreateViewToolTip(HWND view)
{
    if (!view || !IsWindow(view))
        return nullptr;
    const DWORD style = RegisteredBrowserMajorVersion() >= kBalloonFromVersion ? TTS_BALLOON : 0;
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, style, 0, 0, 0, 0, view, nullptr, nullptr, nullptr);
    if (!tip)
        return nullptr;
    SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, static_cast<LPARAM>(kAutoPopDelay));
    return tip;
}

UINT ViewToolInfoSize()
{
    return TTTOOLINFOW_V2_SIZE;
}

namespace {

// TTF_IDISHWND makes the control's own handle the tool id. Parent and handle together identify the
// tool, so a description built later for the same control finds the one added earlier.
TOOLINFOW ToolOf(UINT size, HWND control, LPWSTR text)
{
    TOOLINFOW tool;
    tool.cbSize = size;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = nullptr;
    tool.lpszText = text;
    return tool;
}

} // namespace

void AddViewToolTip(HWND toolTip, UINT toolInfoSize, HWND control, const _bstr_t& text)
{
    if (!toolTip || !control || !IsWindow(control))
        return;
    // The tool description needs a writable text pointer, and the copy stays alive until the add
    // message has returned.
    std::wstring copy = text.length() ? std::wstring(static_cast<const wchar_t*>(text), text.length()) : L"";
    TOOLINFOW remove = ToolOf(toolInfoSize, control, nullptr);
    // Deleting first keeps one tool per control; when the control has none yet, the message
    // changes nothing.
    SendMessageW(toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&remove));
    TOOLINFOW add = ToolOf(toolInfoSize, control, copy.data());
    SendMessageW(toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&add));
    SendMessageW(toolTip, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
}

void RemoveViewToolTip(HWND toolTip, UINT toolInfoSize, HWND control)
{
    if (!toolTip || !control || !IsWindow(control))
        return;
    AddViewToolTip(toolTip, toolInfoSize, control, _bstr_t(L""));
    TOOLINFOW remove = ToolOf(toolInfoSize, control, nullptr);
    SendMessageW(toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&remove));
}

// Control state 2 has no case of its own and gives 0, like any unlisted number.
int ViewStateOfControlState(int controlState)
{
    switch (controlState) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    default:
        return 0;
    }
}

// The cast goes sideways from one interface to another, and a null control also gives Other.
FdtControlKind ControlKindOf(IFdtControl* control)
{
    auto* item = dynamic_cast<ILayoutItem*>(control);
    return item ? item->GetControlKind() : FdtControlKind::Other;
}

_bstr_t BuildControlList(int viewId, const std::map<int, IFdtControl*>& controls)
{
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(L"<ListOfControls/>");
    if (!document)
        _com_issue_error(E_FAIL);
    CComPtr<IXMLDOMElement> root;
    HRESULT hr = document->get_documentElement(&root);
    if (FAILED(hr) || !root)
        _com_issue_error(FAILED(hr) ? hr : E_FAIL);
    auto setAttribute = [](IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value) {
        const HRESULT result = element->setAttribute(_bstr_t(name).GetBSTR(), _variant_t(value));
        if (FAILED(result))
            _com_issue_error(result);
    };
    setAttribute(root, L"id", CConversions::to_string(viewId));
    // The map's order makes the list ascend by id, yet the id itself is not written. Every pointer
    // in the map must be valid, as it is used unchecked.
    for (const auto& [id, control] : controls) {
        CComPtr<IXMLDOMElement> element;
        hr = document->createElement(_bstr_t(L"Control").GetBSTR(), &element);
        if (FAILED(hr) || !element)
            _com_issue_error(FAILED(hr) ? hr : E_FAIL);
        setAttribute(element, L"tag", control->GetTag());
        setAttribute(element, L"showInstanceDatasetIcon",
                     CConversions::to_string(control->GetShowInstanceDatasetIcon()));
        CComPtr<IXMLDOMNode> appended;
        hr = root->appendChild(element, &appended);
        if (FAILED(hr))
            _com_issue_error(hr);
    }
    BSTR xml = nullptr;
    hr = document->get_xml(&xml);
    if (FAILED(hr))
        _com_issue_error(hr);
    return _bstr_t(xml, false);
}

// Each axis is judged alone and keeps its offset while the child fits. With offset 0 and a client
// 300 high, a child from 350 to 400 gives y = 400 - 300 = 100.
POINT OffsetShowingChild(RECT child, POINT offset, SIZE client)
{
    POINT result = offset;
    if (child.left < offset.x || child.right > offset.x + client.cx)
        result.x = child.right - client.cx;
    if (child.top < offset.y || child.bottom > offset.y + client.cy)
        result.y = child.bottom - client.cy;
    return result;
}
