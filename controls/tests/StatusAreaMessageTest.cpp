// A click on the device-diagnosis pane of the observe and simulation controls: the DTM shows one
// information message with OK only, through the frame's dialog; without the DTM's user
// interaction nothing shows and the click still counts as handled.
#include "controls/tests/ControlLibraryTestSupport.h"
#include "controls/variants/StatusAreaMessageEditModel.h"
#include "platform/com/ComModule.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

using namespace libtest;
using namespace testframe;

namespace {

// Texts as "text of " and the key.
class KeyTexts : public ITextResource {
public:
    // Prefixing the key tells a looked-up text from a bare one: TITLE_DETAILS_DIAGNOSIS_UI comes
    // back as "text of TITLE_DETAILS_DIAGNOSIS_UI", so finding that in the dialog's document
    // proves that the model asked the resource.
    _bstr_t GetText(const _bstr_t& key) override { return _bstr_t(L"text of ") + key; }
    _bstr_t GetText(int number) override { return _bstr_t(std::to_wstring(number).c_str()); }
};

// A DTM that offers its base services only.
class ServicesOnly : public platform::ComObject<IDTMBaseServices> {
public:
    HRESULT CloseRequest(BSTR) override { return S_OK; }
    HRESULT GetLanguageText(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT LockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT UnlockDataSet(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetVersionInfo(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDTMInfo(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetItem(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetItem(BSTR, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT RegisterActiveXControl(BSTR, BSTR, IDtmActiveXControl*, VARIANT_BOOL, VARIANT_BOOL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT UnregisterActiveXControl(BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

constexpr wchar_t kOk[] = L"<FDT><FDTUserMessageAnswer resultMessage=\"buttonOk\"/></FDT>";

} // namespace

TEST(StatusAreaMessage, EachClickOfTheObserveAndSimulationControlsShowsOneInformationWithOkOnly)
{
    // No control library is named here, because the test builds the edit model itself instead of
    // opening a control.
    DtmOnFrame dtm(WithLibraries({}));
    ASSERT_TRUE(dtm.Ready());
    CTestFrame& frame = dtm.Frame();
    for (const EditModelFeatures* features : {&kObserveFeatures, &kSimulationFeatures}) {
        SCOPED_TRACE(_bstr_t(features->name).utf8());
        // Both feature sets run on the same frame. Without this the second pass would also count
        // the first pass's two dialogs and find four.
        frame.Recorder().Clear();
        KeyTexts texts;
        // The answers are queued before the clicks, one for each, because AskUser waits for its
        // answer inside the click.
        for (int click = 0; click < 2; ++click)
            frame.Container().AddDialogAnswer(kOk);
        // The model lives wholly inside this call, from Initialize to ReleaseDtm, so both clicks
        // are over before the recorder is read.
        ASSERT_EQ(frame.CallDtm<IUnknown>([&](IUnknown* unknown) -> HRESULT {
            CStatusAreaMessageEditModel model(*features);
            model.Initialize(nullptr, &texts, CComPtr<IUnknown>(unknown), L"7", L"ZELK_HART_PELTO_Observe.UICtrl");
            for (int click = 0; click < 2; ++click) {
                CStatusAreaEventImpl event(6);
                EXPECT_TRUE(model.HandleEvent(&event));
            }
            model.ReleaseDtm();
            return S_OK;
        }),
                  S_OK);
        const std::vector<FrameCall> dialogs = frame.Recorder().CallsOf(L"IFdtDialog::UserDialog");
        ASSERT_EQ(dialogs.size(), 2u) << "one message per click";
        // Only the first dialog's text is examined; the second click is covered by the count
        // above.
        const std::wstring& document = dialogs[0].arguments.at(1);
        EXPECT_NE(document.find(L"text of TITLE_DETAILS_DIAGNOSIS_UI"), std::wstring::npos) << document;
        EXPECT_NE(document.find(L"text of MESSAGE_DETAILS_DIAGNOSIS_UI"), std::wstring::npos) << document;
        EXPECT_NE(document.find(L"messageType=\"messageInformation\""), std::wstring::npos) << document;
        // Both attributes are matched as one string, so their order and the single space between
        // them count too.
        EXPECT_NE(document.find(L"messageButtons=\"buttonsOk\" messageDefault=\"buttonOk\""), std::wstring::npos)
            << document;
    }
}

TEST(StatusAreaMessage, WithoutTheDtmsUserInteractionNothingShowsAndTheClickIsHandled)
{
    // This object has no IZelkUserInteraction, so the model's query ends in E_NOINTERFACE, the one
    // failed query that OnStatusAreaEvent takes as handled.
    CComPtr<IDTMBaseServices> services(new ServicesOnly());
    KeyTexts texts;
    CStatusAreaMessageEditModel model(kSimulationFeatures);
    model.Initialize(nullptr, &texts, CComPtr<IUnknown>(services.p), L"7", L"ZELK_HART_PELTO_Simulation.UICtrl");
    // Without base services OnStatusAreaEvent returns true before it queries anything, and the
    // test would pass without reaching the case it is about.
    ASSERT_TRUE(model.GetDtmBaseServices());
    CStatusAreaEventImpl event(6);
    // There is no frame here whose dialogs could be counted; an attempt that failed would show as
    // a _com_error leaving this call.
    EXPECT_TRUE(model.HandleEvent(&event));
    model.ReleaseDtm();
}
