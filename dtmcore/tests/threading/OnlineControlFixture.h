// The core with the device model of the simulated transmitter, the test frame's thread and the
// online control registered as a fake control whose page script answers the pages of a method run
// by the core's worker, as a control does from its own thread.
#pragma once

#include "DeviceModel/methods/HARTMethodBase.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"
#include "tools/testframe/FakeControl.h"
#include "tools/testframe/FrameThread.h"
#include "tools/testframe/MethodPageScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace core_test {

constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr const wchar_t* kInvokeId = L"online-1";

// A method whose body the test writes, made with the device model's method environment.
class FrameMethod : public CHARTMethodBase {
public:
    using Body = std::function<void(FrameMethod&)>;
    FrameMethod(CMethodEnvironment* environment, LONG id, const wchar_t* name, const wchar_t* label, Body body)
        : CHARTMethodBase(environment, id, _bstr_t(name), _bstr_t(label), _bstr_t(L""), false), m_body(std::move(body))
    {
        SetShowStartScreen(false);
    }
    _bstr_t DoExecute(const _bstr_t&, IMethod*) override
    {
        m_body(*this);
        return _bstr_t(L"");
    }

private:
    Body m_body;
};

// The control's answers go straight to the method layer.
class LayerAnswering : public testframe::IMethodAnswering {
public:
    explicit LayerAnswering(IOperations& operations) : m_operations(operations) {}
    void SetMethodResponse(const std::wstring& answer) override { m_operations.Response(_bstr_t(answer.c_str())); }
    void AbortMethod() override
    {
        m_operations.Cancel();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_aborted) {
            m_aborted = true;
            m_abort.set_value();
        }
    }
    // Waits in real time until the control has cancelled.
    bool WaitForAbort() { return m_abortFuture.wait_for(std::chrono::seconds(20)) == std::future_status::ready; }

private:
    IOperations& m_operations;
    std::mutex m_mutex;
    bool m_aborted = false;
    std::promise<void> m_abort;
    std::shared_future<void> m_abortFuture = m_abort.get_future().share();
};

// The control answers through the DTM's method interaction.
class CoreAnswering : public testframe::IMethodAnswering {
public:
    explicit CoreAnswering(CDTMCoreImpl& core) : m_core(core) {}
    void SetMethodResponse(const std::wstring& answer) override
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(m_core.SetMethodResponse(_bstr_t(answer.c_str()), &accepted), S_OK);
        EXPECT_EQ(accepted, VARIANT_TRUE);
    }
    void AbortMethod() override
    {
        VARIANT_BOOL aborted = VARIANT_FALSE;
        EXPECT_EQ(m_core.AbortMethod(0, &aborted), S_OK);
        EXPECT_EQ(aborted, VARIANT_TRUE);
    }

private:
    CDTMCoreImpl& m_core;
};

// Answering is LayerAnswering or CoreAnswering. The language text is set first; prepare gets the
// core once its device model stands, before the control is registered and the worker starts.
template <class Answering> class OnlineControlFixture : public ::testing::Test {
protected:
    explicit OnlineControlFixture(const std::wstring& language, const std::function<void(TestCore&)>& prepare = nullptr)
    {
        AddCoreTexts();
        GetLanguageSupport().SetLanguageFromString(_bstr_t(language.c_str()), _bstr_t(L"1033"), true);
        m_image.InstallOn(m_device);
        m_ui.Initialize(nullptr, nullptr, nullptr);
        m_core.SetUpDeviceModel(m_ui, m_persistence, m_channels);
        if (prepare)
            prepare(m_core);
        m_operations = dynamic_cast<COperations*>(m_core.Model().GetOperations());
        if constexpr (std::is_constructible_v<Answering, IOperations&>)
            m_answering = std::make_unique<Answering>(*m_operations);
        else
            m_answering = std::make_unique<Answering>(m_core);
        m_script = std::make_unique<testframe::CMethodPageScript>(*m_answering);
        m_control = new testframe::CFakeControl(kOnlineControl, m_recorder);
        m_control->SetPageScript(m_script.get(), [this](std::function<void()> work) { m_frame.Post(std::move(work)); });
        EXPECT_EQ(m_frame.Run([this] {
            m_ui.RegisterControl(_bstr_t(kOnlineControl), _bstr_t(kInvokeId),
                                 static_cast<IDtmActiveXControl*>(m_control.p));
            return S_OK;
        }),
                  S_OK);
        EXPECT_TRUE(m_core.StartWorker());
    }
    ~OnlineControlFixture() override
    {
        m_core.EndMethodWaits();
        m_core.StopWorker();
        m_frame.Run([this] {
            m_ui.Terminate();
            return S_OK;
        });
        m_frame.Drain();
        m_control->SetPageScript(nullptr);
    }

    // Adds a method whose body the test writes to the device model's methods.
    FrameMethod* Add(LONG id, const wchar_t* name, FrameMethod::Body body, const wchar_t* label = L"TEST_METHOD")
    {
        auto* method = new FrameMethod(m_operations->GetEnvironment(), id, name, label, std::move(body));
        m_operations->GetMethodStore()->AddMethod(id, method);
        return method;
    }
    // Waits in real time, up to tries times 10 ms, until the worker has nothing to do and no method runs.
    bool WorkerIdle(int tries = 2000)
    {
        for (int i = 0; i < tries; ++i) {
            if (!m_operations->IsMethodRunning() && m_core.QueuedCount() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    IVirtualMemory* DeviceDataSet() { return m_core.Model().GetParameters()->GetDataSet(2); }
    CPrimitiveParameter* Parameter(LONG id) { return DeviceDataSet()->GetPrimitiveParameter(id); }
    std::wstring Value(LONG id) { return Parameter(id)->GetEngineeringValue().wstr(); }

    Testing::ScopedCapturingLogger m_logger;
    EventLog m_log;
    CUIManager m_ui;
    LoggingPersistenceManager m_persistence{m_log};
    services_test::RecordingChannels m_channels;
    simhart::CSimulatedHartDevice m_device;
    simhart::CPeltoDeviceImage m_image;
    TestCore m_core{m_log, m_device};
    testframe::CFrameThread m_frame;
    std::shared_ptr<testframe::CCallRecorder> m_recorder = std::make_shared<testframe::CCallRecorder>();
    COperations* m_operations = nullptr;
    std::unique_ptr<Answering> m_answering;
    std::unique_ptr<testframe::CMethodPageScript> m_script;
    CComPtr<testframe::CFakeControl> m_control;
};

} // namespace core_test
