// The DTM library installed with its files and driven by the test frame: created by ProgID on the
// frame's thread, asked for every interface of its class, walked through its life cycle and
// released, after which its library unloads.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/com/Activation.h"
#include "platform/fdt/SatelliteInterfaces.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "tools/testframe/LibraryUnload.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace testframe;

namespace {

using frame_documents::kMaintenance;

// The same path serves to load the library and to ask whether it is still loaded.
std::wstring InstalledPath(CTestFrame& frame)
{
    return platform::FromSystemPath(frame.Installation().InstalledDtm().string());
}

// Whether the DTM library goes within 5 s.
bool UnloadsAfterRelease(CTestFrame& frame)
{
    return WaitUntilDtmUnloads(frame, std::chrono::seconds(5));
}

// The library's own answer to DllCanUnloadNow.
HRESULT CanUnloadNow(CTestFrame& frame)
{
    // On a library that is already loaded this only adds a reference. FreeLibrary below gives it
    // back; otherwise the later unload checks would fail because of the test itself.
    HMODULE module = LoadLibraryW(InstalledPath(frame).c_str());
    if (!module)
        return E_FAIL;
    auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
    // A missing export gives E_FAIL, which cannot be mistaken for the two regular answers, S_OK
    // and S_FALSE.
    const HRESULT hr = canUnload ? canUnload() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

// The FDT device type of a transmitter with the version-information name.
std::wstring DeviceType(const std::wstring& name)
{
    // Only the name varies between the tests: PELTO is accepted and OTHER is refused, with all
    // identifiers equal.
    return L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" "
           L"deviceTypeId=\"233\" dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\">"
           L"<fdt:VersionInformation name=\"" +
           name +
           L"\" vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
           L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
           L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
           L"</fdt:DtmDeviceType>";
}

// Must stay equal to the busCategory in DeviceType, because the identification is asked for the
// bus that the device type names.
constexpr const wchar_t* kHartProtocol = L"036D1498-387B-11D4-86E1-00E0987270B9";

// The text out value of a call on the frame thread, and its result.
template <class I>
std::pair<HRESULT, std::wstring> TextOf(CTestFrame& frame, const std::function<HRESULT(I*, BSTR*)>& call)
{
    // The lambda fills this local through a reference, which works because CallDtm hands back the
    // call's result and so has finished by then.
    std::wstring text;
    const HRESULT hr = frame.CallDtm<I>([&](I* dtm) {
        BSTR answer = nullptr;
        const HRESULT result = call(dtm, &answer);
        // Copied before the string is freed. A null answer becomes an empty text, so callers see a
        // failed call through the result and not through a null pointer.
        text = answer ? answer : L"";
        // The caller owns a BSTR out value under the COM rules. SysFreeString accepts null, so the
        // failed call needs no branch.
        SysFreeString(answer);
        return result;
    });
    return {hr, text};
}

bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// Reduces the recorded calls to their names in order, so one comparison checks both which calls
// came and their sequence.
std::vector<std::wstring> Names(const std::vector<FrameCall>& calls)
{
    std::vector<std::wstring> names;
    for (const FrameCall& call : calls)
        names.push_back(call.Name());
    return names;
}

} // namespace

TEST(DTMLifeCycle, TheClassAnswersEveryInterfaceOfItsMapAndNoOther)
{
    CTestFrame frame(CFrameInstallation::RealDtm());
    ASSERT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
    const IID answered[] = {
        IID_IDTMCore,
        IID_IDispatch,
        IID_IDtm,
        IID_IDtmActiveXInformation,
        IID_IDTMBaseServices,
        IID_IDtmInformation,
        IID_IDtmParameter,
        IID_IFdtEvents,
        IID_IPersistStreamInit,
        IID_IDtmChannel,
        IID_IDtmOnlineParameter,
        IID_IDtmDocumentation,
        IID_IFdtCommunicationEvents,
        IID_IZelkParameterAccess,
        IID_IZelkUserInteraction,
        IID_IZelkMethodInteraction,
        IID_IDtmInformation2,
        IID_IObserveUIAccess,
    };
    // IPersist is refused although IPersistStreamInit derives from it: an interface is answered
    // only if the map lists it, not because a derived one is there. Likewise
    // IFdtCommunicationEvents is answered and its successor is not.
    const IID refused[] = {
        IID_IPersist,
        IID_IClassFactory,
        IID_IFdtContainer,
        IID_IDtmEvents,
        IID_IFdtCommunicationEvents2,
        IID_IDtmActiveXControl,
        platform::make_guid("0B7E4C2A-91D3-4E56-A8F0-3C5D6E7F8A9B"),
    };
    // The interface pointers are obtained, used and released inside the call. One kept beyond it
    // would hold the DTM and make the unload check at the end fail.
    EXPECT_EQ(frame.CallDtm<IUnknown>([&](IUnknown* dtm) {
        CComPtr<IUnknown> identity;
        EXPECT_EQ(dtm->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        for (const IID& iid : answered) {
            SCOPED_TRACE(platform::ToSystemPath(platform::GuidToString(iid)));
            CComPtr<IUnknown> part;
            EXPECT_EQ(dtm->QueryInterface(iid, reinterpret_cast<void**>(&part)), S_OK);
            // ASSERT cannot be used in a lambda that returns a value, so the null pointer is
            // skipped by hand after the failed expectation.
            if (!part)
                continue;
            CComPtr<IUnknown> back;
            EXPECT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
            // COM identity: a query for IUnknown through whichever interface must give the same
            // pointer, otherwise clients could not tell that two interfaces belong to one object.
            EXPECT_EQ(back.p, identity.p);
        }
        for (const IID& iid : refused) {
            SCOPED_TRACE(platform::ToSystemPath(platform::GuidToString(iid)));
            // Starts as a non-null value, so that null afterwards proves that the refusal cleared
            // the out pointer, as COM requires.
            void* part = reinterpret_cast<void*>(1);
            EXPECT_EQ(dtm->QueryInterface(iid, &part), E_NOINTERFACE);
            EXPECT_EQ(part, nullptr);
        }
        CComPtr<IUnknown> dispatch, dtmPart;
        dtm->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&dtmPart));
        // Raw pointers are compared here, not identities. The object's IDispatch must be the one
        // of IDtm, so late-bound clients reach the methods of that interface.
        EXPECT_EQ(dispatch.p, dtmPart.p);
        return S_OK;
    }),
              S_OK);
    // The frame's own reference goes first; while it is held, the library has to stay.
    frame.ReleaseDtm();
    EXPECT_TRUE(UnloadsAfterRelease(frame));
}

