// A frame that calls the DTM from a thread of its own, as frames do, takes the DTM from the global
// interface table: every interface of the DTM then reaches it through a proxy that runs the call on
// the frame's thread, where the DTM lives, also while the frame's thread calls the DTM itself.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Stream.h"
#include "platform/win32/FilePaths.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/FunctionDocuments.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

// One row of the interface map: the name is the key into m_own and the label in failure messages,
// the IID is what both apartments query for.
struct Interface {
    const char* name;
    IID iid;
};

// The interface map of the DTM's class.
const Interface kInterfaces[] = {
    {"IDTMCore", IID_IDTMCore},
    {"IDtm", IID_IDtm},
    {"IDtmActiveXInformation", IID_IDtmActiveXInformation},
    {"IDTMBaseServices", IID_IDTMBaseServices},
    {"IDtmInformation", IID_IDtmInformation},
    {"IDtmParameter", IID_IDtmParameter},
    {"IFdtEvents", IID_IFdtEvents},
    {"IPersistStreamInit", IID_IPersistStreamInit},
    {"IDtmChannel", IID_IDtmChannel},
    {"IDtmOnlineParameter", IID_IDtmOnlineParameter},
    {"IDtmDocumentation", IID_IDtmDocumentation},
    {"IFdtCommunicationEvents", IID_IFdtCommunicationEvents},
    {"IZelkParameterAccess", IID_IZelkParameterAccess},
    {"IZelkUserInteraction", IID_IZelkUserInteraction},
    {"IZelkMethodInteraction", IID_IZelkMethodInteraction},
    {"IDtmInformation2", IID_IDtmInformation2},
    {"IObserveUIAccess", IID_IObserveUIAccess},
};

// The parameter is the COINIT flag of the second thread's apartment. SetUp brings the DTM to a
// connected state with an uploaded data set and puts it in the global interface table;
// OnAnotherThread fetches it from there, and TearDown takes it out again.
class CallsFromAnotherThreadTest : public ::testing::TestWithParam<DWORD> {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        for (const RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // UploadRequest only starts the upload, so the wait for OnUploadFinished below is needed:
        // the tests compare parameter documents with each other, and an upload still running could
        // change them in between.
        ASSERT_EQ(m_frame.CallDtm<IDtmOnlineParameter>(
                      [&](IDtmOnlineParameter* dtm) { return dtm->UploadRequest(_bstr_t(L"up-1"), nullptr, &result); }),
                  S_OK);
        ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000));
        // The frame's own pointers of the DTM, and the DTM in the global interface table.
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) {
            // Runs on the frame's thread, where a query gives the DTM's own pointers and not
            // proxies. Only the address is kept; the reference goes at the end of each pass, so
            // m_own entries may be compared but never dereferenced.
            for (const Interface& entry : kInterfaces) {
                CComPtr<IUnknown> own;
                dtm->QueryInterface(entry.iid, reinterpret_cast<void**>(&own));
                m_own[entry.name] = own.p;
            }
            // Registered from the DTM's own apartment, so that other apartments get a proxy
            // leading back to it. The table holds a reference to the DTM until the cookie is
            // revoked.
            return GlobalTable()->RegisterInterfaceInGlobal(dtm, IID_IDtm, &m_cookie);
        }),
                  S_OK);
    }
    void TearDown() override
    {
        // Gives up the table's reference on the frame's thread while m_frame still exists, since
        // members are destroyed only after TearDown.
        m_frame.Thread().Run([&] { return GlobalTable()->RevokeInterfaceFromGlobal(m_cookie); });
    }

    // Runs work on a thread in an apartment of the test's kind with the DTM from the table.
    void OnAnotherThread(const std::function<void(IDtm*)>& work)
    {
        // The thread is joined at once, so the caller blocks until work is done and may safely
        // pass lambdas that capture its locals by reference.
        std::thread([&] {
            // A thread must enter an apartment before it uses COM; the test parameter decides
            // which kind.
            CoInitializeEx(nullptr, GetParam());
            {
                // The inner block releases the proxy before CoUninitialize, as a proxy must not
                // outlive the apartment it was unmarshalled in.
                CComPtr<IDtm> dtm;
                EXPECT_EQ(GlobalTable()->GetInterfaceFromGlobal(m_cookie, IID_IDtm, reinterpret_cast<void**>(&dtm)),
                          S_OK);
                if (dtm)
                    work(dtm);
            }
            CoUninitialize();
        }).join();
    }

    // Called with the DTM's own pointer on the frame's thread and with a proxy on the other one. A
    // missing document comes back as an empty string.
    std::wstring Parameters(IDtmParameter* parameters)
    {
        _bstr_t document;
        EXPECT_EQ(parameters->GetParameters(nullptr, document.GetAddress()), S_OK);
        return document.length() ? document.wstr() : std::wstring();
    }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    std::map<std::string, const void*> m_own;
    DWORD m_cookie = 0;
};

