/*
 * Runs a header band with two pictures, three lines of text, an embedded view and a background
 * image, and keeps a separate two-way map between item states and image indexes. Calls that change
 * what the band shows store a bitmap, a text width or a view and then run Relayout, which works
 * out all positions afresh from those members. Nothing is placed until OnInitDialog has created
 * the picture windows and measured the height that limits the pictures. The area owns its bitmaps,
 * its brush and the embedded view. Clicks on the pictures arrive as commands and lead to Open.
 */
#include "uiframework/shell/IdentificationArea.h"

#include "platform/controls/Shell.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Images.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowManager.h"
#include "uiframework/shell/ApplicationView.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <algorithm>

namespace {

// The notify bit matters: without it a static control sends no STN_CLICKED, and OnCommand would
// never see a click on a picture.
constexpr DWORD kPictureStyle = 0x5000010E; // child, visible, notify, bitmap

} // namespace

CIdentificationArea::CIdentificationArea() = default;

// The picture bitmaps can be deleted here because each is a copy or a load of the area's own; a
// bitmap passed to SetPicture stays with its caller.
CIdentificationArea::~CIdentificationArea()
{
    m_embeddedView.reset();
    for (Picture* picture : {&m_devicePicture, &m_companyLogo})
        if (picture->bitmap)
            DeleteObject(picture->bitmap);
    if (m_background)
        DeleteObject(m_background);
    if (m_backgroundBrush)
        DeleteObject(m_backgroundBrush);
}

LRESULT CIdentificationArea::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The picture windows start at 0 x 0 and get their size from the bitmaps in Relayout.
    for (Picture* picture : {&m_devicePicture, &m_companyLogo}) {
        HWND window =
            ::CreateWindowExW(0, L"STATIC", L"", kPictureStyle, 0, 0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
        picture->window.SubclassWindow(window);
    }
    // Without SS_NOPREFIX a static control takes "&" as a mnemonic mark, so a name such as "A&B"
    // would lose the character.
    for (int id : {kDeviceNameId, kDeviceDescriptionId, kAdditionalTextId})
        if (HWND text = GetDlgItem(id))
            ATL::CWindow(text).ModifyStyle(0, SS_NOPREFIX);
    RECT window{};
    GetWindowRect(&window);
    m_height = window.bottom - window.top;
    // Leaves 3 pixels above and below a picture, matching the top offset of 3 in Relayout: a band
    // 80 high allows pictures of 74. While this is still 0, pictures are not scaled.
    m_maxPictureHeight = m_height - 6;
    m_backgroundBrush = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
    Relayout();
    return TRUE;
}

LRESULT CIdentificationArea::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Relayout();
    return 0;
}

void CIdentificationArea::UpdateUI(long code, const _bstr_t& text)
{
    if (m_embeddedView)
        m_embeddedView->UpdateUI(static_cast<int>(code), text);
}

// Stores the text's width under index (0 to 2), which Relayout reads to size all three lines.
// Before the dialog has a window the text is dropped, not kept for later.
void CIdentificationArea::SetText(int index, int itemId, const _bstr_t& text)
{
    if (!m_hWnd)
        return;
    HWND item = GetDlgItem(itemId);
    if (!item)
        return;
    ::SetWindowTextW(item, text.length() ? static_cast<const wchar_t*>(text) : L"");
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(item, WM_GETFONT, 0, 0));
    // Measured in the control's own font, so the width fits what is drawn; an empty text counts 0
    // and no longer widens the lines.
    m_textWidths[index] = text.length() ? GetTextWidth(item, text, font) : 0;
    Relayout();
}

