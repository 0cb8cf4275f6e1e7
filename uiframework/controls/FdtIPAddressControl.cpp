/*
 * Shows an address in the system's IP address control and passes the user's edits on as events.
 * Update writes the address from the XML node and then keeps what the control shows in
 * m_lastValue; when the focus leaves, the shown address is compared with it and CommitValue runs
 * only on a difference. The windows are either created here or adopted from a dialog, and that
 * choice decides whether teardown destroys them or only takes the message handling off again. The
 * four inner fields are subclassed as well, because Return and paste arrive there and not at the
 * address window.
 */
#include "uiframework/controls/FdtIPAddressControl.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/controls/BlockEvents.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <string>
#include <utility>
#include <vector>

CFdtIPAddressControl::CFdtIPAddressControl(long controlId, IApplicationView* view, IUIController* controller,
                                           bool enableIconTooltip, bool showInstanceDatasetIcon)
    : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
{
    SetLabelledGeometry(DefaultLabelWidth(), 150, 24);
}

CFdtIPAddressControl::~CFdtIPAddressControl()
{
    // No window may outlive the object that handles its messages: an adopted one is given back.
    if (IsAttached()) {
        ReleaseFields();
        if (m_hWnd)
            UnsubclassWindow(TRUE);
    } else {
        CFdtIPAddressControl::Destroy();
    }
}

void CFdtIPAddressControl::Create()
{
    if (IsAttached() || m_hWnd)
        return;
    HWND parent = ViewWindow();
    m_labelWindow = CreateLabelWindow();
    m_iconWindow = CreateStateIconWindow();
    const int x = ControlLeft();
    RECT place{x, 0, x + m_controlWidth, m_controlHeight};
    // The base class is named in full because this class's own Create without parameters hides the
    // inherited one.
    ATL::CWindowImpl<CFdtIPAddressControl, ATL::CWindow,
                     ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>>::
        Create(parent, place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, WS_EX_CLIENTEDGE);
    if (!m_hWnd)
        return;
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // The system control makes its edit fields while it is being created, so they can be found
    // only from here on.
    AttachFields();
}

void CFdtIPAddressControl::AttachToWindows(HWND label, HWND icon, HWND address)
{
    // Set before anything else, because Create, Destroy and the destructor decide by this flag who
    // owns the windows.
    SetAttached(true);
    // Each usable window is stored in its member and given SS_NOTIFY, without which a static
    // control lets mouse input pass through and reports no clicks.
    for (auto [window, kept] : {std::pair{label, &m_labelWindow}, std::pair{icon, &m_iconWindow}}) {
        if (!window || !::IsWindow(window))
            continue;
        *kept = window;
        ::SetWindowLongPtrW(window, GWL_STYLE, ::GetWindowLongPtrW(window, GWL_STYLE) | SS_NOTIFY);
    }
    if (!address || !::IsWindow(address))
        return;
    // Read before subclassing and kept as read-only: UpdateEnableState then leaves the dialog's
    // disabled window alone.
    if (!::IsWindowEnabled(address))
        SetReadOnly(true);
    if (SubclassWindow(address))
        AttachFields();
}

