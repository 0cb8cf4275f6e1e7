/*
 * Shows a bitmap in a static window and keeps two copies of it: the loaded one and a display copy
 * whose key colour is replaced by the dialog colour. Update sets the size first, then a path or a
 * resource id, and then calls LoadBitmap, which builds both copies, and ShowDisplayBitmap, which
 * hands the second to the window. Both bitmaps belong to this object and may be deleted only when
 * the window no longer shows them.
 */
#include "uiframework/controls/FdtImageControl.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Images.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/FilePaths.h"
#include "uiframework/controls/BitmapColors.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"
#include "uiframework/shell/UIHelpers.h"

namespace {

// One folder shared by the whole process: SetImageFolder writes it through the returned reference
// and LibraryFolder reads it.
std::wstring& ImageFolderOverride()
{
    static std::wstring folder;
    return folder;
}

std::wstring LibraryFolder()
{
    std::wstring folder =
        ImageFolderOverride().empty() ? GetModuleFolderPath(GetFrameworkModule()).wstr() : ImageFolderOverride();
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

bool IsAbsolute(const std::wstring& path)
{
    // A colon anywhere in the text is enough, so "C:logo.bmp" counts as absolute, while
    // "img/logo.bmp" is resolved against the library's folder.
    return (!path.empty() && (path[0] == L'/' || path[0] == L'\\')) || path.find(L':') != std::wstring::npos;
}

} // namespace

namespace uiframework::testing {
void SetImageFolder(const std::wstring& folder)
{
    ImageFolderOverride() = folder;
}
} // namespace uiframework::testing

CFdtImageControl::CFdtImageControl(long controlId, IApplicationView* view, IUIController* controller)
    : CFdtControlBase(controlId, view, controller, false, false)
{
}

CFdtImageControl::~CFdtImageControl()
{
    if (IsAttached()) {
        if (m_hWnd)
            UnsubclassWindow(TRUE);
    } else {
        CFdtImageControl::Destroy();
    }
    // Deleted only after the window has been destroyed or given back above.
    if (m_displayBitmap)
        ::DeleteObject(m_displayBitmap);
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
}

void CFdtImageControl::Create()
{
    if (IsAttached() || m_hWnd)
        return;
    // The size can start at zero because a static control with SS_BITMAP sizes itself to the
    // picture it is given.
    RECT place{0, 0, 0, 0};
    ATL::CWindowImpl<CFdtImageControl, ATL::CWindow, ATL::CNullTraits>::Create(
        ViewWindow(), place, L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_BITMAP, WS_EX_TRANSPARENT);
    LoadBitmap();
    ShowDisplayBitmap();
}

void CFdtImageControl::Destroy()
{
    if (IsAttached())
        return;
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

bool CFdtImageControl::Update(IXMLDOMNode* controlData)
{
    ReadAvailable(controlData);
    ReadSemanticError(controlData);
    ReadRefreshing(controlData);
    m_enabled = ReadFlag(controlData, L"./@enabled");
    UpdateEnableState();
    ReadModified(controlData);
    const ULONG width = CConversions::to_ulong(GetNodeValueByXPath(controlData, L"./@width", L"0").c_str(), 10);
    const ULONG height = CConversions::to_ulong(GetNodeValueByXPath(controlData, L"./@height", L"0").c_str(), 10);
    // Has to come before LoadBitmap, which asks for the picture in this size.
    SetSize(static_cast<int>(width), static_cast<int>(height));
    _bstr_t path;
    if (GetOptionalNodeValue(controlData, L"./@imagePath", path)) {
        // The text as received is compared, not the resolved path, so an unchanged attribute costs
        // no reload.
        if (path != m_receivedPath) {
            SetImagePath(path);
            if (LoadBitmap() && m_hWnd)
                ShowDisplayBitmap();
        }
    } else {
        _bstr_t resource;
        // Looked at only when there is no path attribute. There is no comparison with the earlier
        // id, so the resource is loaded on each such update.
        if (GetOptionalNodeValue(controlData, L"./@resourceId", resource)) {
            SetResourceId(static_cast<long>(CConversions::to_ulong(resource.c_str(), 10)));
            if (LoadBitmap() && m_hWnd)
                ShowDisplayBitmap();
        }
    }
    return false;
}

void CFdtImageControl::UpdateEnableState()
{
    if (m_hWnd)
        ::EnableWindow(m_hWnd, IsEditable());
}

void CFdtImageControl::SetPosition(int x, int y)
{
    if (!m_hWnd)
        return;
    const RECT place = controls::PlaceInParent(m_hWnd);
    const int w = place.right - place.left;
    // Half of the spare width goes to the left: a picture 60 wide in a column of 100 moves right
    // by 20. One wider than the column is not shifted.
    const int d = m_columnLabelWidth > w ? (m_columnLabelWidth - w) / 2 : 0;
    MoveTo({m_hWnd}, x + d, y);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFdtImageControl::AttachToDialogItem(HWND window)
{
    SetAttached(true);
    if (window && ::IsWindow(window))
        SubclassWindow(window);
}

void CFdtImageControl::SetImagePath(const _bstr_t& path)
{
    m_receivedPath = path;
    if (path.length() == 0) {
        m_fromFile = false;
        m_imagePath = L"";
        return;
    }
    m_fromFile = true;
    const std::wstring text = path.wstr();
    if (IsAbsolute(text)) {
        m_imagePath = path;
    } else {
        // Empty when the path leads out of the library's folder: nothing loads then.
        m_imagePath = _bstr_t(platform::PathInsideFolder(LibraryFolder(), text));
    }
}

void CFdtImageControl::SetResourceId(long id)
{
    m_resourceId = id;
    // The empty path switches LoadBitmap over to resources. It also clears m_receivedPath, so a
    // file path shown earlier is loaded again when it comes back.
    SetImagePath(L"");
}

void CFdtImageControl::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    // A single zero is enough: 0 by 50 also means the picture's natural size.
    m_ownSize = width == 0 || height == 0;
}

bool CFdtImageControl::LoadBitmap()
{
    UINT flags = LR_CREATEDIBSECTION;
    int cx = m_width;
    int cy = m_height;
    if (m_ownSize) {
        flags |= LR_DEFAULTSIZE;
        cx = 0;
        cy = 0;
    }
    HBITMAP loaded = nullptr;
    if (m_fromFile) {
        // An empty path in file mode is one that could not be resolved; it ends here and does not
        // fall back to the resource.
        if (m_imagePath.length() == 0)
            return false;
        loaded = static_cast<HBITMAP>(
            ::LoadImageW(nullptr, m_imagePath.c_str(), IMAGE_BITMAP, cx, cy, flags | LR_LOADFROMFILE));
    } else {
        loaded = static_cast<HBITMAP>(::LoadImageW(ATL::CDialogImpl<ATL::CWindow>::GetResourceInstance(),
                                                   MAKEINTRESOURCEW(static_cast<WORD>(m_resourceId)), IMAGE_BITMAP, cx,
                                                   cy, flags));
    }
    // Nothing has been replaced up to this point, so after a failed load the previous picture and
    // its colours stay in use.
    if (!loaded)
        return false;
    if (m_bitmap && m_bitmap != loaded)
        ::DeleteObject(m_bitmap);
    m_bitmap = loaded;
    ++m_loads;
    if (m_ownSize) {
        // The members take the real size, but m_ownSize stays set, so the next load again asks for
        // the natural size.
        const SIZE size = BitmapSize(m_bitmap);
        m_width = size.cx;
        m_height = size.cy;
    }
    m_keyColor = GetBitmapKeyColor(m_bitmap);
    HBITMAP display = ReplaceBitmapColor(m_bitmap, m_keyColor, ::GetSysColor(COLOR_BTNFACE));
    if (m_displayBitmap && m_displayBitmap != display) {
        // The window shows the old picture until the new one is set: take it off first.
        if (m_hWnd)
            ::SendMessageW(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, 0);
        ::DeleteObject(m_displayBitmap);
    }
    // If an older picture was taken off above, the window is now empty until the caller runs
    // ShowDisplayBitmap.
    m_displayBitmap = display;
    return true;
}

bool CFdtImageControl::OnClick()
{
    // An action id of -1 means that the picture has no action.
    if (!m_controller || m_actionId == -1)
        return false;
    CActionEventImpl event(m_actionId);
    FireEvent(event, false);
    return true;
}

void CFdtImageControl::ShowDisplayBitmap()
{
    if (m_hWnd && m_displayBitmap)
        ::SendMessageW(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_displayBitmap));
}

LRESULT CFdtImageControl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (IsAttached())
        UnsubclassWindow(TRUE);
    return 0;
}

LRESULT CFdtImageControl::OnLeftButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Without an action the click is left to the window's default handling.
    handled = OnClick() ? TRUE : FALSE;
    return 0;
}
