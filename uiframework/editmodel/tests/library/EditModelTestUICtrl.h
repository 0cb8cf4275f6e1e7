// The controls of the edit model's test library: the shell with each variant's edit model.
#pragma once

#include "uiframework/editmodel/EditModel.h"
#include "uiframework/editmodel/tests/library/EditModelTestControlLibrary.h"
#include "uiframework/editmodel/tests/library/FakeMethodButton.h"
#include "uiframework/shell/UICtrl.h"

namespace edittest {

// The factory of the library's controls; it keeps nothing of a control.
CEditModelTestControlFactory& TestControlFactory();

// The variant's edit model with the library's controls; it counts the method pages and ends that
// the DTM sends.
template <const EditModelFeatures& Variant> class CVariantEditModel : public CEditModel {
public:
    CVariantEditModel() : CEditModel(Variant, nullptr, &TestControlFactory()) {}
    void UpdateUI(long code, const _bstr_t& text) override
    {
        if (code == 5000)
            ++pages;
        if (code == 5001) {
            ++ends;
            lastEnd = text;
        }
        CEditModel::UpdateUI(code, text);
    }

    long pages = 0;
    long ends = 0;
    _bstr_t lastEnd;
};

template <const EditModelFeatures& Variant>
class CEditModelTestUICtrl : public CUICtrl<CVariantEditModel<Variant>>, public IEditModelTestControl {
    using Base = CUICtrl<CVariantEditModel<Variant>>;

public:
    explicit CEditModelTestUICtrl(const wchar_t* progId) : Base(progId) {}

    // IUnknown, shared with the control's other interfaces
    HRESULT QueryInterface(REFIID iid, void** object) override { return Base::QueryInterface(iid, object); }
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }

    HRESULT GetEditModelState(BSTR name, BSTR* value) override;
    HRESULT EnterText(BSTR tag, BSTR value, VARIANT_BOOL* handled, BSTR* error) override;
    HRESULT ShowTestView(BSTR layout, LONG viewId) override;
    HRESULT GetButtonWindow(BSTR tag, HWND* window) override;
    HRESULT SelectChoice(BSTR tag, BSTR choiceTag, VARIANT_BOOL* handled) override;

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_IEditModelTestControl))
            return static_cast<IEditModelTestControl*>(this);
        return Base::FindBaseInterface(iid);
    }
};

class COnlineTestCtrl : public CEditModelTestUICtrl<kOnlineFeatures> {
public:
    COnlineTestCtrl() : CEditModelTestUICtrl(kOnlineControlProgId) {}
};
class CObserveTestCtrl : public CEditModelTestUICtrl<kObserveFeatures> {
public:
    CObserveTestCtrl() : CEditModelTestUICtrl(kObserveControlProgId) {}
};
class CSimulationTestCtrl : public CEditModelTestUICtrl<kSimulationFeatures> {
public:
    CSimulationTestCtrl() : CEditModelTestUICtrl(kSimulationControlProgId) {}
};
class CDiagnosisTestCtrl : public CEditModelTestUICtrl<kDiagnosisFeatures> {
public:
    CDiagnosisTestCtrl() : CEditModelTestUICtrl(kDiagnosisControlProgId) {}
};

} // namespace edittest