TEST(DTMLifeCycle, TheClassIdentifiesItselfWithItsClassIdentifier)
{
    CTestFrame frame(CFrameInstallation::RealDtm());
    // Uses the other ProgID constant than the remaining tests; it must lead to the same class.
    ASSERT_EQ(frame.CreateDtm(kDTMCoreProgId), S_OK);
    CLSID classId{};
    EXPECT_EQ(frame.CallDtm<IPersistStreamInit>([&](IPersistStreamInit* dtm) { return dtm->GetClassID(&classId); }),
              S_OK);
    EXPECT_TRUE(IsEqualCLSID(classId, CLSID_DTMCore));
    // The communication answers arrive elsewhere; these calls only acknowledge.
    EXPECT_EQ(frame.CallDtm<IFdtCommunicationEvents>([&](IFdtCommunicationEvents* events) {
        // An unknown id, a meaningless document and null arguments all give S_OK, so success here
        // says nothing about what was passed.
        EXPECT_EQ(events->OnAbort(_bstr_t(L"unknown")), S_OK);
        EXPECT_EQ(events->OnConnectResponse(_bstr_t(L"7"), _bstr_t(L"<x/>")), S_OK);
        EXPECT_EQ(events->OnDisconnectResponse(_bstr_t(L"7"), nullptr), S_OK);
        return events->OnTransactionResponse(nullptr, nullptr);
    }),
              S_OK);
}

TEST(DTMLifeCycle, ADeviceTypeThatTheDtmDoesNotListIsRefused)
{
    CTestFrame frame(CFrameInstallation::RealDtm());
    ASSERT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
    ASSERT_EQ(frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    // InitNew is asked only after the persistence and the environment are set, the same order as
    // in the full walk below.
    ASSERT_EQ(frame.Environment(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    // Preset to true, so that the false expected below must have been written by the call.
    result = VARIANT_TRUE;
    EXPECT_EQ(
        frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(DeviceType(L"OTHER").c_str()), &result); }),
        S_OK);
    // The refusal is in the out value while the call itself returns S_OK. A frame that looks only
    // at the HRESULT would miss it.
    EXPECT_EQ(result, VARIANT_FALSE);
    // Lets calls pending for the frame's thread arrive before the recorder is read.
    frame.Thread().Drain();
    const std::vector<FrameCall> calls = frame.Recorder().Calls();
    EXPECT_EQ(Names(calls),
              (std::vector<std::wstring>{L"IFdtContainer::GetXMLSchemaPath", L"IDtmEvents::OnErrorMessage"}))
        << platform::ToSystemPath(frame.Recorder().Format());
    // The comparison above does not end the test, so the index needs its own guard.
    if (calls.size() == 2) {
        EXPECT_EQ(calls[1].arguments, (std::vector<std::wstring>{frame.SystemTag(), L"Device type not supported"}));
    }
    // Both calls must come in on the frame's own thread, not on a thread of the DTM.
    for (const FrameCall& call : calls)
        EXPECT_EQ(call.threadId, frame.Thread().ThreadId());
    frame.ReleaseDtm();
    EXPECT_TRUE(UnloadsAfterRelease(frame));
}