void CFdtIPAddressControl::Destroy()
{
    if (IsAttached())
        return;
    controls::DestroyChild(m_labelWindow);
    controls::DestroyChild(m_iconWindow);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

bool CFdtIPAddressControl::Update(IXMLDOMNode* controlData)
{
    // CommitValue sends nothing while m_blockEvents is set; the guard is there so that filling in
    // data is not taken for an edit.
    CBlockEvents block(&m_blockEvents);
    m_refreshing = false;
    m_lastValue = L"0.0.0.0";
    ReadAvailable(controlData);
    ReadSemanticError(controlData);
    ReadLabel(controlData, m_labelWindow);
    ReadTooltip(controlData, m_labelWindow);
    ReadRefreshing(controlData);
    ReadModified(controlData);
    _bstr_t value;
    // Without a value attribute the address on display stays, and it becomes the reference for
    // changes below.
    if (GetOptionalNodeValue(controlData, L"./@value", value))
        SetAddressText(value);
    // The reference for a change is the address shown, not the text received: a value written
    // with leading zeros or one that shows as 0.0.0.0 is no change of the user's.
    if (m_hWnd)
        m_lastValue = GetAddressText();
    m_enabled = ReadFlag(controlData, L"./@enabled");
    UpdateEnableState();
    SetVisible(ReadFlag(controlData, L"./@visible"));
    UpdateStateIcon();
    return false;
}

void CFdtIPAddressControl::UpdateEnableState()
{
    if (!IsReadOnly() && m_hWnd)
        ::EnableWindow(m_hWnd, IsEditable());
}

void CFdtIPAddressControl::SetVisible(bool visible)
{
    const int show = visible ? SW_SHOW : SW_HIDE;
    for (HWND window : {m_hWnd, m_labelWindow, m_iconWindow})
        if (window && ::IsWindow(window))
            ::ShowWindow(window, show);
}

void CFdtIPAddressControl::UpdateStateIcon()
{
    // The first matching condition wins, so the order is the priority: an address that is both
    // modified and in error shows the invalid state, and the modified state hides the data set and
    // refreshing ones.
    int state = kStateNormal;
    _bstr_t error = L"";
    if (!IsAvailable()) {
        state = kStateNotAvailable;
    } else if (HasSemanticError()) {
        state = kStateInvalid;
        error = GetSemanticErrorText();
    } else if (m_modified) {
        state = kStateModified;
    } else if (m_showInstanceDatasetIcon) {
        state = kStateDataSet;
    } else if (m_refreshing) {
        state = kStateRefreshing;
    }
    ApplyState(state, error, m_iconWindow, false);
}

_bstr_t CFdtIPAddressControl::GetAddressText()
{
    DWORD address = 0;
    if (m_hWnd)
        ::SendMessageW(m_hWnd, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    const std::wstring text =
        std::to_wstring(FIRST_IPADDRESS(address)) + L"." + std::to_wstring(SECOND_IPADDRESS(address)) + L"." +
        std::to_wstring(THIRD_IPADDRESS(address)) + L"." + std::to_wstring(FOURTH_IPADDRESS(address));
    return _bstr_t(text);
}

void CFdtIPAddressControl::SetAddressText(const _bstr_t& text)
{
    std::vector<std::wstring> parts{L""};
    for (wchar_t c : text.wstr()) {
        if (c == L'.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    DWORD address = 0;
    if (parts.size() == 4) {
        try {
            for (const std::wstring& part : parts)
                address = (address << 8) | CConversions::to_byte(part.c_str(), 10);
        } catch (const std::exception&) {
            // Drops the bytes gathered before the part that failed, so no half-read address is
            // shown.
            address = 0;
        }
    }
    if (m_hWnd)
        ::SendMessageW(m_hWnd, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

// True also covers the case where nothing was sent. After false the object may no longer exist, so
// a caller must not touch a member.
bool CFdtIPAddressControl::CommitValue()
{
    if (!m_controller || m_blockEvents)
        return true;
    // Renewed before the event goes out, so a focus loss during its handling finds no change and
    // does not send the address again.
    m_lastValue = GetAddressText();
    CTextDataSetEventImpl event(m_viewId, m_controlId, m_tag, m_lastValue, true, m_showInstanceDatasetIcon);
    if (!FireValueEvent(event, m_blockEvents))
        return false;
    if (event.IsError())
        UpdateStateIcon();
    return true;
}

void CFdtIPAddressControl::AttachFields()
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        AttachNextField(child);
}

void CFdtIPAddressControl::ReleaseFields()
{
    for (ATL::CContainedWindow& window : m_fields)
        if (window.m_hWnd)
            window.UnsubclassWindow(TRUE);
}

void CFdtIPAddressControl::AttachNextField(HWND field)
{
    // Fields fill the free slots in sibling order, and the slot decides which of the alternate
    // message maps 1 to 4 serves the field. With all slots taken, a further child is left as it
    // is.
    for (ATL::CContainedWindow& window : m_fields) {
        if (!window.m_hWnd) {
            window.SubclassWindow(field);
            return;
        }
    }
}

LRESULT CFdtIPAddressControl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // WM_DESTROY reaches a parent before its children are destroyed, so the fields still exist and
    // can be given back here.
    ReleaseFields();
    if (IsAttached())
        UnsubclassWindow(TRUE);
    return 0;
}

LRESULT CFdtIPAddressControl::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The address window tells its parent EN_KILLFOCUS when the focus leaves all four fields.
    if (HIWORD(wParam) == EN_KILLFOCUS) {
        // A Return pressed in a field but not yet released no longer counts once the focus has
        // left.
        m_returnDown = nullptr;
        // The order of the tests matters: an unchanged address is not sent, and the icon is
        // touched only if the control survived the commit.
        if (IsValueChanged() && CommitValue())
            UpdateStateIcon();
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT CFdtIPAddressControl::OnFieldKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    if (key == VK_RETURN)
        m_returnDown = ::GetFocus();
    handled = FALSE;
    return 0;
}

LRESULT CFdtIPAddressControl::OnFieldKeyUp(UINT, WPARAM key, LPARAM, BOOL&)
{
    HWND field = ::GetFocus();
    if (key == VK_RETURN && m_returnDown && m_returnDown == field) {
        // Cleared before the commit, since the control may be gone afterwards. Unlike a focus
        // loss, Return sends the address even when it is unchanged.
        m_returnDown = nullptr;
        if (CommitValue())
            UpdateStateIcon();
    }
    return 0;
}
