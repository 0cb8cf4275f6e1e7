// The creatable control of a control library: a composite control over dialog 104 whose whole user
// interface is the control shell. The frame creates it by ProgID, sites it in a window of its own
// (IHostedComponent), asks its natural extent (IOleObject) and initialises it with the DTM
// (IDtmActiveXControl); the DTM sends it its notifications (IUpdateUI).
//
// A library derives its class with its edit model and ProgID:
//
//     class COnlineCtrl : public CUICtrl<CEditModel> {
//     public:
//         COnlineCtrl() : CUICtrl(L"ZELK_HART_PELTO_Online.UICtrl") {}
//     };
#pragma once

#include "dtmframework/foundation/BaseException.h"
#include "platform/com/ComModule.h"
#include "platform/com/OleControl.h"
#include "platform/ui/CompositeControl.h"
#include "uiframework/shell/FdtActiveXImpl.h"

// The control's own dual interface; it has no methods of its own.
struct IUICtrl : IDispatch {
    PLATFORM_INTERFACE_ID("091C57AE-D221-4366-BBDA-79110EE2307B")
};
inline constexpr IID IID_IUICtrl = IUICtrl::iid_;

// The control's edit model, made before the shell and ended after it: the shell, its areas and its
// views hold it unowned up to their own end.
template <class TEditModel> struct UICtrlEditModel {
    TEditModel m_ownEditModel;
};

template <class TEditModel>
class CUICtrl
    : public platform::AggregatableComObject<IUICtrl, IDtmActiveXControl, IUpdateUI, IOleObject, IHostedComponent>,
      protected UICtrlEditModel<TEditModel>,
      public ATL::CComCompositeControl<CUICtrl<TEditModel>>,
      public CFdtActiveXImpl {
public:
    enum { IDD = 104 };

    // The print requests that the edit model posts to the control after the event that asked.
    static constexpr UINT kPrintRequestMessage = 0x9020;
    static constexpr UINT kPrintRequestDataSetMessage = 0x9021;

    BEGIN_MSG_MAP(CUICtrl)
    MESSAGE_HANDLER(kPrintRequestMessage, OnPrintRequest)
    MESSAGE_HANDLER(kPrintRequestDataSetMessage, OnPrintRequest)
    CHAIN_MSG_MAP(CFdtActiveXImpl)
    END_MSG_MAP()

    // IDtmActiveXControl, IUpdateUI
    HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) override
    {
        return CFdtActiveXImpl::Init(invokeId, functionCall, dtm, result);
    }
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override { return CFdtActiveXImpl::PrepareToRelease(result); }
    HRESULT UpdateUI(LONG code, VARIANT data) override { return CFdtActiveXImpl::UpdateUI(code, data); }

    // IOleObject
    HRESULT GetExtent(DWORD drawAspect, SIZEL* size) override { return this->GetNaturalExtent(drawAspect, size); }

    // IHostedComponent
    HRESULT CreateComponentWindow(HWND host, HWND* window) override { return this->CreateInHost(host, window); }
    HRESULT GetComponentWindow(HWND* window) override { return this->WindowInHost(window); }
    HRESULT CloseComponent() override { return this->CloseInHost(); }

    // The shell gets the ProgID, deferred updates and the edit model once the object exists.
    HRESULT FinalConstruct() override
    {
        SetProgId(_bstr_t(m_progIdText));
        EnableDeferredUpdates(true);
        SetEditModel(&this->m_ownEditModel);
        return S_OK;
    }
    // A window still there when the last reference goes ends first, while the object is whole.
    void FinalRelease() override
    {
        if (this->m_hWnd && ::IsWindow(this->m_hWnd))
            ::DestroyWindow(this->m_hWnd);
    }

protected:
    explicit CUICtrl(const wchar_t* progId) : m_progIdText(progId) {}

    void* FindBaseInterface(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_IDispatch))
            return static_cast<IUICtrl*>(this);
        return nullptr;
    }

    IUnknown* GetControlUnknown() override
    {
        IUnknown* control = static_cast<IUICtrl*>(this);
        control->AddRef();
        return control;
    }
    HWND GetControlWindow() override { return this->m_hWnd; }

private:
    // Handed to the edit model when it prints; what fails is logged, never raised into the window.
    LRESULT OnPrintRequest(UINT message, WPARAM, LPARAM, BOOL&)
    {
        auto& model = this->m_ownEditModel;
        if constexpr (requires {
                          model.PrintRequest();
                          model.PrintRequestDataSet();
                      }) {
            try {
                if (message == kPrintRequestMessage)
                    model.PrintRequest();
                else
                    model.PrintRequestDataSet();
            } catch (...) {
                LogCurrentException(FRAMEWORK_LOCATION(L"CUICtrl::OnPrintRequest"));
            }
        }
        return 0;
    }

    const wchar_t* m_progIdText;
};