TEST(DTMLifeCycle, ReleasedWithOrWithoutPrepareToReleaseTheLibraryUnloads)
{
    // Each round has its own installation and frame, so the unloading and the recorded calls of
    // the first cannot affect the second.
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "after PrepareToRelease" : "released directly");
        CTestFrame frame(CFrameInstallation::RealDtm());
        ASSERT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(frame.Environment(&result), S_OK);
        if (prepared) {
            ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToRelease(&result); }), S_OK);
            EXPECT_EQ(result, VARIANT_TRUE);
            // The announcement may come after PrepareToRelease has returned, so it is waited for.
            // ASSERT protects the index 0 that follows.
            ASSERT_TRUE(frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease"));
            const FrameCall announced = frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease")[0];
            EXPECT_EQ(announced.arguments[0], frame.SystemTag());
            EXPECT_EQ(announced.threadId, frame.Thread().ThreadId());
        }
        frame.Thread().Drain();
        // Makes COM ask the loaded servers whether they can go. With the DTM still alive, the
        // library must answer no and stay; if it were unloaded here, the release below would call
        // into code that is gone.
        frame.Thread().Run([] {
            CoFreeUnusedLibraries();
            return S_OK;
        });
        EXPECT_TRUE(platform::IsLibraryLoaded(InstalledPath(frame)));
        // S_FALSE is the library's refusal to unload, checked directly in addition to the loaded
        // state above.
        EXPECT_EQ(CanUnloadNow(frame), S_FALSE);
        frame.ReleaseDtm();
        EXPECT_TRUE(UnloadsAfterRelease(frame));
        // A direct release announces nothing. After PrepareToRelease the count must still be 1, so
        // the release itself adds no second announcement.
        if (!prepared)
            EXPECT_TRUE(frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease").empty());
        else
            EXPECT_EQ(frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease").size(), 1u);
    }
}

TEST(DTMLifeCycle, AFailingBaseInitialisationFailsTheCreationAndTheLibraryUnloads)
{
    // Without the satellite server the DTM base cannot create its channel collection.
    InstallOptions options = CFrameInstallation::RealDtm();
    options.outsideClasses = false;
    CTestFrame frame(options);
    EXPECT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), E_FAIL);
    EXPECT_FALSE(frame.HasDtm());
    // No ReleaseDtm comes before this, since the frame holds no DTM. The failed creation itself
    // must have given back whatever kept the library in use.
    EXPECT_TRUE(UnloadsAfterRelease(frame));
    EXPECT_TRUE(frame.Recorder().Calls().empty()) << platform::ToSystemPath(frame.Recorder().Format());
    // The next creation in the same process starts afresh.
    EXPECT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), E_FAIL);
    EXPECT_TRUE(UnloadsAfterRelease(frame));
}