// Takes ownership of the bitmap and deletes the one held before, so the same handle must not be
// passed in again. Null empties the picture and shrinks its window to nothing.
void CIdentificationArea::Replace(Picture& picture, HBITMAP bitmap)
{
    if (picture.bitmap)
        DeleteObject(picture.bitmap);
    picture.bitmap = bitmap;
    if (picture.window.m_hWnd) {
        ::SendMessageW(picture.window.m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        if (!bitmap)
            ::SetWindowPos(picture.window.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Relayout();
}

// A null or sizeless bitmap leaves the present picture as it is, whereas an empty path in the file
// setters clears it.
void CIdentificationArea::SetPicture(Picture& picture, HBITMAP bitmap)
{
    if (!bitmap)
        return;
    const SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // Zero for both sides makes CopyImage keep the original size. With a limit of 74, a 200 x 148
    // bitmap becomes 100 x 74.
    int width = 0;
    int height = 0;
    if (m_maxPictureHeight > 0 && size.cy > m_maxPictureHeight) {
        // Both sides by the exact ratio, truncated.
        width = static_cast<int>(static_cast<long long>(size.cx) * m_maxPictureHeight / size.cy);
        height = m_maxPictureHeight;
    }
    Replace(picture, static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, width, height, 0)));
}

// Loads once to learn the picture's size and, when it is too tall, a second time at the reduced
// size. The result belongs to the caller.
HBITMAP CIdentificationArea::LoadScaled(LPCWSTR name, bool fromFile) const
{
    const HINSTANCE instance = fromFile ? nullptr : GetResourceInstance();
    const UINT flags = LR_CREATEDIBSECTION | LR_DEFAULTSIZE | (fromFile ? LR_LOADFROMFILE : 0);
    auto bitmap = static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, flags));
    const SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    if (m_maxPictureHeight > 0 && size.cy > m_maxPictureHeight) {
        DeleteObject(bitmap);
        const int width = static_cast<int>(static_cast<long long>(size.cx) * m_maxPictureHeight / size.cy);
        // A very narrow picture can truncate to width 0 (1 x 200 at a limit of 74), which
        // LoadImageW would read as the picture's own width; hence at least 1.
        bitmap = static_cast<HBITMAP>(
            LoadImageW(instance, name, IMAGE_BITMAP, std::max(width, 1), m_maxPictureHeight, flags & ~LR_DEFAULTSIZE));
    }
    return bitmap;
}

void CIdentificationArea::SetDevicePictureFromResource(WORD bitmapId)
{
    Replace(m_devicePicture, LoadScaled(MAKEINTRESOURCEW(bitmapId), false));
}

void CIdentificationArea::SetDevicePictureFromFile(const _bstr_t& path)
{
    Replace(m_devicePicture, path.length() ? LoadScaled(path, true) : nullptr);
}

void CIdentificationArea::SetCompanyLogoFromResource(WORD bitmapId)
{
    Replace(m_companyLogo, LoadScaled(MAKEINTRESOURCEW(bitmapId), false));
}

void CIdentificationArea::SetCompanyLogoFromFile(const _bstr_t& path)
{
    Replace(m_companyLogo, path.length() ? LoadScaled(path, true) : nullptr);
}

void CIdentificationArea::SetBackgroundImage(const _bstr_t& path)
{
    // The image goes through the same height limit as the pictures; OnPaint stretches it over the
    // band. A failed load removes the earlier background.
    HBITMAP bitmap = path.length() ? LoadScaled(path, true) : nullptr;
    if (m_background)
        DeleteObject(m_background);
    m_background = bitmap;
    Relayout();
}

void CIdentificationArea::SetEmbeddedView(IApplicationView* view)
{
    // Resetting the pointer to the view it already holds would delete that view and keep a
    // dangling pointer.
    if (m_embeddedView.get() == view)
        return;
    m_embeddedView.reset(view);
    if (view)
        view->Activate();
    m_embeddedShown = true;
    Relayout();
}

void CIdentificationArea::ShowEmbeddedView(bool show)
{
    m_embeddedShown = show;
    if (m_embeddedView && m_embeddedView->GetHwnd())
        ::ShowWindow(m_embeddedView->GetHwnd(), show ? SW_SHOW : SW_HIDE);
    Relayout();
}

// Moves the windows without repainting and invalidates them at the end. It may be called at any
// time, as it returns while there is no window or no measured height.
void CIdentificationArea::Relayout()
{
    if (!m_hWnd || !IsWindow() || m_height == 0)
        return;
    RECT client{};
    GetClientRect(&client);
    const SIZE logo = BitmapSize(m_companyLogo.bitmap);
    const SIZE picture = BitmapSize(m_devicePicture.bitmap);
    if (m_companyLogo.window.m_hWnd)
        ::MoveWindow(m_companyLogo.window.m_hWnd, client.right - logo.cx - 3, 3, logo.cx, logo.cy, FALSE);
    if (m_devicePicture.window.m_hWnd)
        ::MoveWindow(m_devicePicture.window.m_hWnd, 3, 3, picture.cx, picture.cy, FALSE);

    const int widest = *std::max_element(std::begin(m_textWidths), std::end(m_textWidths));
    const int textX = picture.cx + 20;
    // Example: client width 800, logo 100, picture 74 and widest text 200 leave room 576. A view
    // of width 300 goes to x = 318 and cuts room to 276; 201 is less, so it shows. A view of width
    // 400 leaves 176 and is hidden, so that it does not run into the logo.
    int room = client.right - 40 - logo.cx - picture.cx - 10;
    HWND view = m_embeddedView ? m_embeddedView->GetHwnd() : nullptr;
    if (view && m_embeddedShown) {
        const SIZE preferred = m_embeddedView->GetPreferredSize();
        ::MoveWindow(view, picture.cx + widest + 44, 0, preferred.cx, client.bottom, FALSE);
        room -= preferred.cx;
    }
    if (view)
        ::ShowWindow(view, widest + 1 < room && m_embeddedShown ? SW_SHOW : SW_HIDE);

    HWND name = GetDlgItem(kDeviceNameId);
    RECT nameRect{};
    if (name)
        ::GetWindowRect(name, &nameRect);
    // The name's height serves all three lines: with h = 16 the tops are 10, 30 and 50.
    const int h = nameRect.bottom - nameRect.top;
    const int tops[3] = {10, h + 14, 2 * h + 18};
    const int ids[3] = {kDeviceNameId, kDeviceDescriptionId, kAdditionalTextId};
    for (int i = 0; i < 3; ++i)
        if (HWND text = GetDlgItem(ids[i])) {
            ::MoveWindow(text, textX, tops[i], widest + 1, h, FALSE);
            ::InvalidateRect(text, nullptr, TRUE);
        }
    for (Picture* p : {&m_devicePicture, &m_companyLogo})
        if (p->window.m_hWnd)
            ::InvalidateRect(p->window.m_hWnd, nullptr, TRUE);
    Invalidate();
}

