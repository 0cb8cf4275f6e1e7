// The outside COM classes that the frame installs: the communication-events proxy and the
// satellite server's channel dictionary.
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComObject.h"
#include "platform/fdt/FdtInterfaces.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LibrarySearch.h"
#include "tools/testframe/FrameInstallation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testframe;
namespace fs = std::filesystem;

namespace {

// A DTM's sinks: every call as "Method(text, text)".
struct RecordingSinks : _IFdtCommunicationEvents, _IFdtCommunicationEvents2 {
    // Calls stay in the order they arrive. A test clears the list between its phases, so each
    // comparison covers just the calls of one phase.
    std::vector<std::wstring> calls;
    void OnAbort(BSTR reference) override { calls.push_back(L"OnAbort(" + platform::ToWString(reference) + L")"); }
    void OnConnectResponse(BSTR id, BSTR response) override { Add(L"OnConnectResponse", id, response); }
    void OnDisconnectResponse(BSTR id, BSTR response) override { Add(L"OnDisconnectResponse", id, response); }
    void OnTransactionResponse(BSTR id, BSTR response) override { Add(L"OnTransactionResponse", id, response); }
    // The parent goes between id and answer, as in the signature, so swapped texts would show in
    // the recorded string.
    void OnConnectResponse2(BSTR id, BSTR parent, BSTR response) override
    {
        calls.push_back(L"OnConnectResponse2(" + platform::ToWString(id) + L", " + platform::ToWString(parent) + L", " +
                        platform::ToWString(response) + L")");
    }
    // Common format of the calls with two texts: method OnConnectResponse with I1 and <c/> becomes
    // "OnConnectResponse(I1, <c/>)".
    void Add(const wchar_t* method, BSTR id, BSTR response)
    {
        calls.push_back(std::wstring(method) + L"(" + platform::ToWString(id) + L", " + platform::ToWString(response) +
                        L")");
    }
};

// A channel that is known by its path alone: ChannelPath reads the path back to tell which object
// the dictionary returned for a name. The parameter methods answer E_NOTIMPL since no test here
// needs them.
struct TestChannel : platform::ComObject<IFdtChannel> {
    explicit TestChannel(std::wstring path) : path(std::move(path)) {}
    // The string is newly allocated and belongs to the caller; in ChannelPath the _bstr_t takes it
    // over and frees it.
    HRESULT GetChannelPath(BSTR* out) override
    {
        *out = SysAllocString(path.c_str());
        return S_OK;
    }
    HRESULT GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    std::wstring path;
};

// COM is started and ended around each test. The installation and the interface pointers are
// locals of the test bodies, so they are gone before TearDown runs.
class OutsideClassesTest : public testing::Test {
protected:
    // S_OK is demanded, not just success: CoInitialize answers S_FALSE on a thread where COM is
    // already initialised, so a test that left it running would be noticed here.
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override
    {
        // Libraries whose objects are released are unloaded while COM is still up, before the
        // apartment ends.
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
    // Relies on the default of outsideClasses; only the opposite case sets the flag.
    static InstallOptions WithOutsideClasses() { return InstallOptions{}; }
    static InstallOptions WithoutOutsideClasses()
    {
        InstallOptions options;
        options.outsideClasses = false;
        return options;
    }
};

// Looks a channel up by name and returns its path. A failed lookup becomes the text "<failed>",
// which no test channel uses as its path, so hits and misses can both be checked by one
// comparison.
std::wstring ChannelPath(IChannelCollection* collection, const wchar_t* key)
{
    CComPtr<IFdtChannel> channel;
    _variant_t name(key);
    const HRESULT hr = collection->Item(name, &channel);
    if (FAILED(hr))
        return L"<failed>";
    _bstr_t path;
    channel->GetChannelPath(path.GetAddress());
    return path.wstr();
}

} // namespace

TEST_F(OutsideClassesTest, EventsProxyForwardsEveryFrameCallToTheSinks)
{
    CFrameInstallation installation(WithOutsideClasses());
    CComPtr<ICommunicationEventsProxy> proxy;
    ASSERT_EQ(CoCreateInstance(CLSID_CommunicationEventsProxy, nullptr, CLSCTX_ALL, IID_ICommunicationEventsProxy,
                               reinterpret_cast<void**>(&proxy)),
              S_OK);
    // One object serves as both sinks, so the single list also shows which of the two interfaces a
    // call came through.
    RecordingSinks sinks;
    ASSERT_EQ(proxy->SetEventsSink(&sinks), S_OK);
    ASSERT_EQ(proxy->SetEventsSink2(&sinks), S_OK);
    // The frame's side of the proxy: its event interfaces are queried from the same object that
    // took the sinks.
    CComQIPtr<IFdtCommunicationEvents> events(proxy.p);
    CComQIPtr<IFdtCommunicationEvents2> events2(proxy.p);
    ASSERT_TRUE(events && events2);

    EXPECT_EQ(events->OnAbort(_bstr_t(L"R1")), S_OK);
    EXPECT_EQ(events->OnConnectResponse(_bstr_t(L"I1"), _bstr_t(L"<c/>")), S_OK);
    EXPECT_EQ(events->OnDisconnectResponse(_bstr_t(L"I2"), _bstr_t(L"<d/>")), S_OK);
    EXPECT_EQ(events->OnTransactionResponse(_bstr_t(L"I3"), _bstr_t(L"<t/>")), S_OK);
    EXPECT_EQ(events2->OnConnectResponse2(_bstr_t(L"I4"), _bstr_t(L"<p/>"), _bstr_t(L"<c/>")), S_OK);
    // The whole list is compared, so order and number count too: the answer I4 arrives once,
    // through the second sink, and is not repeated as an OnConnectResponse on the first.
    EXPECT_EQ(sinks.calls, (std::vector<std::wstring>{
                               L"OnAbort(R1)", L"OnConnectResponse(I1, <c/>)", L"OnDisconnectResponse(I2, <d/>)",
                               L"OnTransactionResponse(I3, <t/>)", L"OnConnectResponse2(I4, <p/>, <c/>)"}));

    // Without the second sink the connect answer still reaches the first.
    sinks.calls.clear();
    // With the second sink gone the proxy has to fall back to the older method, which has no place
    // for the parent: I5, <p/>, <c/> arrives as I5, <c/>.
    proxy->SetEventsSink2(nullptr);
    events2->OnConnectResponse2(_bstr_t(L"I5"), _bstr_t(L"<p/>"), _bstr_t(L"<c/>"));
    EXPECT_EQ(sinks.calls, (std::vector<std::wstring>{L"OnConnectResponse(I5, <c/>)"}));

    // After the release no sink is called.
    sinks.calls.clear();
    ASSERT_EQ(proxy->ReleaseEventsSinks(), S_OK);
    EXPECT_EQ(events->OnTransactionResponse(_bstr_t(L"I6"), _bstr_t(L"<t/>")), S_OK);
    // Null texts are passed as well: without sinks the call must still succeed.
    EXPECT_EQ(events2->OnConnectResponse2(_bstr_t(L"I7"), nullptr, nullptr), S_OK);
    EXPECT_TRUE(sinks.calls.empty());
}

TEST_F(OutsideClassesTest, MissingEventsProxyFailsCreationClearly)
{
    CFrameInstallation installation(WithoutOutsideClasses());
    CComPtr<ICommunicationEventsProxy> proxy;
    // Both the exact error and the null pointer matter: the class has to be reported as not
    // registered, not as a library that failed to load.
    EXPECT_EQ(CoCreateInstance(CLSID_CommunicationEventsProxy, nullptr, CLSCTX_ALL, IID_ICommunicationEventsProxy,
                               reinterpret_cast<void**>(&proxy)),
              REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(proxy);
}

TEST_F(OutsideClassesTest, ChannelDictionaryKeepsChannelsByName)
{
    CFrameInstallation installation(WithOutsideClasses());
    CComPtr<IUnknown> object;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
        S_OK);
    // The object must accept OleRun before its collection interfaces are queried.
    ASSERT_EQ(OleRun(object), S_OK);
    CComQIPtr<IChannelCollection> collection(object.p);
    CComQIPtr<IChannelCollectionEdit> edit(object.p);
    ASSERT_TRUE(collection && edit);

    CComPtr<TestChannel> first = new TestChannel(L"first path");
    CComPtr<TestChannel> second = new TestChannel(L"second path");
    // Both names are filled before any lookup, so the two checks below also show that the second
    // Add leaves the first entry alone.
    EXPECT_EQ(edit->Add(_bstr_t(L"PV_Id"), static_cast<IFdtChannel*>(first)), S_OK);
    EXPECT_EQ(edit->Add(_bstr_t(L"SV_Id"), static_cast<IFdtChannel*>(second)), S_OK);
    EXPECT_EQ(ChannelPath(collection, L"PV_Id"), L"first path");
    EXPECT_EQ(ChannelPath(collection, L"SV_Id"), L"second path");
    // Names are compared with their case: "pv_id" does not find "PV_Id".
    EXPECT_EQ(ChannelPath(collection, L"pv_id"), L"<failed>");

    // The same name again replaces the channel.
    EXPECT_EQ(edit->Add(_bstr_t(L"PV_Id"), static_cast<IFdtChannel*>(second)), S_OK);
    EXPECT_EQ(ChannelPath(collection, L"PV_Id"), L"second path");

    CComPtr<IFdtChannel> none;
    // A missing name is an invalid argument, and the output pointer stays null.
    EXPECT_EQ(collection->Item(_variant_t(L"missing"), &none), E_INVALIDARG);
    EXPECT_FALSE(none);
    // The dictionary itself serves as an object that is no channel. The refusal must come at Add,
    // with an error different from that for a null object.
    EXPECT_EQ(edit->Add(_bstr_t(L"X"), object), E_NOINTERFACE); // no IFdtChannel
    EXPECT_EQ(edit->Add(_bstr_t(L"X"), nullptr), E_POINTER);

    // SV_Id was found above, so its failure now comes from the emptied dictionary.
    EXPECT_EQ(edit->RemoveAll(), S_OK);
    EXPECT_EQ(ChannelPath(collection, L"SV_Id"), L"<failed>");
}

TEST_F(OutsideClassesTest, SatelliteBesideTheDtmIsFoundThereAndRegistersItsClass)
{
    // The satellite's file is placed beside the DTM, but its class is not registered. The first
    // creation must therefore fail, which proves that the later success comes from the Register
    // call.
    InstallOptions options = WithoutOutsideClasses();
    options.dtmLibrary = ZELK_TESTDTM_LIBRARY;
    options.besideDtm = {CFrameInstallation::SatelliteLibrary()};
    CFrameInstallation installation(options);
    CComPtr<IUnknown> object;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);

