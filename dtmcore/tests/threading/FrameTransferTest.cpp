// The DTM library installed and driven by the test frame against the simulated transmitter: upload
// and download orders, their failures, the shut-down of the communication and the functions offered.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/win32/FilePaths.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

constexpr const wchar_t* kSerial = L"PT001234567";

bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text);
}

// Leaves the DTM configured, with the communication set and an emptied recorder. A typical test
// places an order, waits for its finished event, drains the frame's thread and reads what the
// recorder holds. Order, Cancel and Call check that the COM call itself succeeded and return the
// DTM's own yes or no. They use EXPECT because GoogleTest's ASSERT macros need a function
// returning void.
class FrameTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        // Answers given inside the request call unless a test asks for answers from another thread.
        m_frame.Communication().SetAnswerMode(RequestKind::Connect, AnswerMode::Inline);
        m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::Inline);
        m_frame.Communication().SetAnswerMode(RequestKind::Disconnect, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        if (m_openOnlineControl) {
            // With the online control open, setting the communication queues the online preparation.
            CComPtr<CFakeControl> control;
            VARIANT_BOOL registered = VARIANT_FALSE;
            ASSERT_EQ(m_frame.OpenControl(L"ZELK_HART_PELTO_Online.UICtrl", L"<call/>", &control.p, &registered), S_OK);
            ASSERT_EQ(registered, VARIANT_TRUE);
        }
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // The order matters: Drain lets calls still queued on the frame's thread arrive, and Clear
        // then drops what the set-up has recorded, so that a test's counts begin at zero.
        m_frame.Thread().Drain();
        m_frame.Recorder().Clear();
    }

    // The frame's parameter document of the DTM.
    std::wstring Parameters()
    {
        std::wstring text;
        EXPECT_EQ(m_frame.CallDtm<IDtmParameter>([&](IDtmParameter* dtm) {
            BSTR answer = nullptr;
            const HRESULT hr = dtm->GetParameters(nullptr, &answer);
            // A null answer becomes an empty text, since a std::wstring must not be assigned from
            // a null pointer. The returned string belongs to the caller and is freed after the
            // copy.
            text = answer ? answer : L"";
            SysFreeString(answer);
            return hr;
        }),
                  S_OK);
        return text;
    }

    std::wstring Functions()
    {
        std::wstring text;
        EXPECT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) {
            BSTR answer = nullptr;
            const HRESULT hr = dtm->GetFunctions(
                _bstr_t(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='engineering'/>"), &answer);
            text = answer ? answer : L"";
            SysFreeString(answer);
            return hr;
        }),
                  S_OK);
        return text;
    }

    // Places an upload or a download and returns whether the DTM took the order, not how it ends.
    // The end comes later as OnUploadFinished or OnDownloadFinished with the same invoke id: a
    // download is accepted here with true and still finishes with false.
    bool Order(bool upload, const std::wstring& invokeId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDtmOnlineParameter>([&](IDtmOnlineParameter* dtm) {
            return upload ? dtm->UploadRequest(_bstr_t(invokeId.c_str()), nullptr, &result)
                          : dtm->DownloadRequest(_bstr_t(invokeId.c_str()), nullptr, &result);
        }),
                  S_OK);
        return result == VARIANT_TRUE;
    }

    bool Cancel(const std::wstring& invokeId)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDtmOnlineParameter>(
                      [&](IDtmOnlineParameter* dtm) { return dtm->CancelAction(_bstr_t(invokeId.c_str()), &result); }),
                  S_OK);
        return result == VARIANT_TRUE;
    }

    // The (invoke id, success) arguments of every finished event of the name.
    std::vector<std::vector<std::wstring>> Finished(const std::wstring& name)
    {
        std::vector<std::vector<std::wstring>> finished;
        // One inner vector for each recorded call. Comparing the result with a list of one entry,
        // up-1 and true, thus checks three things at once: a single event, the right invoke id and
        // its success.
        for (const FrameCall& call : m_frame.Recorder().CallsOf(name))
            finished.push_back(call.arguments);
        return finished;
    }

    std::vector<std::wstring> Messages()
    {
        std::vector<std::wstring> messages;
        // The message text is the second argument; at() throws when a call has fewer, where an
        // index would read past the end.
        for (const FrameCall& call : m_frame.Recorder().CallsOf(L"IDtmEvents::OnErrorMessage"))
            messages.push_back(call.arguments.at(1));
        return messages;
    }

    std::string Log() { return Narrow(m_frame.Recorder().Format()); }

    bool Call(const std::function<HRESULT(IDtm*, VARIANT_BOOL*)>& call)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return call(dtm, &result); }), S_OK);
        return result == VARIANT_TRUE;
    }

    // Ends the communication and releases the DTM, as a frame closes a project.
    void ReleaseOnlineDtm()
    {
        // The communication has to end before the DTM is released. A failing ASSERT inside a
        // helper leaves that helper only, so the caller goes on with its next statement.
        EndCommunication();
        ReleaseDtm();
    }

    // The DTM's work has ended (the worker has stopped) and the communication is released.
    void EndCommunication()
    {
        // PrepareToReleaseCommunication only starts the shut-down, as a command may still be in
        // flight; ReleaseCommunication has to wait for the event. The 1 counts from the last
        // Clear, so an earlier shut-down still on record would end the wait at once.
        ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToReleaseCommunication(result); }));
        ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToReleaseCommunication", 1, 60000)) << Log();
        ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* result) { return dtm->ReleaseCommunication(result); }));
    }

    void ReleaseDtm()
    {
        // Counts the events already recorded and waits for one more, so that an earlier release in
        // the same test is not taken for this one: with 1 on record it waits for 2.
        const std::size_t released = m_frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease").size();
        ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToRelease(result); }));
        ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", released + 1, 30000)) << Log();
        m_frame.Thread().Drain();
        m_frame.ReleaseDtm();
    }

    // A second DTM loaded from what the frame saved, configured as the first.
    void LoadSecondDtm()
    {
        // Load takes the place of InitNewPersistence and InitNew, so the data come from what the
        // frame saved and not from a fresh data set. The callers have released the first DTM by
        // then.
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.Load(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->Config(_bstr_t(kMaintenance), done); }));
    }

    // The value of an attribute of the parameter document's root; empty when it has none.
    static std::wstring RootAttribute(const std::wstring& document, const std::wstring& name)
    {
        std::wsmatch found;
        // The part [^>]* keeps the search inside the opening FDT tag, and the white space before
        // the name prevents a match in the tail of a longer name. For
        // fdt:dataSetState="allDataLoaded" the captured group is allDataLoaded. The name goes into
        // the pattern unescaped, so it must not hold characters that are special in a regular
        // expression.
        const std::wregex attribute(L"<FDT\\b[^>]*\\s" + name + L"=\"([^\"]*)\"");
        return std::regex_search(document, found, attribute) ? found[1].str() : std::wstring();
    }

    // The document without the attribute that tells whether its data were saved.
    static std::wstring WithoutStorageState(const std::wstring& document)
    {
        // The blank before the attribute goes with it, so two documents compare equal even if only
        // one of them carries it. Comparisons across a save need this, because saving changes the
        // state but none of the values.
        return std::regex_replace(document, std::wregex(L" fdt:storageState=\"[^\"]*\""), L"");
    }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    // Read by SetUp, so a derived fixture has to set it before calling the base version; set
    // later, it would have no effect and the communication would start without the online control.
    bool m_openOnlineControl = false;
};

