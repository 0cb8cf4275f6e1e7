// The round LED of "isDigitalLibrary" (the roles of its properties: platform/components/LedRoundX.h).
#pragma once

#include "platform/com/ComModule.h"
#include "platform/components/LedRoundX.h"
#include "platform/components/base/HostedComponent.h"

// The state is five plain fields. Setters and Load change them through SetColor and SetFlag, which
// then call Changed(), and Paint reads them. The window and update handling is inherited
// privately, so callers reach it only through the forwarding interface methods.
class CLedRound : public platform::AggregatableComObject<IiLedRoundX, IHostedComponent, IPersistPropertyBag>,
                  private platform::components::HostedComponent {
public:
    // IiLedRoundX
    HRESULT get_Active(VARIANT_BOOL* value) override;
    HRESULT put_Active(VARIANT_BOOL value) override;
    HRESULT get_ActiveColor(OLE_COLOR* value) override;
    HRESULT put_ActiveColor(OLE_COLOR value) override;
    HRESULT get_InactiveColor(OLE_COLOR* value) override;
    HRESULT put_InactiveColor(OLE_COLOR value) override;
    HRESULT get_ShowReflection(VARIANT_BOOL* value) override;
    HRESULT put_ShowReflection(VARIANT_BOOL value) override;
    HRESULT get_Bevel(VARIANT_BOOL* value) override;
    HRESULT put_Bevel(VARIANT_BOOL value) override;
    HRESULT BeginUpdate() override { return Begin(); }
    HRESULT EndUpdate() override { return End(); }

    // IHostedComponent
    HRESULT CreateComponentWindow(HWND host, HWND* window) override { return CreateWindowIn(host, window); }
    HRESULT GetComponentWindow(HWND* window) override { return WindowOf(window); }
    HRESULT CloseComponent() override { return Close(); }

    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* clsid) override;
    // Nothing to do, since the member initialisers below already give the starting state.
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    // Properties can be read from a bag but not written back to one.
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    // In both helpers field refers to one of this object's own members, which lets one body serve
    // several setters.
    HRESULT SetColor(OLE_COLOR& field, OLE_COLOR value);
    HRESULT SetFlag(bool& field, VARIANT_BOOL value);
    void Paint(HDC dc, const RECT& client) override;

    bool m_active = false;
    // An OLE_COLOR without its high byte is a plain 0x00BBGGRR colour: here full green, and a mid
    // grey below.
    OLE_COLOR m_activeColor = 0x00FF00;
    OLE_COLOR m_inactiveColor = 0x808080;
    bool m_reflection = false;
    bool m_bevel = false;
};
