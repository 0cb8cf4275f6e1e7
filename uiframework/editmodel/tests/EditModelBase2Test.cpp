// The second base of the edit models: hooks that no edit model fills do nothing and the two file
// operations answer false; the DTM's user interaction, none when it offers none.
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/com/ComError.h"

namespace {

using namespace edittest;

// Runs a plain CEditModelBase2 against the fixture's test DTM. One test calls the hooks and then
// looks for traces in the DTM's list of calls, also after time has passed. The other asks for the
// user interaction before and after Initialize, with the DTM offering it or not, and finally
// through an object whose query fails.
class EditModelBase2Test : public EditModelFixture {};

TEST_F(EditModelBase2Test, AnEditModelThatFillsNoHookRunsAndAnswersFalse)
{
    // Declared before the base so that it is destroyed after it; the base is given a plain pointer
    // to it.
    CUIController controller;
    CEditModelBase2 base;
    base.Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), kInvokeId, kProgId);
    // Drops whatever Initialize itself may have called, so the checks for an empty list cover the
    // hooks alone.
    dtm->calls.clear();
    base.EnableToolbarButtons(false);
    base.RequestAccessStates();
    base.RequestParameterRead(417);
    base.ApplyLocalBitEnumChange(479, L"8");
    base.StartTimer(1000, kRefreshTimerId);
    base.SendEditSessionOp22();
    base.SendEditSessionOp24(L"/tmp/chart.csv");
    base.SendEditSessionOp27();
    base.StartDeviceMethod(L"loop_test");
    base.ShowStatusBusy();
    base.ShowView(1005020);
    base.UpdateStatusFromParameter471();
    EXPECT_FALSE(base.SendEditSessionOp28(L"/tmp/export.xml"));
    EXPECT_FALSE(base.SendEditSessionOp29(L"/tmp/import.xml"));
    EXPECT_TRUE(dtm->calls.empty());
    // Five times the interval of 1000 passed to StartTimer above. A timer that had really been
    // started would be due by now, so the list is checked a second time.
    Advance(5000);
    EXPECT_TRUE(dtm->calls.empty());
}

TEST_F(EditModelBase2Test, TheUserInteractionIsTheDtmsOrNoneAndOtherFailuresRaise)
{
    CUIController controller;
    CEditModelBase2 base;
    EXPECT_FALSE(base.GetUserInteraction()) << "no DTM yet";
    base.Initialize(&controller, nullptr, CComPtr<IUnknown>(static_cast<IDtm*>(dtm)), kInvokeId, kProgId);
    EXPECT_TRUE(base.GetUserInteraction());
    // Switched off after Initialize, and the next call already answers none: the interaction is
    // asked for anew, not kept from the first success.
    dtm->offersUserInteraction = false;
    EXPECT_FALSE(base.GetUserInteraction());
    EXPECT_FALSE(CEditModelBase2::QueryUserInteraction(nullptr));

    // A pointer whose query fails otherwise raises the failure.
    class Failing : public platform::ComObject<IDTMBaseServices> {
    public:
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            // Fails for this one interface with a code other than E_NOINTERFACE, COM's answer for
            // an interface that is not offered. Other queries go to the base class, so the object
            // otherwise behaves normally.
            if (IsEqualIID(iid, IID_IZelkUserInteraction)) {
                *object = nullptr;
                return E_UNEXPECTED;
            }
            return ComObject::QueryInterface(iid, object);
        }
        // The remaining methods exist to make the class concrete, as an object cannot be created
        // while pure virtual methods are left.
        HRESULT CloseRequest(BSTR) override { return E_NOTIMPL; }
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
    };
    CComPtr<Failing> failing(new Failing);
    // Caught by hand because the error code matters, and EXPECT_THROW would check the type alone.
    // The failure line is reached when the call returns without raising.
    try {
        CEditModelBase2::QueryUserInteraction(failing);
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_UNEXPECTED);
    }
}

} // namespace