// The online control is open when the communication is set, so the DTM checks the device's identity.
class FrameIdentityTest : public FrameTransferTest {
protected:
    void SetUp() override
    {
        m_openOnlineControl = true;
        FrameTransferTest::SetUp();
    }
};

TEST_F(FrameTransferTest, AnUploadFromTheRightDeviceFinishesWithItsInvokeIdAndProgress)
{
    ASSERT_TRUE(Order(true, L"up-1"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
    // The finished event need not be the last call. Draining first lets a second event or a late
    // error message be recorded, which the checks below would then catch.
    m_frame.Thread().Drain();

    EXPECT_EQ(Finished(L"IDtmEvents::OnUploadFinished"), (std::vector<std::vector<std::wstring>>{{L"up-1", L"true"}}))
        << Log();
    const auto progress = m_frame.Recorder().CallsOf(L"IDtmEvents::OnProgress");
    EXPECT_GE(progress.size(), 2u) << Log();
    EXPECT_TRUE(Messages().empty()) << Log();
}

TEST_F(FrameTransferTest, AfterAnUploadTheParameterDocumentCarriesTheDevicesTag)
{
    const auto tagOf = [](const std::wstring& document) {
        std::wsmatch found;
        // A missing attribute gives (none), which differs from an attribute that is present but
        // empty.
        return std::regex_search(document, found, std::wregex(L"fdt:tag=\"([^\"]*)\"")) ? found[1].str()
                                                                                        : std::wstring(L"(none)");
    };
    ASSERT_EQ(tagOf(Parameters()), L"PELTO") << "the device type's name until the device brings its own";
    ASSERT_TRUE(Order(true, L"up-1"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
    m_frame.Thread().Drain();
    ASSERT_EQ(Finished(L"IDtmEvents::OnUploadFinished"), (std::vector<std::vector<std::wstring>>{{L"up-1", L"true"}}))
        << Log();
    EXPECT_EQ(tagOf(Parameters()), L"PT-4711") << Log();
    EXPECT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnParameterChanged", 1, 30000)) << "the frame learns of it\n"
                                                                                         << Log();
}

TEST_F(FrameTransferTest, FailedUploadsLeaveTheDataSetAsItWas)
{
    // Silent makes the device stop answering, Cancel withdraws the order by its invoke id, and
    // Abort cuts the connection. Abort comes last, so no later round starts with a connection that
    // was cut.
    enum class Fault { Silent, Cancel, Abort };
    for (const Fault fault : {Fault::Silent, Fault::Cancel, Fault::Abort}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const std::wstring before = Parameters();
        // Without this, the finished event of the round before would satisfy the wait at once, and
        // the list compared below would hold more than one entry.
        m_frame.Recorder().Clear();
        const std::wstring id = L"up-" + std::to_wstring(static_cast<int>(fault));
        if (fault == Fault::Silent) {
            m_frame.Device().SetExchangeTimeout(1);
            m_frame.Device().TimeOut(1000, 140);
        } else {
            // The device answers slowly so that the fault reaches the running upload.
            m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::OtherThread, 20);
        }
        ASSERT_TRUE(Order(true, id));
        if (fault != Fault::Silent) {
            // Three progress events show that the upload is running, so the cancel or the abort
            // cannot come before it has begun.
            ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnProgress", 3)) << Log();
            if (fault == Fault::Cancel)
                EXPECT_TRUE(Cancel(id));
            else
                m_frame.Thread().Run([&] {
                    m_frame.Communication().AbortConnection();
                    return S_OK;
                });
        }
        ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
        // Joining comes before Drain, because an answer still on its way could otherwise reach the
        // frame's thread after it was drained and be missing from the checks.
        m_frame.Communication().JoinAnswerThreads();
        m_frame.Thread().Drain();
        EXPECT_EQ(Finished(L"IDtmEvents::OnUploadFinished"), (std::vector<std::vector<std::wstring>>{{id, L"false"}}))
            << Log();
        // The frame may have saved the published data set meanwhile: only its storage state changes.
        EXPECT_EQ(WithoutStorageState(Parameters()), WithoutStorageState(before));
        // Takes the silence back for the next round; the rounds after it choose their own answer
        // mode before they place the order.
        m_frame.Device().TimeOut(0, 140);
        m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::Later);
    }
}

TEST_F(FrameTransferTest, ADownloadEndsNotSupportedWithNothingWritten)
{
    // Compared below as it stands, storage state included, since a refused download must leave
    // even that attribute alone.
    const std::wstring before = Parameters();
    // Forgets the requests of the set-up, so an empty list at the end means that the download sent
    // nothing.
    m_frame.Device().ClearRequests();
    ASSERT_TRUE(Order(false, L"down-1"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnDownloadFinished")) << Log();
    m_frame.Thread().Drain();
    EXPECT_EQ(Finished(L"IDtmEvents::OnDownloadFinished"),
              (std::vector<std::vector<std::wstring>>{{L"down-1", L"false"}}))
        << Log();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << Log();
    EXPECT_TRUE(Contains(messages[0], L"does not support a download")) << Log();
    EXPECT_TRUE(m_frame.Device().Requests().empty());
    EXPECT_TRUE(m_frame.Recorder().CallsOf(L"IDtmEvents::OnParameterChanged").empty()) << Log();
    EXPECT_EQ(Parameters(), before);
}

TEST_F(FrameTransferTest, PreparingTheReleaseOfTheCommunicationEndsQueuedWorkAndTheCommandInFlight)
{
    // Answers come from another thread and with a delay, so a transaction can still be open when
    // the shut-down is requested; with inline answers each one would be complete as soon as its
    // request call returned.
    m_frame.Communication().SetAnswerMode(RequestKind::Transaction, AnswerMode::OtherThread, 50);
    ASSERT_TRUE(Order(true, L"up-1"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IFdtCommunication::TransactionRequest")) << Log();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToReleaseCommunication(&result); }), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToReleaseCommunication", 1, 60000)) << Log();
    m_frame.Communication().JoinAnswerThreads();
    m_frame.Thread().Drain();
    EXPECT_EQ(m_frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToReleaseCommunication").size(), 1u);
    EXPECT_TRUE(m_frame.Communication().CommunicationReference().empty()) << "the connection is closed\n" << Log();
    // Whether the interrupted upload still reports its end is left open; reporting it twice is not
    // allowed.
    EXPECT_LE(Finished(L"IDtmEvents::OnUploadFinished").size(), 1u);
}

TEST_F(FrameTransferTest, WhatAnUploadReadIsSavedAndASecondDtmLoadsItWithItsDataSetState)
{
    ASSERT_TRUE(Order(true, L"up-1"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
    m_frame.Thread().Drain();
    const std::wstring uploaded = Parameters();
    ASSERT_EQ(RootAttribute(uploaded, L"fdt:dataSetState"), L"allDataLoaded") << Narrow(uploaded);
    // The upload asked the frame to save what it read.
    EXPECT_FALSE(m_frame.Recorder().CallsOf(L"IFdtContainer::SaveRequest").empty()) << Log();
    ASSERT_EQ(m_frame.Save(), S_OK);
    ReleaseOnlineDtm();

    LoadSecondDtm();
    const std::wstring loaded = Parameters();
    EXPECT_EQ(RootAttribute(loaded, L"fdt:dataSetState"), L"allDataLoaded") << Narrow(loaded);
    EXPECT_EQ(WithoutStorageState(loaded), WithoutStorageState(uploaded));
}

TEST_F(FrameTransferTest, ADataSetTheFrameHasNotSavedIsSavedOnceWhileTheDtmIsReleased)
{
    // The frame declines to save what the upload read, so the DTM holds unsaved data.
    m_frame.Container().SetSaveAnswer(SaveAnswer::Refuse);
    ASSERT_TRUE(Order(true, L"up-1"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
    m_frame.Thread().Drain();
    // Only the communication ends here. The DTM stays, so its unsaved state can still be read and
    // its release be observed separately.
    EndCommunication();
    const std::wstring uploaded = Parameters();
    // This and the next check fix the starting point: data marked transient and nothing saved yet.
    // Otherwise the single save at the end could not be credited to the release.
    ASSERT_EQ(RootAttribute(uploaded, L"fdt:storageState"), L"transient") << Narrow(uploaded);
    ASSERT_TRUE(m_frame.SavedBytes().empty());

    m_frame.Container().SetSaveAnswer(SaveAnswer::Accept);
    // Save requests refused so far stay on record, so the release is measured as a difference of
    // one. The actual saves are counted directly, because none took place before.
    const std::size_t requests = m_frame.Recorder().CallsOf(L"IFdtContainer::SaveRequest").size();
    ReleaseDtm();
    m_frame.Thread().Drain();
    EXPECT_EQ(m_frame.Recorder().CallsOf(L"IFdtContainer::SaveRequest").size(), requests + 1) << Log();
    const std::vector<FrameCall> saves = m_frame.Recorder().CallsOf(L"Frame::Save");
    ASSERT_EQ(saves.size(), 1u) << Log();
    EXPECT_EQ(saves[0].result, S_OK) << Log();
    // The frame's data-set lock is given back.
    EXPECT_EQ(m_frame.Recorder().CallsOf(L"IFdtContainer::UnlockDataSet").size(),
              m_frame.Recorder().CallsOf(L"IFdtContainer::LockDataSet").size())
        << Log();

    LoadSecondDtm();
    const std::wstring loaded = Parameters();
    EXPECT_EQ(RootAttribute(loaded, L"fdt:dataSetState"), L"allDataLoaded") << Narrow(loaded);
    EXPECT_EQ(WithoutStorageState(loaded), WithoutStorageState(uploaded));
}

TEST_F(FrameTransferTest, AnUploadOrderedAfterTheShutDownFailsOnceWithoutTouchingTheDevice)
{
    // ReleaseCommunication is held back until the late upload has failed, so the new order meets a
    // DTM that has ended its work but has not yet been told to let go of the communication.
    ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToReleaseCommunication(result); }));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToReleaseCommunication", 1, 60000)) << Log();
    m_frame.Thread().Drain();
    const std::wstring before = Parameters();
    // Both records are emptied after the shut-down, so a connect request or a device request found
    // at the end could only come from what follows, the late order above all.
    m_frame.Recorder().Clear();
    m_frame.Device().ClearRequests();

    // The order starts the worker again; the communication has ended, so the upload fails.
    ASSERT_TRUE(Order(true, L"up-2"));
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnUploadFinished", 1, 60000)) << Log();
    ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* result) { return dtm->ReleaseCommunication(result); }));
    EXPECT_EQ(WithoutStorageState(Parameters()), WithoutStorageState(before));
    // Releasing first and checking afterwards means that a second finished event sent during the
    // release would fail the test too.
    ReleaseDtm();

    EXPECT_EQ(Finished(L"IDtmEvents::OnUploadFinished"), (std::vector<std::vector<std::wstring>>{{L"up-2", L"false"}}))
        << Log();
    const std::vector<std::wstring> messages = Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::wstring& message) {
        return Contains(message, L"upload from the device failed");
    })) << Log();
    EXPECT_TRUE(m_frame.Recorder().CallsOf(L"IFdtCommunication::ConnectRequest").empty()) << Log();
    EXPECT_TRUE(m_frame.Device().Requests().empty());
}