TEST(DTMLifeCycle, AMalformedSettingsFileLeavesTheDefaultsAndTheDtmIsCreated)
{
    InstallOptions options = CFrameInstallation::RealDtm();
    // The text ends inside the add element, so neither element is closed and an XML parser rejects
    // the document as a whole, even though the log file name in it is readable.
    options.files[L"XML\\DTMSettings.xml"] = "<configuration><add key='Logger' LogFilename='x.log'";
    CTestFrame frame(options);
    ASSERT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
    ASSERT_EQ(frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(frame.Environment(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    frame.ReleaseDtm();
    EXPECT_TRUE(UnloadsAfterRelease(frame));
    // No log file: the logger was not configured from the broken file.
    EXPECT_FALSE(std::filesystem::exists(frame.Installation().Folder() / "appdata" / "Tavrik"));
}

TEST(DTMLifeCycle, TheFrameWalksTheDtmFromCreationToConfiguredAndBackToRelease)
{
    CTestFrame frame(CFrameInstallation::RealDtm());
    ASSERT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
    ASSERT_EQ(frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.Environment(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);

    // The DTM information of the branding file, with the icon of the device type beside the library.
    const auto [informationResult, information] =
        TextOf<IDtmInformation>(frame, [](IDtmInformation* dtm, BSTR* text) { return dtm->GetInformation(text); });
    EXPECT_EQ(informationResult, S_OK);
    EXPECT_TRUE(Contains(information, L"<fdt:VersionInformation name=\"ZELK PELTO DTM\""))
        << platform::ToSystemPath(information);
    EXPECT_TRUE(Contains(information, L"manufacturerId=\"107\" deviceTypeId=\"233\""));
    const std::wstring iconTag = L"<fdt:DeviceIcon path=\"";
    const std::size_t iconAt = information.find(iconTag);
    // Without this stop, npos plus the tag's length would wrap round to a small offset and cut out
    // an unrelated piece of text.
    ASSERT_NE(iconAt, std::wstring::npos) << platform::ToSystemPath(information);
    const std::size_t pathAt = iconAt + iconTag.size();
    // The path runs up to the next quotation mark. The tag has 22 characters: with iconAt 100 the
    // path starts at 122, and a closing quotation mark at 130 gives a length of 8.
    const std::wstring icon = information.substr(pathAt, information.find(L'"', pathAt) - pathAt);
    // Compares the files themselves rather than the text, so another spelling of the same path
    // also passes.
    EXPECT_TRUE(std::filesystem::equivalent(platform::ToSystemPath(icon),
                                            frame.Installation().DtmFolder() / "Images" / "PeltoDevice.ico"))
        << platform::ToSystemPath(icon);
    // The icon stands after the bus categories, where the FDT data types place it: the document is
    // valid as it is, so the FDT 1.2 filter leaves its attributes.
    const std::size_t busCategoriesEnd = information.find(L"</fdt:BusCategories>");
    ASSERT_NE(busCategoriesEnd, std::wstring::npos) << platform::ToSystemPath(information);
    EXPECT_LT(busCategoriesEnd, iconAt) << platform::ToSystemPath(information);
    EXPECT_TRUE(Contains(information, L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\""))
        << platform::ToSystemPath(information);

    // The identification document of the device type for HART.
    const std::wstring deviceType = DeviceType(L"PELTO");
    const auto [identificationResult, identification] =
        TextOf<IDtmInformation2>(frame, [&](IDtmInformation2* dtm, BSTR* text) {
            // The temporary strings live until the end of the full expression, and so for the
            // whole call.
            return dtm->GetDeviceIdentificationInformation(_bstr_t(deviceType.c_str()), _bstr_t(kHartProtocol), text);
        });
    EXPECT_EQ(identificationResult, S_OK);
    EXPECT_TRUE(Contains(identification, L"<FDT xmlns=\"x-schema:FDTHARTIdentSchema.xml\""))
        << platform::ToSystemPath(identification);
    // The manufacturer and device type of the request must come back in the HART form of the
    // document.
    EXPECT_TRUE(Contains(identification, L"<DeviceIdentification manufacturerId=\"107\" deviceTypeId=\"233\" "
                                         L"deviceRevision=\"2\""));

    // The flag is set back before each call, or a true left from the previous one could hide a
    // call that writes nothing.
    result = VARIANT_FALSE;
    EXPECT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(deviceType.c_str()), &result); }), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    result = VARIANT_FALSE;
    // Config follows InitNew, because the configured state belongs to a data set with an accepted
    // device type.
    EXPECT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // The changed tag must be recorded before the save, or the order expected at the end would
    // depend on timing.
    frame.Thread().Drain();
    EXPECT_EQ(frame.Save(), S_OK);
    EXPECT_FALSE(frame.SavedBytes().empty());

    result = VARIANT_FALSE;
    EXPECT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToRelease(&result); }), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // Release waits for the announcement; otherwise the DTM could be gone before its locking,
    // unlocking and final event are recorded.
    ASSERT_TRUE(frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease"));
    frame.Thread().Drain();
    frame.ReleaseDtm();
    EXPECT_TRUE(UnloadsAfterRelease(frame));

    // What reached the frame, in order: the schema path asked by Environment, the changed tag of
    // the new device type's data set, the frame's save, the data set locked and unlocked around
    // the release's publication, and the announced end.
    const std::vector<FrameCall> calls = frame.Recorder().Calls();
    // Compares the whole list, so an additional, missing or repeated call fails the test as well
    // as a wrong order.
    EXPECT_EQ(Names(calls),
              (std::vector<std::wstring>{L"IFdtContainer::GetXMLSchemaPath", L"IDtmEvents::OnParameterChanged",
                                         L"Frame::Save", L"IFdtContainer::LockDataSet", L"IFdtContainer::UnlockDataSet",
                                         L"IDtmEvents::OnPreparedToRelease"}))
        << platform::ToSystemPath(frame.Recorder().Format());
    for (const FrameCall& call : calls) {
        SCOPED_TRACE(platform::ToSystemPath(call.Name()));
        EXPECT_EQ(call.result, S_OK);
        // Frame::Save is the frame's own entry and not a call from the DTM, so it is exempt from
        // the checks for tag and thread.
        if (call.interfaceName != L"Frame") {
            // at(0) throws if a call was recorded without arguments, where an index would read
            // past the end.
            EXPECT_EQ(call.arguments.at(0), frame.SystemTag());
            EXPECT_EQ(call.threadId, frame.Thread().ThreadId());
        }
    }
}
