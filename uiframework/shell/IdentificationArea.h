// The header band of a control: a device picture on the left, up to three lines of text, an
// optional embedded view and a company logo on the right. Clicks on the pictures open their links
// when the DTM allows private dialogs.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/Gdi.h"
#include "uiframework/shell/InternalUpdateUI.h"

#include <map>
#include <memory>

class IApplicationView;
class IUIController;

class IIdentificationArea {
public:
    virtual ~IIdentificationArea() = default;
    virtual void SetDeviceName(const _bstr_t& name) = 0;
    virtual void SetDeviceDescription(const _bstr_t& description) = 0;
    virtual void SetAdditionalText(const _bstr_t& text) = 0;
    virtual void SetDevicePicture(HBITMAP picture) = 0;
    virtual void SetDevicePictureFromResource(WORD bitmapId) = 0;
    virtual void SetDevicePictureFromFile(const _bstr_t& path) = 0;
    virtual void SetCompanyLogo(HBITMAP logo) = 0;
    virtual void SetCompanyLogoFromResource(WORD bitmapId) = 0;
    virtual void SetCompanyLogoFromFile(const _bstr_t& path) = 0;
    virtual void SetCompanyHomePage(const _bstr_t& url) = 0;
    virtual void SetCompanyLogoLink(const _bstr_t& url) = 0;
    virtual void SetDevicePictureLink(const _bstr_t& url) = 0;
    virtual void SetController(IUIController* controller) = 0;
    // The area owns the view from here on.
    virtual void SetEmbeddedView(IApplicationView* view) = 0;
    virtual void ShowEmbeddedView(bool show) = 0;
    virtual HWND GetHwnd() = 0;
    virtual void SetBackgroundImage(const _bstr_t& path) = 0;
    virtual bool IsVisible() = 0;
    // Only the flag: the controller posts the relayout of the control.
    virtual void SetVisible(bool visible) = 0;
};

class CIdentificationArea : public ATL::CDialogImpl<CIdentificationArea>,
                            public IInternalUpdateUI,
                            public IIdentificationArea {
public:
    enum { IDD = 107 };
    static constexpr int kDeviceNameId = 108;
    static constexpr int kAdditionalTextId = 109;
    static constexpr int kDeviceDescriptionId = 110;

    CIdentificationArea();
    ~CIdentificationArea() override;

    BEGIN_MSG_MAP(CIdentificationArea)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnControlColour)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    ALT_MSG_MAP(2)
    END_MSG_MAP()

    void UpdateUI(long code, const _bstr_t& text) override;

    void SetDeviceName(const _bstr_t& name) override { SetText(0, kDeviceNameId, name); }
    void SetDeviceDescription(const _bstr_t& description) override { SetText(1, kDeviceDescriptionId, description); }
    void SetAdditionalText(const _bstr_t& text) override { SetText(2, kAdditionalTextId, text); }
    void SetDevicePicture(HBITMAP picture) override { SetPicture(m_devicePicture, picture); }
    void SetDevicePictureFromResource(WORD bitmapId) override;
    void SetDevicePictureFromFile(const _bstr_t& path) override;
    void SetCompanyLogo(HBITMAP logo) override { SetPicture(m_companyLogo, logo); }
    void SetCompanyLogoFromResource(WORD bitmapId) override;
    void SetCompanyLogoFromFile(const _bstr_t& path) override;
    void SetCompanyHomePage(const _bstr_t& url) override { m_companyLogo.link = url; }
    void SetCompanyLogoLink(const _bstr_t& url) override { m_companyLogo.link = url; }
    void SetDevicePictureLink(const _bstr_t& url) override { m_devicePicture.link = url; }
    void SetController(IUIController* controller) override { m_controller = controller; }
    void SetEmbeddedView(IApplicationView* view) override;
    void ShowEmbeddedView(bool show) override;
    HWND GetHwnd() override { return m_hWnd; }
    void SetBackgroundImage(const _bstr_t& path) override;
    bool IsVisible() override { return m_visible; }
    void SetVisible(bool visible) override { m_visible = visible; }

    int GetHeight() const { return m_height; }
    int MaxPictureHeight() const { return m_maxPictureHeight; }
    // The picture windows (for tests and the shell).
    HWND DevicePictureWindow() const { return m_devicePicture.window.m_hWnd; }
    HWND CompanyLogoWindow() const { return m_companyLogo.window.m_hWnd; }
    IApplicationView* EmbeddedView() const { return m_embeddedView.get(); }

private:
    struct Picture {
        explicit Picture(CIdentificationArea* area) : window(area, 2) {}
        ATL::CContainedWindow window;
        HBITMAP bitmap = nullptr;
        _bstr_t link;
    };

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnControlColour(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);

    void SetText(int index, int itemId, const _bstr_t& text);
    // Shows a copy of the bitmap, scaled down to the picture height when taller.
    void SetPicture(Picture& picture, HBITMAP bitmap);
    // Loads from a file (path) or a resource of the control library (id), again at the scaled size
    // when taller than the picture height; a failed load leaves the picture empty.
    HBITMAP LoadScaled(LPCWSTR name, bool fromFile) const;
    void Replace(Picture& picture, HBITMAP bitmap);
    void Open(const Picture& picture);
    void Relayout();

    int m_height = 0;
    int m_maxPictureHeight = 0;
    Picture m_devicePicture{this};
    Picture m_companyLogo{this};
    HBITMAP m_background = nullptr;
    HBRUSH m_backgroundBrush = nullptr;
    IUIController* m_controller = nullptr;
    bool m_visible = true;
    int m_textWidths[3] = {0, 0, 0};
    std::unique_ptr<IApplicationView> m_embeddedView;
    bool m_embeddedShown = false;
};

// The two-way map between the states of items and the indexes of their images.
class CIconMapping {
public:
    virtual ~CIconMapping() = default;
    // Maps state to image and image to state, overwriting the entries of both keys; the state's
    // earlier image no longer leads back to it.
    void SetImage(int state, int imageIndex);
    // 0 for a state never set.
    int GetImage(int state) const;
    // The state of an image, 0 for an image never set.
    int GetState(int imageIndex) const;
    void Clear();

private:
    std::map<int, int> m_stateToImage;
    std::map<int, int> m_imageToState;
};