TEST_F(FrameTransferTest, TheFunctionsDocumentOffersTheControlsTheAboutPageAndTheDocuments)
{
    const std::wstring functions = Functions();
    std::vector<std::wstring> ids;
    // Group 2 is the number; other attributes may stand before functionId, and both kinds of
    // quotes are accepted. The expression needs a name because std::wsregex_iterator keeps a
    // pointer to it, as it keeps iterators into the text, so both must outlive the loop.
    const std::wregex function(L"<(StandardFunction|Function)\\b[^>]*\\bfunctionId=[\"']([0-9]+)[\"']");
    for (auto it = std::wsregex_iterator(functions.begin(), functions.end(), function); it != std::wsregex_iterator();
         ++it)
        ids.push_back((*it)[2].str());
    // A count of exactly 1 is asked for, so a function offered twice fails just like a missing
    // one.
    for (const wchar_t* id : {L"3", L"11", L"12", L"13", L"10"})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), std::wstring(id)), 1) << Narrow(id) << "\n" << Narrow(functions);
    // The print layouts are printing functions, not offered to the user.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), std::wstring(L"14")), 0) << Narrow(functions);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), std::wstring(L"16")), 0) << Narrow(functions);
    // The word boundary keeps longer element names, such as Documents, out of the count.
    const std::wregex document(L"<Document\\b");
    EXPECT_EQ(
        std::distance(std::wsregex_iterator(functions.begin(), functions.end(), document), std::wsregex_iterator()), 2)
        << Narrow(functions);
}