LRESULT CIdentificationArea::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    FillRect(reinterpret_cast<HDC>(wParam), &client,
             m_backgroundBrush ? m_backgroundBrush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Nonzero tells the system that the background is done.
    return 1;
}

LRESULT CIdentificationArea::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    // BeginPaint is needed even without an image: it validates the region, and otherwise WM_PAINT
    // would keep coming.
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (m_background) {
        const SIZE size = BitmapSize(m_background);
        RECT client{};
        GetClientRect(&client);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, m_background);
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, Width(client), client.bottom - client.top, source, 0, 0, size.cx, size.cy, SRCCOPY);
        // The bitmap has to leave the DC before the DC goes, since a bitmap still selected cannot
        // be deleted later.
        SelectObject(source, old);
        DeleteDC(source);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CIdentificationArea::OnControlColour(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id != kDeviceNameId && id != kDeviceDescriptionId && id != kAdditionalTextId) {
        handled = FALSE;
        return 0;
    }
    // Transparent text on a hollow brush lets the background image show through the three lines.
    // The brush is a stock object and needs no release.
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
}

void CIdentificationArea::Open(const Picture& picture)
{
    if (!m_controller || !m_controller->IsPrivateDialogEnabled() || !picture.link.length())
        return;
    // The platform's shell opens only web addresses and existing files, and never through a shell.
    ShellExecuteW(m_hWnd, L"open", picture.link, nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CIdentificationArea::OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const HWND from = reinterpret_cast<HWND>(lParam);
    // STN_CLICKED is 0, the same high word a menu command carries, so the sender's window is
    // checked as well.
    if (HIWORD(static_cast<DWORD>(wParam)) != STN_CLICKED || !from) {
        handled = FALSE;
        return 0;
    }
    if (from == m_companyLogo.window.m_hWnd)
        Open(m_companyLogo);
    else if (from == m_devicePicture.window.m_hWnd)
        Open(m_devicePicture);
    else
        handled = FALSE;
    return 0;
}

LRESULT CIdentificationArea::OnSetCursor(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const HWND over = reinterpret_cast<HWND>(wParam);
    // The hand appears only over a picture with a link; the null check keeps a missing window from
    // matching a picture not yet created.
    for (const Picture* picture : {&m_devicePicture, &m_companyLogo})
        if (over && over == picture->window.m_hWnd && picture->link.length()) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
    handled = FALSE;
    return 0;
}

void CIconMapping::SetImage(int state, int imageIndex)
{
    // The state's earlier image no longer leads back to it.
    const auto oldImage = m_stateToImage.find(state);
    if (oldImage != m_stateToImage.end() && oldImage->second != imageIndex) {
        const auto back = m_imageToState.find(oldImage->second);
        // The image may meanwhile lead to another state. After (1, 5) and (2, 5), image 5 belongs
        // to state 2, so (1, 7) must leave that entry alone.
        if (back != m_imageToState.end() && back->second == state)
            m_imageToState.erase(back);
    }
    m_stateToImage[state] = imageIndex;
    m_imageToState[imageIndex] = state;
}

// The answer 0 does not tell a state that was never set from one mapped to image 0.
int CIconMapping::GetImage(int state) const
{
    const auto found = m_stateToImage.find(state);
    return found == m_stateToImage.end() ? 0 : found->second;
}

int CIconMapping::GetState(int imageIndex) const
{
    const auto found = m_imageToState.find(imageIndex);
    return found == m_imageToState.end() ? 0 : found->second;
}

void CIconMapping::Clear()
{
    m_stateToImage.clear();
    m_imageToState.clear();
}
