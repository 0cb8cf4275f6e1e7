// What every hosted component shares: its window (the host's child with id 0), the update bracket
// that holds its painting, painting through Paint, the initialisation data of IPersistPropertyBag
// read through a table of its properties, and the checks of the values its properties take.
#pragma once

#include "platform/com/PropertyBag.h"
#include "platform/ui/AtlWindow.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/CairoCanvas.h"
#include "platform/ui/OleFont.h"

#include <cmath>
#include <functional>
#include <span>
#include <string>

namespace platform::components {

// One property that initialisation data may give: its name, the type its text is read as, and how
// it is set.
struct BagProperty {
    const wchar_t* name;
    VARTYPE type;
    std::function<HRESULT(const VARIANT&)> put;
};

class HostedComponent {
public:
    HostedComponent();
    virtual ~HostedComponent();
    HostedComponent(const HostedComponent&) = delete;
    HostedComponent& operator=(const HostedComponent&) = delete;

    // IHostedComponent
    // The window is a visible child of the host with id 0; style and exStyle are added.
    HRESULT CreateWindowIn(HWND host, HWND* window, DWORD style = 0, DWORD exStyle = 0);
    HRESULT WindowOf(HWND* window) const;
    HRESULT Close();

    HWND Window() const { return m_window.m_hWnd; }
    // Painting is held while BeginUpdate calls outnumber EndUpdate calls.
    HRESULT Begin();
    HRESULT End();
    bool Holding() const { return m_holds > 0; }
    // Paints again now, or at the end of the hold.
    void Changed();
    // Ends every hold and paints.
    void RedrawNow();

    // Reads the bag's values of the table's properties, in the table's order; a property the bag
    // lacks is left as it is, a value that does not convert or is refused fails the load.
    static HRESULT LoadBag(IPropertyBag* bag, std::span<const BagProperty> properties);

protected:
    // Draws the whole client area.
    virtual void Paint(HDC dc, const RECT& client) = 0;
    // Messages other than painting; true when handled (result set).
    virtual bool Message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
    // The window was made (its size is the host's).
    virtual void WindowCreated() {}

private:
    class ComponentWindow : public ATL::CWindowImpl<ComponentWindow> {
    public:
        DECLARE_WND_CLASS_EX(L"ZelkHostedComponent", CS_DBLCLKS, COLOR_WINDOW)
        explicit ComponentWindow(HostedComponent& owner) : m_owner(owner) {}
        BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                  DWORD mapId) override;

    private:
        HostedComponent& m_owner;
    };

    ComponentWindow m_window;
    int m_holds = 0;
    bool m_pending = false;
};

// Checks of property values.
inline bool IsFinite(double value)
{
    return std::isfinite(value);
}
// The COLORREF of an OLE colour; false for one that is none.
bool ToColor(OLE_COLOR color, COLORREF& out);
// A copy of a font handed to a component (E_INVALIDARG for null).
HRESULT CopyFont(IFontDisp* font, CComPtr<IFont>& copy);
// A font of the component for a caller: the component's own object.
HRESULT GiveFont(IFont* font, IFontDisp** out);
// A new font object: face, points, bold.
CComPtr<IFont> MakeFont(const wchar_t* face, double points, bool bold);
// The GDI font of a font object (DEFAULT_GUI_FONT when it has none).
HFONT FontHandle(IFont* font);
HRESULT GiveText(const std::wstring& text, BSTR* out);
std::wstring TextOf(BSTR text);
inline VARIANT_BOOL ToVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}
// Cairo colour of a COLORREF.
void SetSource(cairo_t* cr, COLORREF color, double alpha = 1.0);

} // namespace platform::components
