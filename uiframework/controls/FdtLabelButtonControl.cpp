/*
 * Runs a push button that is either its own window beside a label or an existing dialog item.
 * Create makes the label and the button; AttachToDialogItem subclasses a foreign window instead,
 * after which Create and Destroy do nothing. Update takes tooltip, texts and enabled flag from the
 * data, while SetIcon and SetButtonText switch the face between bitmap and text. A click comes
 * back as a reflected command and leaves through OnClicked as an action event, provided there is a
 * controller.
 */
#include "uiframework/controls/FdtLabelButtonControl.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Images.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

// A leading slash or backslash, or a colon anywhere, makes a path absolute: "C:\a.ico" is,
// "icons\a.ico" is not. An empty path is not.
bool IsAbsolute(const std::wstring& path)
{
    return !path.empty() && (path[0] == L'/' || path[0] == L'\\' || path.find(L':') != std::wstring::npos);
}

// The icon drawn on the face colour: its transparent pixels show the button's face.
HBITMAP OnFace(HICON icon, HWND window)
{
    HDC screen = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the window's DC, because a fresh memory DC holds a monochrome bitmap and would
    // yield one without colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    RECT all{0, 0, 16, 16};
    ::FillRect(memory, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawIconEx(memory, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(window, screen);
    // The caller owns the bitmap and has to delete it.
    return bitmap;
}

} // namespace

CFdtLabelButtonControl::CFdtLabelButtonControl(long controlId, IApplicationView* view, IUIController* controller)
    : CFdtControlBase(controlId, view, controller, false, false)
{
    SetLabelledGeometry(DefaultLabelWidth(), 150, 24);
}

CFdtLabelButtonControl::~CFdtLabelButtonControl()
{
    // An attached window belongs to its dialog: it only gets its former window procedure back and
    // is not destroyed.
    if (IsAttached()) {
        if (m_hWnd)
            UnsubclassWindow(TRUE);
    } else {
        CFdtLabelButtonControl::Destroy();
    }
    if (m_label && ::IsWindow(m_label))
        ::DestroyWindow(m_label);
    if (m_image)
        ::DeleteObject(m_image);
}

void CFdtLabelButtonControl::Create()
{
    if (IsAttached() || m_hWnd)
        return;
    m_label = CreateLabelWindow();
    const int x = ControlLeft();
    RECT place{x, 0, x + m_controlWidth, m_controlHeight};
    CAtlButtonBase::Create(ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP);
    if (m_hWnd)
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(controls::GuiFont()), FALSE);
}

