// The header band of a control (device picture, texts, embedded view, company logo), as the
// controller hands it out.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/Gdi.h"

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
    virtual void SetEmbeddedView(IApplicationView* view) = 0;
    virtual void ShowEmbeddedView(bool show) = 0;
    virtual HWND GetHwnd() = 0;
    virtual void SetBackgroundImage(const _bstr_t& path) = 0;
    virtual bool IsVisible() = 0;
    // Only the flag: the controller posts the relayout of the control.
    virtual void SetVisible(bool visible) = 0;
};
