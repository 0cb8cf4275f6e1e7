// A picture on a view, from a file or the control library's resources, its background (the
// top-left pixel's colour) in the dialog colour; a click fires an Action when it has an action id.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"

#include <string>

class CFdtImageControl : public ATL::CWindowImpl<CFdtImageControl, ATL::CWindow, ATL::CNullTraits>,
                         public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtImageControl", L"Static")

    BEGIN_MSG_MAP(CFdtImageControl)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLeftButtonUp)
    END_MSG_MAP()

    CFdtImageControl(long controlId, IApplicationView* view, IUIController* controller);
    ~CFdtImageControl() override;

    void Create() override;
    void Destroy() override;
    void SetLabel(const _bstr_t& text) override { SetWindowTextOf(m_hWnd, text); }
    _bstr_t GetTypeName() override { return L"FdtImageControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override { return SizeOf({m_hWnd}); }
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    // Centres the picture in the width its column grants.
    void SetPosition(int x, int y) override;

    virtual void AttachToDialogItem(HWND window);
    // A path that starts with "/" or "\" or holds ":" is used as it is; any other is a file inside
    // the control library's folder, and one that leads out of it loads nothing.
    void SetImagePath(const _bstr_t& path);
    void SetResourceId(long id);
    void SetSize(int width, int height);
    void SetActionId(long actionId) { m_actionId = actionId; }
    bool LoadBitmap();
    bool HasBitmap() const { return m_bitmap != nullptr; }
    bool OnClick();

    _bstr_t GetImagePath() const { return m_imagePath; }
    COLORREF GetKeyColor() const { return m_keyColor; }
    HBITMAP GetDisplayBitmap() const { return m_displayBitmap; }
    int GetLoadCount() const { return m_loads; }

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnLeftButtonUp(UINT, WPARAM, LPARAM, BOOL& handled);
    void ShowDisplayBitmap();

    _bstr_t m_imagePath = L"";
    // The path as the description or ControlData wrote it: a later equal text does not reload.
    _bstr_t m_receivedPath = L"";
    long m_resourceId = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_ownSize = true;
    bool m_fromFile = true;
    long m_actionId = -1;
    HBITMAP m_bitmap = nullptr;
    HBITMAP m_displayBitmap = nullptr;
    COLORREF m_keyColor = RGB(0xFF, 0xFF, 0xFF);
    int m_loads = 0;
};

namespace uiframework::testing {
// The folder that stands for the control library's own when relative image paths are resolved
// (empty: the library's real folder).
void SetImageFolder(const std::wstring& folder);
} // namespace uiframework::testing
