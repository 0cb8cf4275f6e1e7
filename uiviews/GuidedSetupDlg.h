// Custom dialog 700 of the online control: a picture of the device, the title and one large icon
// button that starts the device's guided setup. The button is enabled only while the DTM is online
// and never for an observer.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/ui/Gdi.h"
#include "uiviews/CustomDialogBase.h"

#include <string>

class CGuidedSetupDlg : public CCustomDialogBase<CGuidedSetupDlg, 700> {
    using Base = CCustomDialogBase<CGuidedSetupDlg, 700>;

public:
    static constexpr int kPictureId = 701;
    static constexpr int kButtonId = 702;
    static constexpr int kTitleId = 703;
    static constexpr int kButtonIconId = 234;

    CGuidedSetupDlg(IZelkParameterAccess* access, IUIController* controller);
    ~CGuidedSetupDlg() override;

    BEGIN_MSG_MAP(CGuidedSetupDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    // Refreshes the button from the DTM's information of the moment.
    void Activate() override;
    // Code 1: the button follows the DTM's state and the user level.
    void UpdateUI(long code, const _bstr_t& text) override;

    // A text with a leading "/" (or "\") is a full path; any other must stay inside the control
    // library's folder: empty when it does not (or is empty).
    static std::wstring ResolveImagePath(const std::wstring& text);
    // Loads the picture, its key colour (top-left pixel) turned into the dialog's face colour, into
    // static 701; nothing changes when it does not load.
    void ShowPicture(const std::wstring& path);
    const std::wstring& GetImagePath() const { return m_imagePath; }
    HBITMAP GetPicture() const { return m_picture; }
    COLORREF GetKeyColor() const { return m_keyColor; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    void SetTitle(const _bstr_t& text);
    void ArrangeControls();
    void EnableButton(bool enable);
    void ApplyDtmInfo(const _bstr_t& info);
    bool IsObserver();
    _bstr_t Text(const wchar_t* key);

    CComPtr<IZelkParameterAccess> m_access;
    HWND m_pictureWindow = nullptr;
    std::wstring m_imagePath;
    COLORREF m_keyColor = 0;
    HBITMAP m_picture = nullptr;
    HWND m_button = nullptr;
    HFONT m_titleFont = nullptr;
    HICON m_icon = nullptr;
};