    // What the DTM does when the class is missing: its own folder, then the platform's, by the
    // Linux form of the satellite's name.
    HMODULE dtm = LoadLibraryW(platform::FromSystemPath(installation.InstalledDtm().string()).c_str());
    // The search starts from the folder of this module, so the DTM has to be loaded while
    // FindSystemLibrary runs. The result is a string of its own and outlives FreeLibrary.
    ASSERT_TRUE(dtm);
    const std::wstring found = platform::FindSystemLibrary(dtm, L"CORVANTSatellite_01.dll");
    FreeLibrary(dtm);
    EXPECT_EQ(found, platform::FromSystemPath((installation.DtmFolder() / "libCORVANTSatellite_01.so").string()));
    ASSERT_EQ(CFrameInstallation::Register(platform::ToSystemPath(found)), S_OK);

    // The failed creation left the pointer null, so its address can be passed again without losing
    // a reference.
    ASSERT_EQ(
        CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
        S_OK);
    EXPECT_TRUE(CComQIPtr<IChannelCollection>(object.p));
}

TEST_F(OutsideClassesTest, BothLibrariesLoadTogetherAndUnloadOnceReleased)
{
    CFrameInstallation installation(WithOutsideClasses());
    const std::wstring proxyPath = platform::FromSystemPath(CFrameInstallation::EventsProxyLibrary().string());
    const std::wstring satellitePath = platform::FromSystemPath(CFrameInstallation::SatelliteLibrary().string());
    CComPtr<IUnknown> proxy, dictionary;
    // Both objects are held at once. They are released one after the other below, to show that
    // each library's lifetime depends on its own object.
    ASSERT_EQ(CoCreateInstance(CLSID_CommunicationEventsProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&proxy)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ChannelDictionary, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&dictionary)),
              S_OK);
    EXPECT_TRUE(platform::IsLibraryLoaded(proxyPath));
    EXPECT_TRUE(platform::IsLibraryLoaded(satellitePath));

    // Nothing is released yet, so this call must not unload either library.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(platform::IsLibraryLoaded(proxyPath));
    EXPECT_TRUE(platform::IsLibraryLoaded(satellitePath));

    // Releasing the object alone is not what unloads the library; CoFreeUnusedLibraries does it
    // afterwards. The satellite must stay, since its dictionary is still held.
    proxy = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(platform::IsLibraryLoaded(proxyPath));
    EXPECT_TRUE(platform::IsLibraryLoaded(satellitePath));

    dictionary = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(platform::IsLibraryLoaded(satellitePath));
}
