// A control of the tests over the shell with the edit model of one control variant, started on the
// fake DTM: the status and navigation areas are fakes, the built-in objects stand-ins, and time runs
// on a manual clock.
#pragma once

#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/ui/Painting.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Messages.h"
#include "uiframework/editmodel/EditModel.h"
#include "uiframework/editmodel/tests/EditModelFakes.h"
#include "uiframework/shell/tests/ShellTestControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace edittest {

constexpr wchar_t kProgId[] = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr wchar_t kInvokeId[] = L"invoke-7";
constexpr wchar_t kFunctionCall[] =
    L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";

// Runs the thread's queue until it is empty.
int Pump();

// The edit model with its resource guard under the test's control.
class TestEditModel : public CEditModel {
public:
    using CEditModel::CEditModel;
    using CEditModel::ReadRefreshList;
    using CEditModel::ReloadCurrentViewLayout;
    using CEditModel::RequestReadOfViewControls;
    // The edit model's own rule of the resource guard, whatever guard says.
    bool OwnGuard() { return CEditModel::IsGuiResourceLimitReached(); }
    // Identification updates go to the edit model too (else they are only recorded).
    bool passIdentificationUpdates = false;
    // -1: the edit model's own rule; 0 or 1: the guard's answer.
    int guard = -1;
    std::vector<ULONG> identificationUpdates;
    // Where the ticks are recorded (outlives the edit model).
    std::vector<UINT_PTR>* ticks = nullptr;
    void OnTimer(UINT_PTR id) override
    {
        if (ticks)
            ticks->push_back(id);
        CEditModel::OnTimer(id);
    }

protected:
    bool IsGuiResourceLimitReached() override
    {
        return guard < 0 ? CEditModel::IsGuiResourceLimitReached() : guard != 0;
    }
    void OnIdentificationParameterChanged(ULONG id) override
    {
        identificationUpdates.push_back(id);
        if (passIdentificationUpdates)
            CEditModel::OnIdentificationParameterChanged(id);
    }
};

class EditModelFixture : public testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_shared<platform::ManualClock>();
        useClock = std::make_unique<platform::ScopedClockForTesting>(clock);
        Testing::SetLoggerForTesting(&logger);
        dtm = new FakeEditDtm;
        dtm->AddRef();
    }
    void TearDown() override
    {
        if (control) {
            if (control->IsWindow())
                control->DestroyWindow();
            Pump();
            control->Release();
            control = nullptr;
        }
        edit.reset();
        Pump();
        dtm->Release();
        Testing::SetLoggerForTesting(nullptr);
        useClock.reset();
    }

    // The control with the variant's edit model, its window made, not yet initialised.
    void Build(const EditModelFeatures& features = kOnlineFeatures, bool withFactory = true)
    {
        edit = std::make_unique<TestEditModel>(features, withFactory ? &factory : nullptr);
        control = new shelltest::ShellTestControl;
        control->AddRef();
        control->SetProgId(kProgId);
        control->EnableDeferredUpdates(true);
        control->SetEditModel(edit.get());
        control->CreateAndInitialise(800, 600);
        controller().SetStatusArea(&status);
        controller().SetNavigationArea(&navigation);
    }
    // Init as the frame calls it; the edit model starts.
    HRESULT Init()
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        return control->Init(_bstr_t(kInvokeId).GetBSTR(), _bstr_t(kFunctionCall).GetBSTR(), dtm, &result);
    }
    void Start(const EditModelFeatures& features = kOnlineFeatures)
    {
        Build(features);
        ASSERT_EQ(Init(), S_OK);
        Pump();
        dtm->calls.clear();
    }
    CUIController& controller() { return control->Controller(); }
    // Moves the clock and runs what came due.
    void Advance(std::uint64_t milliseconds)
    {
        clock->Advance(milliseconds);
        Pump();
    }
    HWND ControlWindow() { return control->m_hWnd; }

    // A view of the test registered under the id, with a window in the view pane.
    TestView* AddView(long viewId, const std::wstring& name, bool layoutView = true)
    {
        HWND window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 100, 100, controller().GetMainWindow(),
                                      nullptr, nullptr, nullptr);
        auto* view = new TestView(viewLog, name, window, layoutView);
        if (!controller().RegisterView(viewId, view)) {
            delete view;
            return nullptr;
        }
        return view;
    }
    bool Logged(const std::wstring& part) const
    {
        for (const Testing::LogRecord& r : logger.Records())
            if (r.source.find(part) != std::wstring::npos || r.message.find(part) != std::wstring::npos ||
                r.details.find(part) != std::wstring::npos || r.location.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    bool LoggedAnywhere(const std::wstring& text) const { return Logged(text); }

    std::shared_ptr<platform::ManualClock> clock;
    std::unique_ptr<platform::ScopedClockForTesting> useClock;
    Testing::CCapturingLogger logger;
    FakeEditDtm* dtm = nullptr;
    StandInFactory factory;
    FakeStatusArea status;
    FakeNavigationArea navigation;
    Calls viewLog;
    std::unique_ptr<TestEditModel> edit;
    shelltest::ShellTestControl* control = nullptr;
};

} // namespace edittest