TEST_F(FrameIdentityTest, TheRightDeviceIsIdentifiedAndItsOnlineDataReadBeforeOnlineWork)
{
    // Notification 151 carries the outcome of the identity check: 1 for the right device here, 2
    // in the mismatch test.
    EXPECT_TRUE(m_frame.WaitForNotification(L"151", L"1")) << Log();
    EXPECT_TRUE(m_frame.Recorder().CallsOf(L"IFdtDialog::UserDialog").empty()) << Log();
    EXPECT_FALSE(m_frame.Communication().CommunicationReference().empty()) << "the connection stays open\n" << Log();
    // Then the online data are read to make them consistent with the device.
    EXPECT_TRUE(m_frame.WaitForNotification(L"142", L"success")) << Log();
}

class FrameMismatchTest : public FrameIdentityTest {
protected:
    void SetUp() override
    {
        // Changed before the base SetUp installs the image and sets the communication, so the DTM
        // meets the other device type from its first exchange on.
        m_image.SetField("device_type", {0x6B, 0x01});
        FrameIdentityTest::SetUp();
    }
};

TEST_F(FrameMismatchTest, ADeviceOfAnotherIdentityFailsTheCheckWithItsReasonAndIsDisconnected)
{
    ASSERT_TRUE(m_frame.WaitForNotification(L"151", L"2")) << Log();
    ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IFdtDialog::UserDialog")) << Log();
    const std::vector<FrameCall> dialogs = m_frame.Recorder().CallsOf(L"IFdtDialog::UserDialog");
    ASSERT_EQ(dialogs.size(), 1u) << Log();
    EXPECT_TRUE(Contains(dialogs[0].arguments.at(1), L"messageStop")) << Log();
    bool closed = false;
    // The test polls for the closed connection instead of waiting for an event: up to 200 rounds
    // with 25 ms of sleep each, so about 5 seconds before it gives up. Drain in each round lets
    // work queued on the frame's thread, which the disconnect may depend on, run before the state
    // is read.
    for (int i = 0; i < 200 && !closed; ++i) {
        m_frame.Thread().Drain();
        closed = m_frame.Communication().CommunicationReference().empty();
        if (!closed)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(closed) << "the connection is closed\n" << Log();
}

} // namespace
