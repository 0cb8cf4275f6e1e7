// The online control's edit model over the shell on the frame's thread, against the real DTM and the
// simulated transmitter: an entered value reaches the DTM's data set and the device, and a refused
// one comes back with the DTM's text.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/simhart/SimulatedHartDevice.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace testframe;

namespace {

using namespace edittest;

// The device type handed to InitNew; it names the PELTO type and HART as the bus the DTM needs.
constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";
// The id under which the test view is registered and from which the entries are fired; both have
// to agree.
constexpr long kView = 1005020;

// One record of what the control saw: a notification arriving at the shell, one handled by the edit
// model, or the end of an event's handling; with the thread it happened on.
struct Seen {
    enum Kind { Arrived, Handled, EventStarted, EventEnded } kind;
    long code;
    std::wstring text;
    std::thread::id thread;
};

// The shell control, recording each notification as the DTM delivers it.
class RecordingControl : public shelltest::ShellTestControl {
public:
    std::vector<Seen>* seen = nullptr;
    // Runs on the thread that delivers the notification. It records before passing the call on, so
    // an Arrived entry stands before the Handled entry that results from it.
    HRESULT UpdateUI(LONG code, VARIANT data) override
    {
        if (seen) {
            _variant_t text;
            VariantChangeType(&text, &data, 0, VT_BSTR);
            seen->push_back({Seen::Arrived, code, W(text.bstrVal), std::this_thread::get_id()});
        }
        return ShellTestControl::UpdateUI(code, data);
    }
};

// The edit model, recording each notification it handles and where each event begins and ends.
class RecordingEditModel : public TestEditModel {
public:
    using TestEditModel::TestEditModel;
    std::vector<Seen>* seen = nullptr;
    RecordingControl* control = nullptr;

    void UpdateUI(long code, const _bstr_t& text) override
    {
        // Written before the base class handles the notification, so an entry shows that handling
        // began and not that it succeeded.
        if (seen)
            seen->push_back({Seen::Handled, code, text.wstr(), std::this_thread::get_id()});
        TestEditModel::UpdateUI(code, text);
    }
    bool HandleEvent(CUIEventBase* event) override
    {
        // The start and end entries enclose the handling, so anything recorded between them on the
        // same thread happened while the event was still in progress.
        if (seen)
            seen->push_back({Seen::EventStarted, 0, L"", std::this_thread::get_id()});
        const bool handled = TestEditModel::HandleEvent(event);
        if (seen)
            seen->push_back({Seen::EventEnded, 0, L"", std::this_thread::get_id()});
        return handled;
    }
};

// Builds the whole chain from the shell control to the simulated device for each test. The
// control, the edit model, the view and both logs are worked on through the frame's thread, while
// the test's own thread waits and compares.
class EditModelOverFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The image goes onto the device before the DTM exists, so the first communication already
        // finds its values.
        m_image.InstallOn(m_frame.Device());
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) {
            m_edit = std::make_unique<RecordingEditModel>(kOnlineFeatures);
            m_control = new RecordingControl;
            // This reference is the fixture's own; TearDown gives it back after the window is
            // gone.
            m_control->AddRef();
            m_control->SetProgId(kProgId);
            m_control->EnableDeferredUpdates(true);
            m_control->SetEditModel(m_edit.get());
            m_control->CreateAndInitialise(800, 600);
            // Recording starts after the window is created and before Init, so notifications
            // caused by Init are kept and those of the creation are not.
            m_control->seen = &m_seen;
            m_edit->seen = &m_seen;
            m_edit->control = m_control;
            VARIANT_BOOL initialised = VARIANT_FALSE;
            const HRESULT hr = m_control->Init(_bstr_t(L"invoke-over-frame").GetBSTR(),
                                               _bstr_t(kFunctionCall).GetBSTR(), dtm, &initialised);
            // Init can succeed and still report that it did not initialise, so both are folded
            // into one result for the assertion.
            return SUCCEEDED(hr) && initialised == VARIANT_TRUE ? S_OK : E_FAIL;
        }),
                  S_OK);
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_TRUE(WaitFor(142, L"success"));
        // As the frame does before it opens the online control: the upload leaves the online data
        // set with an edit buffer beside its values.
        ASSERT_EQ(m_frame.CallDtm<IDtmOnlineParameter>([&](IDtmOnlineParameter* dtm) {
            return dtm->UploadRequest(_bstr_t(L"upload-1"), _bstr_t(L""), &result);
        }),
                  S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // UploadRequest just starts the upload, so SetUp waits here up to 60 seconds for its end.
        ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000));
        m_frame.Thread().Run([this] {
            HWND window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 100, 100,
                                          m_control->Controller().GetMainWindow(), nullptr, nullptr, nullptr);
            m_view = new TestView(m_viewLog, L"View", window);
            m_control->Controller().RegisterView(kView, m_view);
            // The list names 511 alone. Parameter 536 is therefore not shown in the view, and the
            // test that enters it checks the device and not the view.
            m_view->controlList = L"<ListOfControls><Control tag='511' showInstanceDatasetIcon='0'/></ListOfControls>";
            m_control->Controller().ActivateView(kView);
            return S_OK;
        });
    }
    void TearDown() override
    {
        m_frame.Thread().Run([this] {
            // When an assertion in SetUp fails, TearDown still runs, and the control may not exist
            // yet.
            if (m_control) {
                VARIANT_BOOL released = VARIANT_FALSE;
                m_control->PrepareToRelease(&released);
                if (m_control->IsWindow())
                    m_control->DestroyWindow();
                // Messages still queued are handled while the control is alive; after the release
                // they would find it gone.
                Pump();
                m_control->Release();
                m_control = nullptr;
            }
            // Last, because the control was given a plain pointer to the edit model and may use it
            // until it is released.
            m_edit.reset();
            return S_OK;
        });
    }
    // Waits until the edit model handled the notification (an empty text matches any).
    bool WaitFor(long code, const std::wstring& text, unsigned timeoutMs = 15000)
    {
        // Looks through all records from the start each time, so a notification handled before the
        // call counts too, and a second wait for the same code and text returns at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            bool found = false;
            m_frame.Thread().Run([&] {
                // Notifications may wait as messages for the frame's thread, so each round pumps
                // there before looking.
                Pump();
                for (const Seen& s : m_seen)
                    found = found || (s.kind == Seen::Handled && s.code == code && (text.empty() || s.text == text));
                return S_OK;
            });
            if (found)
                return true;
            // Checked after the search, so even a timeout of zero looks once.
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Fires a text entry for the parameter on the frame's thread, as the text control does.
    std::pair<bool, std::wstring> Enter(const wchar_t* tag, const wchar_t* value)
    {
        // Holds whether the event was handled and the error text, which is empty for an accepted
        // value. Both are read straight after FireEvent returns, on the same thread.
        std::pair<bool, std::wstring> answer;
        m_frame.Thread().Run([&] {
            CTextDataSetEventImpl event(kView, 20001, tag, value, true, false);
            answer.first = m_control->Controller().FireEvent(&event);
            answer.second = event.GetErrorText().wstr();
            return S_OK;
        });
        return answer;
    }
    // Waits until the device's field no longer holds what it held before.
    bool FieldChanges(const std::string& field, const std::vector<BYTE>& before)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The caller has to read the old bytes before it enters the value. Entering what the field
        // already holds changes nothing and runs into the ten second limit.
        while (m_image.Field(field) == before) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Asks the DTM itself and not the view, so it shows what the data set holds. A failed call
    // leaves the text null, which gives an empty string.
    std::wstring Value(LONG id)
    {
        std::wstring data;
        m_frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
            LONG kind = 0;
            BSTR text = nullptr;
            const HRESULT hr = access->GetParameterDescription(CEditModel::kUIKind, 0, id, &kind, &text);
            data = W(text);
            SysFreeString(text);
            return hr;
        });
        return data;
    }

    // Declared before the frame and so destroyed after it, because the frame's device works with
    // this image.
    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    std::vector<Seen> m_seen;
    Calls m_viewLog;
    std::unique_ptr<RecordingEditModel> m_edit;
    RecordingControl* m_control = nullptr;
    TestView* m_view = nullptr;
};

} // namespace