void CFdtLabelButtonControl::Destroy()
{
    if (IsAttached())
        return;
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFdtLabelButtonControl::SetLabel(const _bstr_t& text)
{
    SetWindowTextOf(m_label, text);
}

bool CFdtLabelButtonControl::Update(IXMLDOMNode* controlData)
{
    ReadTooltip(controlData, m_hWnd);
    m_enabled = ReadFlag(controlData, L"./@enabled");
    _bstr_t label;
    // Texts change only when the data supplies them; otherwise the label and the button keep what
    // they show.
    if (GetOptionalNodeValue(controlData, L"./@label", label))
        SetLabel(label);
    _bstr_t buttonText;
    if (GetOptionalNodeValue(controlData, L"./@buttonText", buttonText))
        SetButtonText(buttonText);
    UpdateEnableState();
    return false;
}

void CFdtLabelButtonControl::UpdateEnableState()
{
    if (m_hWnd)
        ::EnableWindow(m_hWnd, IsEditable());
}

SIZE CFdtLabelButtonControl::GetSize()
{
    SIZE size = SizeOf({m_label, m_hWnd});
    // A button 24 high is reported as 32, but the minimum applies only once a window exists.
    if (m_hWnd || m_label)
        size.cy = std::max<LONG>(size.cy, 32);
    return size;
}

POINT CFdtLabelButtonControl::GetPosition()
{
    return m_hWnd ? PositionOf({m_hWnd}) : POINT{0, 0};
}

void CFdtLabelButtonControl::SetPosition(int x, int y)
{
    MoveTo({m_label, m_hWnd}, x, y);
}

void CFdtLabelButtonControl::AttachToDialogItem(HWND window)
{
    // Set before the handle is checked, so even a failed attach stops Create from making windows.
    SetAttached(true);
    if (window && ::IsWindow(window))
        SubclassWindow(window);
}

void CFdtLabelButtonControl::SetIcon(const _bstr_t& iconFile)
{
    m_iconFile = iconFile;
    if (!m_hWnd)
        return;
    // BM_SETSTYLE takes the low word of the style. The mask removes the content bits, among them
    // BS_ICON and BS_BITMAP, and leaves the button type alone.
    SendMessage(BM_SETSTYLE, ((GetStyle() & 0xFFFF) & ~0x00F0u) | BS_BITMAP, TRUE);
    const std::wstring text = iconFile.wstr();
    // Each file its own id, the table's next free one, so that buttons with other files show their
    // own; the buttons of one file share the icon that the first of them entered.
    const int id = EnterIconFileOnce(text, [&] {
        if (!IsAbsolute(text))
            return LoadIconFileToTable(iconFile, 0);
        HICON loaded = static_cast<HICON>(::LoadImageW(nullptr, text.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        if (!loaded)
            return -1;
        const int stored = AddIconToTable(loaded, 0);
        // A result of 0 means that the table did not take the icon, so the handle is still ours to
        // destroy.
        if (stored == 0)
            ::DestroyIcon(loaded);
        return stored > 0 ? stored : -1;
    });
    // Only positive ids name an icon. On failure m_iconId and m_image keep their former values.
    HICON icon = id > 0 ? GetIconById(id) : nullptr;
    if (!icon) {
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CFdtLabelButtonControl::SetIcon"),
                        L"The button's icon file cannot be loaded", iconFile);
        return;
    }
    m_iconId = id;
    // The button does not own a bitmap set with BM_SETIMAGE, so the previous one is deleted here
    // and the last one in the destructor.
    if (m_image)
        ::DeleteObject(m_image);
    m_image = OnFace(icon, m_hWnd);
    SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_image));
}

void CFdtLabelButtonControl::SetButtonText(const _bstr_t& text)
{
    // Undoes the BS_BITMAP of SetIcon, which would hide the text.
    if (m_hWnd)
        SendMessage(BM_SETSTYLE, (GetStyle() & 0xFFFF) & ~0x00F0u, TRUE);
    m_buttonText = text;
    const int m = MeasureTextWidth(text, controls::GuiFont());
    int w = m_controlWidth;
    // With a width of 150 and a text of 200 the target is 260, so the button goes to 225 and then
    // 300. A shorter text later does not shrink it.
    while (w < 1.3 * m)
        w += 75;
    if (w != m_controlWidth) {
        // Stored without a window too, because Create takes the button's width from it.
        m_controlWidth = w;
        if (m_hWnd) {
            const POINT at = PositionOf({m_hWnd});
            RECT r{};
            GetWindowRect(&r);
            ::MoveWindow(m_hWnd, at.x, at.y, w, r.bottom - r.top, TRUE);
        }
    }
    SetWindowTextOf(m_hWnd, text);
}

void CFdtLabelButtonControl::OnClicked()
{
    CActionEventImpl event(m_actionId);
    if (!m_controller)
        return;
    event.SetText(m_tag);
    FireEvent(event, false);
}

LRESULT CFdtLabelButtonControl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Left unhandled so that the base class and the default procedure also see the message.
    // Unsubclassing clears m_hWnd, and the destructor then finds no window to release.
    handled = FALSE;
    if (IsAttached())
        UnsubclassWindow(TRUE);
    return 0;
}

LRESULT CFdtLabelButtonControl::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The high word carries the notification code; codes other than a click pass on to the base
    // class.
    if (HIWORD(wParam) == BN_CLICKED) {
        OnClicked();
        return 0;
    }
    handled = FALSE;
    return 0;
}
