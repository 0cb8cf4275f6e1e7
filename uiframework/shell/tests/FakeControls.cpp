#include "uiframework/shell/tests/FakeControls.h"

#include "platform/controls/ButtonControl.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <stdexcept>
#include <string>

namespace shelltest {

namespace {

// The automatic ids of the tests' controls, as the control library gives them from 20000.
std::atomic<long> g_nextAutomaticId{20000};

_bstr_t Read(IXMLDOMNode* node, const wchar_t* xpath, const wchar_t* fallback)
{
    return GetNodeValueByXPath(node, _bstr_t(xpath), _bstr_t(fallback));
}

int ReadInt(IXMLDOMNode* node, const wchar_t* xpath, int fallback)
{
    // A text of no characters counts as missing and gives the fallback, while "0" has a length and
    // is converted to 0.
    const _bstr_t text = Read(node, xpath, L"");
    return text.length() ? static_cast<int>(BstrToLong(text)) : fallback;
}

// The role of a fake from its element name: the layouts of the DTM name the real controls
// ("FdtCaptionControl" ...); the tests' own layouts name fakes ("FakeCaptionControl" ...), which the
// library's control factory leaves to the custom factory.
FdtControlKind KindOfName(const _bstr_t& name)
{
    // A _bstr_t without a string converts to a null pointer, which std::wstring must not be built
    // from.
    std::wstring role(static_cast<const wchar_t*>(name) ? static_cast<const wchar_t*>(name) : L"");
    // At most one prefix is cut, and only at the start: "FakeButtonControl" becomes
    // "ButtonControl" and gives Button. A name without a prefix is compared as it stands.
    for (const wchar_t* prefix : {L"Fdt", L"Fake"})
        if (role.rfind(prefix, 0) == 0) {
            role.erase(0, std::wcslen(prefix));
            break;
        }
    if (role == L"CaptionControl" || role == L"CaptionControlTwoColumns")
        return FdtControlKind::Caption;
    if (role == L"StaticTextControl")
        return FdtControlKind::StaticText;
    if (role == L"ButtonControl")
        return FdtControlKind::Button;
    if (role == L"CustomDialogControl")
        return FdtControlKind::CustomDialog;
    return FdtControlKind::Other;
}

// The label takes its width, but never more than two thirds of the control: the box keeps the rest.
int LabelPart(int labelWidth, SIZE size)
{
    // For a control 200 wide the limit is 200 * 2 / 3 = 133, so a label of 150 is cut to 133 and
    // the box keeps 67. A negative label width becomes 0.
    return std::clamp<int>(labelWidth, 0, static_cast<int>(size.cx) * 2 / 3);
}

std::wstring Wide(const _bstr_t& text)
{
    return text.length() ? std::wstring(static_cast<const wchar_t*>(text), text.length()) : std::wstring();
}

} // namespace

FakeControl::FakeControl(IXMLDOMNode* element, IApplicationView* v, IUIController* c, CallLog& l)
    : log(l), view(v), controller(c)
{
    BSTR name = nullptr;
    element->get_nodeName(&name);
    // The false argument hands the BSTR over without copying it, so typeName frees it.
    typeName = _bstr_t(name, false);
    kind = KindOfName(typeName);
    controlId = ReadInt(element, L"./@controlId", 0);
    // The counter is shared by the whole process, so an automatic id depends on how many such
    // controls were made before. Tests should read the id from the control instead of expecting a
    // fixed number.
    if (controlId == 0)
        controlId = g_nextAutomaticId++;
    tag = Read(element, L"./@tag", L"");
    label = Read(element, L"./@label", L"");
    value = Read(element, L"./@value", L"");
    size = SIZE{ReadInt(element, L"./@width", 200), ReadInt(element, L"./@height", 24)};
    state = ReadInt(element, L"./@state", 0);
    group = ReadInt(element, L"./@groupType", 0);
    span = ReadInt(element, L"./@columnSpan", 1);
    showIcon = Read(element, L"./@showInstanceDatasetIcon", L"0") == _bstr_t(L"1");
    shared = Read(element, L"./@shared", L"0") == _bstr_t(L"1");
    column = ReadInt(element, L".//Location/@column", 0);
    // Anything but "0" starts a new row, whereas showIcon and shared are set by "1" alone.
    // Location is searched for at any depth below the element.
    newRow = Read(element, L".//Location/@newRow", L"1") != _bstr_t(L"0");
    position = POINT{ReadInt(element, L".//Location/@x", 0), ReadInt(element, L".//Location/@y", 0)};
    // The default is captured here, so changing it later does not affect a control that already
    // exists.
    constructedLabelWidth = DefaultLabelWidth();
}

FakeControl::~FakeControl()
{
    // The windows go first, then "deleted" is logged. The factory pointer is null for a control
    // made without a factory or one that outlived it.
    Destroy();
    Record("deleted");
    if (factory) {
        factory->made.erase(std::remove(factory->made.begin(), factory->made.end(), this), factory->made.end());
        factory->deletedIds.push_back(controlId);
    }
}

void FakeControl::Record(const std::string& call)
{
    log.push_back("control " + std::to_string(controlId) + ":" + call);
}

void FakeControl::Create()
{
    // Without a parent window both handles stay null. The other methods test the handles, so the
    // control still records calls and keeps its state.
    HWND parent = view ? view->GetHwnd() : nullptr;
    if (!parent)
        return;
    const int labelWidth = LabelPart(constructedLabelWidth, size);
    labelWindow = CreateWindowExW(0, WC_STATIC, Wide(label).c_str(), WS_CHILD | WS_VISIBLE, position.x, position.y,
                                  labelWidth, size.cy, parent, nullptr, nullptr, nullptr);
    const DWORD boxStyle = kind == FdtControlKind::Button ? WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON
                                                          : WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    // A button shows its label in the box, other kinds show their value. The box is at least 1
    // wide: a control of width 0 gets a label of 0 and a box of 1.
    boxWindow =
        CreateWindowExW(0, kind == FdtControlKind::Button ? WC_BUTTON : WC_EDIT,
                        Wide(kind == FdtControlKind::Button ? label : value).c_str(), boxStyle, position.x + labelWidth,
                        position.y, std::max<int>(size.cx - labelWidth, 1), size.cy, parent, nullptr, nullptr, nullptr);
    // New child windows do not inherit the parent's font, so it is passed on. A null answer means
    // the parent uses the system font, and nothing is sent.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0));
    for (HWND window : {labelWindow, boxWindow})
        if (window && font)
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void FakeControl::Destroy()
{
    for (HWND* window : {&labelWindow, &boxWindow}) {
        // Destroying the parent window also destroys its children, so a stored handle may already
        // be dead. Clearing it lets the destructor call Destroy again after an explicit call.
        if (*window && IsWindow(*window))
            DestroyWindow(*window);
        *window = nullptr;
    }
}

void FakeControl::SetLabel(const _bstr_t& text)
{
    Record("SetLabel " + Narrow(text));
    label = text;
    if (labelWindow)
        SetWindowTextW(labelWindow, Wide(text).c_str());
}

bool FakeControl::Update(IXMLDOMNode* controlData)
{
    BSTR xml = nullptr;
    controlData->get_xml(&xml);
    updates.push_back(Narrow(_bstr_t(xml, false)));
    lastData = controlData;
    Record("Update");
    // The character U+0001 is not allowed in XML 1.0, so it can mark a missing attribute. An empty
    // value attribute therefore still clears the value, while a missing one keeps it.
    const _bstr_t newValue = Read(controlData, L"./@value", L"\x1");
    if (newValue != _bstr_t(L"\x1")) {
        value = newValue;
        if (boxWindow && kind != FdtControlKind::Button)
            SetWindowTextW(boxWindow, Wide(value).c_str());
    }
    const _bstr_t newLabel = Read(controlData, L"./@label", L"\x1");
    // Going through SetLabel updates the window too and adds a "SetLabel" entry after the "Update"
    // entry in the log.
    if (newLabel != _bstr_t(L"\x1"))
        SetLabel(newLabel);
    state = ReadInt(controlData, L"./@state", state);
    // The current size is the fallback, so a missing attribute changes nothing: 200 x 24 updated
    // with only width 250 becomes 250 x 24 and returns true. The windows take the new size at the
    // next SetPosition.
    const SIZE newSize{ReadInt(controlData, L"./@width", size.cx), ReadInt(controlData, L"./@height", size.cy)};
    const bool changed = newSize.cx != size.cx || newSize.cy != size.cy;
    size = newSize;
    return changed;
}

void FakeControl::UpdateEnableState()
{
    Record(std::string("UpdateEnableState ") + (enabled ? "enabled" : "disabled"));
    // The box is enabled only if both the control's flag and the controller agree; no controller
    // counts as consent. The log entry shows the flag alone, not the controller's answer.
    if (boxWindow)
        EnableWindow(boxWindow, enabled && (!controller || controller->IsEditingAllowed()));
}

void FakeControl::DetachFromView(HWND parent)
{
    // Only notes whether a parent was passed; the windows stay where they are.
    Record(std::string("DetachFromView") + (parent ? " main" : " none"));
}

void FakeControl::SetPosition(int x, int y)
{
    position = POINT{x, y};
    positions.push_back(position);
    // A granted width of -1 means none was granted yet, so the constructed width applies; 0 is a
    // real grant and leaves no label. With size 200 and a grant of 80, the box starts at x + 80
    // and is 120 wide.
    const int labelWidth = LabelPart(grantedLabelWidth >= 0 ? grantedLabelWidth : constructedLabelWidth, size);
    if (labelWindow)
        SetWindowPos(labelWindow, nullptr, x, y, labelWidth, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (boxWindow)
        SetWindowPos(boxWindow, nullptr, x + labelWidth, y, std::max<int>(size.cx - labelWidth, 1), size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void FakeControl::SetLabelWidth(int width)
{
    // The windows do not move here, so a grant must come before the SetPosition that should show
    // it.
    grantedLabelWidth = width;
    labelWidths.push_back(width);
}

void FakeControl::SetEnabled(bool value)
{
    // The box window follows at the next UpdateEnableState.
    enabled = value;
    Record(std::string("SetEnabled ") + (value ? "true" : "false"));
}

IFdtControl* FakeControlFactory::CreateControl(IXMLDOMNode* description, IApplicationView* view,
                                               IUIController* controller)
{
    BSTR name = nullptr;
    description->get_nodeName(&name);
    const _bstr_t owned(name, false);
    // Throwing before the control is made leaves nothing to free and no entry in made. An empty
    // throwFor turns this off.
    if (!throwFor.empty() && Narrow(owned) == throwFor)
        throw std::runtime_error("control factory failed");
    auto* control = new FakeControl(description, view, controller, m_log);
    // Set before the control is listed, so that its destructor can take it off the list again.
    control->factory = this;
    control->Create();
    made.push_back(control);
    return control;
}

FakeControlFactory::~FakeControlFactory()
{
    // Controls may outlive the factory; without this their destructors would write into its
    // destroyed lists.
    for (FakeControl* control : made)
        control->factory = nullptr;
}

FakeControl* FindMade(FakeControlFactory& factory, long controlId)
{
    // If several live controls share an id, the one made first is returned.
    for (FakeControl* control : factory.made)
        if (control->controlId == controlId)
            return control;
    return nullptr;
}

} // namespace shelltest