TEST_F(EditModelOverFrameTest, AnEnteredValueReachesTheDataSetAndTheDevice)
{
    const std::vector<BYTE> before = m_image.Field("descriptor");
    const auto [handled, error] = Enter(L"511", L"TANK 9");
    EXPECT_TRUE(handled);
    EXPECT_EQ(error, L"");
    // Checked without waiting: the DTM's data set already holds the text when the entry returns,
    // while the device follows later.
    EXPECT_NE(Value(511).find(L"value=\"TANK 9\""), std::wstring::npos) << _bstr_t(Value(511).c_str()).utf8();
    ASSERT_TRUE(WaitFor(100, L"511"));
    EXPECT_TRUE(FieldChanges("descriptor", before));
    EXPECT_EQ(simhart::UnpackAscii(m_image.Field("descriptor")), L"TANK 9") << "the device got the entered text";
    // The view shows what the DTM holds now.
    bool updated = false;
    // The view writes its log on the frame's thread, so it is read there as well.
    m_frame.Thread().Run([&] {
        for (const std::wstring& entry : m_viewLog)
            updated = updated || entry.find(L"TANK 9") != std::wstring::npos;
        return S_OK;
    });
    EXPECT_TRUE(updated);
}

TEST_F(EditModelOverFrameTest, AnEnteredNumberReachesTheDevice)
{
    const std::vector<BYTE> before = m_image.Field("urv");
    const auto [handled, error] = Enter(L"536", L"7.5");
    EXPECT_TRUE(handled);
    EXPECT_EQ(error, L"");
    EXPECT_TRUE(FieldChanges("urv", before));
    // 7.5 is 1.875 times 4, so as a 32-bit float it has the exponent 129 and the fraction 0.875,
    // which gives the bytes 40 F0 00 00 with the highest first.
    EXPECT_EQ(m_image.Field("urv"), simhart::FromHex(L"40F00000")) << "the device got 7.5 as its upper range value";
}

TEST_F(EditModelOverFrameTest, ARefusedValueComesBackWithTheDtmsText)
{
    // Packed ASCII has neither lower-case letters nor the tilde, so the DTM refuses the text. The
    // event still counts as handled; the refusal shows in the error text alone.
    const auto [handled, error] = Enter(L"511", L"tank~9");
    EXPECT_TRUE(handled);
    EXPECT_EQ(error, L"The text holds characters that packed ASCII cannot represent. Use upper-case letters, digits, "
                     L"blanks and punctuation.");
}
