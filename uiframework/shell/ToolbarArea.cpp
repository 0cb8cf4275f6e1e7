/*
 * Fills a toolbar control with image buttons and turns clicks on them into controller events. The
 * three ways to add a button differ in where the image comes from; they meet in AddWithImage,
 * which puts the label into the control's string pool and keeps its index in the button's data.
 * GetToolTipText reads the label back through that index. CreateArea has to succeed first: without
 * a window, adding, deleting and enabling buttons does nothing.
 */
#include "uiframework/shell/ToolbarArea.h"

#include "platform/ui/DialogImpl.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"

#include <string>
#include <vector>

namespace {

constexpr DWORD kToolbarStyle = 0x56000100; // child, visible, clipping siblings and children, tooltips
constexpr std::size_t kLabelBuffer = 260;
constexpr std::size_t kLongestLabel = 255;
// An empty label still takes its place in the string pool, as one blank, so that the labels of
// the buttons after it keep theirs.
constexpr wchar_t kEmptyLabel[] = L" ";

} // namespace

CToolbarArea::~CToolbarArea()
{
    // A toolbar doesn't own the image list set with TB_SETIMAGELIST, so the list is released here.
    if (m_images)
        ImageList_Destroy(m_images);
}

HWND CToolbarArea::CreateArea(HWND parent)
{
    RECT none{0, 0, 0, 0};
    if (!Create(parent, none, nullptr, kToolbarStyle))
        return nullptr;
    // The control has to learn the size of TBBUTTON before the first button is added, because it
    // tells the version of the structure by it.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    RECT window{};
    GetWindowRect(&window);
    m_height = window.bottom - window.top;
    m_images = ImageList_Create(16, 15, ILC_COLOR32 | ILC_MASK, 4, 4);
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));
    return m_hWnd;
}

void CToolbarArea::AddButton(long id, HICON icon, int kind, const _bstr_t& label)
{
    if (!m_hWnd || !icon)
        return;
    AddWithImage(id, ImageList_ReplaceIcon(m_images, -1, icon), kind, label);
}

void CToolbarArea::AddButtonFromResource(long id, WORD bitmapResourceId, int kind, const _bstr_t& label)
{
    if (!m_hWnd)
        return;
    auto bitmap = static_cast<HBITMAP>(LoadImageW(ATL::CDialogImpl<ATL::CWindow>::GetResourceInstance(),
                                                  MAKEINTRESOURCEW(bitmapResourceId), IMAGE_BITMAP, 16, 15, 0));
    if (!bitmap)
        return;
    // Black pixels become transparent. The list copies the bitmap, so the bitmap can be deleted at
    // once, even when adding failed and image is -1.
    const int image = ImageList_AddMasked(m_images, bitmap, RGB(0, 0, 0));
    DeleteObject(bitmap);
    AddWithImage(id, image, kind, label);
}

void CToolbarArea::AddButtonFromFile(long id, const _bstr_t& bitmapPath, int kind, const _bstr_t& label)
{
    if (!m_hWnd)
        return;
    auto bitmap =
        static_cast<HBITMAP>(LoadImageW(nullptr, bitmapPath.length() ? static_cast<const wchar_t*>(bitmapPath) : L"",
                                        IMAGE_BITMAP, 16, 15, LR_LOADFROMFILE));
    if (!bitmap)
        return;
    const int image = ImageList_AddMasked(m_images, bitmap, RGB(0, 0, 0));
    DeleteObject(bitmap);
    AddWithImage(id, image, kind, label);
}

