// The analog display component of "isAnalogLibrary" (the roles of its properties:
// platform/components/AnalogDisplayX.h).
#pragma once

#include "platform/com/ComModule.h"
#include "platform/components/AnalogDisplayX.h"
#include "platform/components/base/HostedComponent.h"

// Setters store a value and, where it alters the picture, call Changed(); Paint then works from
// the stored members alone. Window handling and the holding back of updates come from
// HostedComponent, a private base, so the IHostedComponent methods and BeginUpdate/EndUpdate just
// forward to it. Properties may be set before there is a window.
class CAnalogDisplay : public platform::AggregatableComObject<IiAnalogDisplayX, IHostedComponent, IPersistPropertyBag>,
                       private platform::components::HostedComponent {
public:
    CAnalogDisplay();

    // IiAnalogDisplayX
    HRESULT get_Text(BSTR* text) override;
    HRESULT put_Text(BSTR text) override;
    HRESULT get_FormattedText(BSTR* text) override;
    HRESULT ShowText(BSTR text) override;
    HRESULT get_Precision(SHORT* decimals) override;
    HRESULT put_Precision(SHORT decimals) override;
    HRESULT get_AutoShrink(VARIANT_BOOL* on) override;
    HRESULT put_AutoShrink(VARIANT_BOOL on) override;
    HRESULT get_Visible(VARIANT_BOOL* visible) override;
    HRESULT put_Visible(VARIANT_BOOL visible) override;
    HRESULT get_Redraw(VARIANT_BOOL* redraw) override;
    HRESULT put_Redraw(VARIANT_BOOL redraw) override;
    HRESULT BeginUpdate() override;
    HRESULT EndUpdate() override;
    HRESULT get_TextColor(OLE_COLOR* color) override;
    HRESULT put_TextColor(OLE_COLOR color) override;
    HRESULT get_BorderColor(OLE_COLOR* color) override;
    HRESULT put_BorderColor(OLE_COLOR color) override;
    HRESULT get_Font(IFontDisp** font) override;
    HRESULT putref_Font(IFontDisp* font) override;
    HRESULT get_UnitFont(IFontDisp** font) override;
    HRESULT putref_UnitFont(IFontDisp* font) override;
    HRESULT get_UnitText(BSTR* text) override;
    HRESULT put_UnitText(BSTR text) override;

    // IHostedComponent
    HRESULT CreateComponentWindow(HWND host, HWND* window) override { return CreateWindowIn(host, window); }
    HRESULT GetComponentWindow(HWND* window) override { return WindowOf(window); }
    HRESULT CloseComponent() override { return Close(); }

    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* clsid) override;
    // Nothing to do: the member initialisers and the constructor already give the defaults.
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    // Settings are read from a bag but not written back.
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    void Paint(HDC dc, const RECT& client) override;
    void WindowCreated() override;

    std::wstring m_text;
    // What Paint draws: equal to m_text after put_Text, different once ShowText has set another
    // text.
    std::wstring m_shown;
    std::wstring m_unit;
    // Kept within 0 to 15 by put_Precision; at 0, "3.14" is formatted as "3".
    SHORT m_precision = 0;
    bool m_autoShrink = false;
    // Holds the wanted state while there is no window to show or hide.
    bool m_visible = true;
    // Colours have red in the lowest byte, so this is green.
    OLE_COLOR m_textColor = 0x00FF00;
    OLE_COLOR m_borderColor = 0x808080;
    CComPtr<IFont> m_font;
    CComPtr<IFont> m_unitFont;
};
