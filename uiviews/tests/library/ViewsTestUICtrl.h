// The controls of the views' test library: the shell with the online and the observe edit model,
// each with the views' factory and the custom controls.
#pragma once

#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/editmodel/EditModel.h"
#include "uiframework/shell/UICtrl.h"
#include "uiviews/BuiltInViewFactory.h"
#include "uiviews/tests/library/ViewsTestControlLibrary.h"

namespace viewstest {

CBuiltInViewFactory& ViewFactory();
CCustomControlFactory& CustomControls();

// Variant is a reference parameter, so each feature set yields a distinct model type and must be
// an object with static storage, not a local or a temporary.
template <const EditModelFeatures& Variant> class CViewsEditModel : public CEditModel {
public:
    CViewsEditModel() : CEditModel(Variant, &ViewFactory(), &CustomControls()) {}
};

template <const EditModelFeatures& Variant>
class CViewsTestUICtrl : public CUICtrl<CViewsEditModel<Variant>>, public IViewsTestControl {
    using Base = CUICtrl<CViewsEditModel<Variant>>;

public:
    explicit CViewsTestUICtrl(const wchar_t* progId) : Base(progId) {}

    // IUnknown, shared with the control's other interfaces
    HRESULT QueryInterface(REFIID iid, void** object) override { return Base::QueryInterface(iid, object); }
    // Both bases declare the IUnknown methods. Overriding them here sends calls made through
    // either base to the shell's single count, so a client holding only the test interface keeps
    // the whole control alive.
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }

    HRESULT GetState(BSTR name, BSTR* value) override;
    HRESULT GetViewWindow(LONG id, HWND* window) override;
    HRESULT ActivateView(LONG viewId) override;
    HRESULT FireAction(LONG actionId, BSTR text, VARIANT_BOOL* handled) override;
    HRESULT GetPageButton(BSTR tag, HWND* window) override;

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        // The cast must come before the conversion to void*: it moves the pointer to the
        // IViewsTestControl part, whereas a plain this would give the caller the wrong vtable. No
        // reference is added here.
        if (IsEqualIID(iid, IID_IViewsTestControl))
            return static_cast<IViewsTestControl*>(this);
        return Base::FindBaseInterface(iid);
    }
};

class COnlineViewsCtrl : public CViewsTestUICtrl<kOnlineFeatures> {
public:
    // The bare template name stands for the base named above, already bound to kOnlineFeatures.
    COnlineViewsCtrl() : CViewsTestUICtrl(kViewsOnlineProgId) {}
};
class CObserveViewsCtrl : public CViewsTestUICtrl<kObserveFeatures> {
public:
    CObserveViewsCtrl() : CViewsTestUICtrl(kViewsObserveProgId) {}
};

} // namespace viewstest