void CToolbarArea::AddWithImage(long id, int image, int kind, const _bstr_t& label)
{
    if (image < 0)
        return;
    // A label of 300 characters becomes its first 255 and three dots, 258 in all, which with the
    // closing null still fits the 260 characters GetToolTipText reads into.
    std::wstring text = label.wstr();
    if (text.size() > kLongestLabel)
        text = text.substr(0, kLongestLabel) + L"...";
    if (text.empty())
        text = kEmptyLabel;
    // TB_ADDSTRINGW expects a list of strings closed by a second null character. At most 259 of
    // the 262 zeroed characters are overwritten, so both nulls are there.
    std::vector<wchar_t> pool(kLabelBuffer + 2, L'\0');
    text.copy(pool.data(), std::min(text.size(), kLabelBuffer - 1));
    const LRESULT index = SendMessage(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(pool.data()));
    TBBUTTON button;
    button.iBitmap = image;
    button.idCommand = static_cast<int>(id);
    // The kinds match the second ids that OnReflectedCommand reports: 0 is a checked check button,
    // 1 an unchecked one, 2 a push button. Another value gives a push button that starts disabled.
    switch (kind) {
    case 0:
        button.fsStyle = BTNS_CHECK;
        button.fsState = TBSTATE_CHECKED | TBSTATE_ENABLED;
        break;
    case 1:
        button.fsStyle = BTNS_CHECK;
        button.fsState = TBSTATE_ENABLED;
        break;
    case 2:
        button.fsStyle = BTNS_BUTTON;
        button.fsState = TBSTATE_ENABLED;
        break;
    default:
        button.fsStyle = BTNS_BUTTON;
        button.fsState = 0;
        break;
    }
    // The pool index goes into dwData and iString stays -1, so the label isn't drawn on the button
    // but can still be found for the tooltip.
    button.dwData = static_cast<DWORD_PTR>(index);
    button.iString = -1;
    SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
}

void CToolbarArea::DeleteButton(long id)
{
    if (!m_hWnd)
        return;
    const LRESULT index = SendMessage(TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index), 0);
}

void CToolbarArea::EnableButton(long id, bool enable)
{
    if (m_hWnd)
        SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enable ? TRUE : FALSE, 0));
}

void CToolbarArea::AddSeparator()
{
    if (!m_hWnd)
        return;
    TBBUTTON separator;
    separator.iBitmap = -1;
    separator.idCommand = 0;
    separator.fsStyle = BTNS_SEP;
    separator.iString = -1;
    SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&separator));
}

int CToolbarArea::GetToolTipText(UINT_PTR id, NMTTDISPINFOW* info)
{
    if (!info || !m_hWnd)
        return 0;
    const bool enabled = SendMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0) != 0;
    if (enabled) {
        const LRESULT index = SendMessage(TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
        TBBUTTON button;
        if (index < 0 || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
            return 0;
        std::vector<wchar_t> label(kLabelBuffer, L'\0');
        const LRESULT length =
            SendMessage(TB_GETSTRINGW, MAKEWPARAM(kLabelBuffer, button.dwData), reinterpret_cast<LPARAM>(label.data()));
        if (length < 0)
            return 0;
        const std::wstring text(label.data(), static_cast<std::size_t>(length));
        m_toolTipText = _bstr_t(text == kEmptyLabel ? std::wstring() : text);
    } else {
        m_toolTipText = m_texts ? m_texts->GetText(27) : _bstr_t(L"This button is currently disabled!");
    }
    // The tooltip gets a pointer into m_toolTipText, so the text has to live on in the member
    // after the return; the next call replaces it.
    info->lpszText = m_toolTipText.length() ? static_cast<wchar_t*>(m_toolTipText) : const_cast<wchar_t*>(L"");
    info->hinst = nullptr;
    return 1;
}

LRESULT CToolbarArea::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (HIWORD(static_cast<DWORD>(wParam)) != 0) {
        handled = FALSE;
        return 0;
    }
    if (!m_controller)
        return 0;
    // A click brings back only 16 bits of the id, so ids have to lie within 0 to 65535: 70000
    // would arrive as 4464.
    const int id = LOWORD(static_cast<DWORD>(wParam));
    CActionEventImpl event(id);
    const LRESULT state = SendMessage(TB_GETSTATE, static_cast<WPARAM>(id), 0);
    TBBUTTON button;
    const LRESULT index = SendMessage(TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
    const bool check = index >= 0 &&
                       SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)) &&
                       (button.fsStyle & BTNS_CHECK);
    // The control has already toggled a check button when the command arrives, so 0 means now
    // checked and 1 now unchecked. A state of -1, the answer for an unknown id, has all bits set,
    // hence the test for state >= 0.
    event.SetSecondId(!check ? 2 : ((state >= 0 && (state & TBSTATE_CHECKED)) ? 0 : 1));
    m_controller->FireEvent(&event);
    return 0;
}