TEST_P(CallsFromAnotherThreadTest, EveryInterfaceOfTheDtmIsAProxyOfTheFramesThread)
{
    OnAnotherThread([&](IDtm* dtm) {
        for (const Interface& entry : kInterfaces) {
            CComPtr<IUnknown> through;
            EXPECT_EQ(dtm->QueryInterface(entry.iid, reinterpret_cast<void**>(&through)), S_OK) << entry.name;
            EXPECT_TRUE(through) << entry.name;
            // An address equal to the one noted in SetUp would mean that calls run directly on
            // this thread instead of going to the frame's.
            EXPECT_NE(static_cast<const void*>(through.p), m_own[entry.name])
                << entry.name << ": the DTM itself was handed to another thread";
        }
    });
}

TEST_P(CallsFromAnotherThreadTest, TheDtmAnswersOnBothThreadsAtOnce)
{
    // Atomic because the test's thread sets it while the helper thread polls it.
    std::atomic<bool> done{false};
    std::vector<std::wstring> frameDocuments;
    // This helper thread only issues the calls; CallDtm runs the lambda on the frame's thread.
    // frameDocuments is read only after the join below.
    std::thread frame([&] {
        // The frame's thread reads the document meanwhile.
        while (!done.load()) {
            m_frame.CallDtm<IDtmParameter>([&](IDtmParameter* dtm) {
                frameDocuments.push_back(Parameters(dtm));
                return S_OK;
            });
        }
    });
    std::vector<std::wstring> documents;
    OnAnotherThread([&](IDtm* dtm) {
        CComQIPtr<IDtmParameter> parameters(dtm);
        CComQIPtr<IPersistStreamInit> persist(dtm);
        CComQIPtr<IZelkParameterAccess> access(dtm);
        CComQIPtr<IDTMBaseServices> services(dtm);
        // A failed ASSERT leaves only this lambda, so the test still sets done and joins the
        // helper thread. The count of five documents checked at the end then shows that rounds are
        // missing.
        ASSERT_TRUE(parameters && persist && access && services);
        for (int i = 0; i < 5; ++i) {
            documents.push_back(Parameters(parameters));
            CComPtr<IStream> stream;
            ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
            // FALSE asks the DTM to keep its dirty flag, so saving in a loop does not mark the
            // data as saved.
            EXPECT_EQ(persist->Save(stream, FALSE), S_OK);
            EXPECT_FALSE(platform::GetMemoryStreamBytes(stream).empty());
            _bstr_t layout;
            EXPECT_EQ(access->GetLayoutDescription(_bstr_t(L"ZELK_HART_PELTO_Online.UICtrl"), 0, layout.GetAddress()),
                      S_OK);
            EXPECT_GT(layout.length(), 0u);
            // The edits of the online control are reverted, as a control that closes does.
            VARIANT_BOOL reverted = VARIANT_FALSE;
            EXPECT_EQ(access->ManageEditSession(0, 3, _bstr_t(L""), &reverted), S_OK);
            _bstr_t info;
            EXPECT_EQ(services->GetDTMInfo(info.GetAddress()), S_OK);
        }
    });
    // Has to come before the join, or the helper thread would loop forever.
    done = true;
    frame.join();
    // Five rounds give five documents; the check also guards the calls to front() below.
    ASSERT_EQ(documents.size(), 5u);
    EXPECT_FALSE(documents.front().empty());
    for (const std::wstring& document : documents)
        EXPECT_EQ(document, documents.front());
    // How many documents the frame's thread read depends on timing, so only their content is
    // compared.
    for (const std::wstring& document : frameDocuments)
        EXPECT_EQ(document, documents.front());
}

// Runs each test twice, once per apartment kind. The lambda turns the flag into a readable suffix,
// so a name ends in /MultiThreaded or /SingleThreaded instead of an index.
INSTANTIATE_TEST_SUITE_P(FromBothKindsOfApartment, CallsFromAnotherThreadTest,
                         ::testing::Values(static_cast<DWORD>(COINIT_APARTMENTTHREADED),
                                           static_cast<DWORD>(COINIT_MULTITHREADED)),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return info.param == COINIT_MULTITHREADED ? std::string("MultiThreaded")
                                                                       : std::string("SingleThreaded");
                         });

} // namespace
