// The DTM's channel objects: interfaces by capability, channel parameters and properties in the
// data set, supported protocols, and the forwarding of communication and sub-topology calls.
#include "dtmframework/communication/Channel.h"
#include "dtmframework/base/DTMStateMachine.h"
#include "dtmframework/communication/ChannelDocuments.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "tools/testframe/FrameInstallation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t* const kHart = L"036D1498-387B-11D4-86E1-00E0987270B9";

// A child whose failures are chosen by its constructor: not known makes LoadDTM throw 539, and a
// null document makes GetParameterDocument throw 540. The document and the release list belong to
// the Owner, so the child must not outlive it.
struct FakeChild : IChannelChild {
    FakeChild(std::wstring tag, const std::wstring* document, bool known, std::vector<std::wstring>* released)
        : m_tag(std::move(tag)), m_document(document), m_known(known), m_released(released)
    {
    }
    _bstr_t GetSystemTag() override { return m_tag.c_str(); }
    void LoadDTM() override
    {
        if (!m_known)
            throw CBaseException(L"FakeChild::LoadDTM", 539, L"");
    }
    CComPtr<IXMLDOMDocument2> GetParameterDocument() override
    {
        if (!m_document)
            throw CBaseException(L"FakeChild::GetParameterDocument", 540, L"IDtmParameter");
        return GetXMLLoader()->LoadFromString(m_document->c_str(), false, &g_FdtCommonNamespaceManager);
    }
    // Records each call without filtering, so a second release would show as a second entry.
    void ReleaseDTM() override { m_released->push_back(m_tag); }
    std::wstring m_tag;
    const std::wstring* m_document;
    bool m_known;
    std::vector<std::wstring>* m_released;
};

// Plays the DTM for the channel with the framework's own state machine and repository, so state
// rules and stored properties are the real ones. Locks, unlocks, publishes, errors and child
// releases are recorded for the tests to compare.
class Owner : public IChannelOwner {
public:
    // Online is the starting state for the tests; those that need a refusal or another state set
    // it themselves.
    Owner() { m_machine.SetState(DtmStateOnline, true, L""); }
    void VerifyCondition(DtmTrigger trigger) override
    {
        if (!m_machine.IsTriggerAllowed(trigger))
            throw CBaseException(L"Owner::VerifyCondition", 525, L"");
    }
    _bstr_t GetSystemTag() override { return m_systemTag.c_str(); }
    _bstr_t GetTag() override { return L"PT-101"; }
    void SignalError(const _bstr_t& text) override { m_errors.push_back(text.wstr()); }
    // A refused lock is not counted, so equal lock and unlock counts also hold for a channel that
    // rightly skips the unlock after a refusal.
    bool LockDataSet() override
    {
        if (!m_lockable)
            return false;
        ++m_locks;
        return true;
    }
    void UnlockDataSet() override { ++m_unlocks; }
    IRepository* GetRepository() override { return &m_repository; }
    void LockPublishUnlockSequence() override { ++m_publishes; }
    // An unknown tag still gets a proxy, whose LoadDTM then throws. A known child with an empty
    // text gets a null document and so stands for a DTM without IDtmParameter. The pointer leads
    // into m_children, so the entry must stay while the child is in use.
    std::unique_ptr<IChannelChild> CreateChildProxy(const _bstr_t& systemTag) override
    {
        const auto found = m_children.find(systemTag.wstr());
        const bool known = found != m_children.end();
        return std::make_unique<FakeChild>(systemTag.wstr(), known && !found->second.empty() ? &found->second : nullptr,
                                           known, &m_released);
    }
    std::wstring Item(const std::wstring& key)
    {
        try {
            CComVariant value = m_repository.GetItem(key.c_str());
            return value.vt == VT_BSTR ? platform::ToWString(value.bstrVal) : L"?";
        } catch (const std::runtime_error&) {
            return L"<none>";
        }
    }

    CDTMStateMachine m_machine;
    std::wstring m_systemTag = L"DTM_1";
    CRepository m_repository;
    std::vector<std::wstring> m_errors;
    bool m_lockable = true;
    int m_locks = 0;
    int m_unlocks = 0;
    int m_publishes = 0;
    std::map<std::wstring, std::wstring> m_children;
    std::vector<std::wstring> m_released;
};

// Answers with values the test sets and records what it was asked. With m_parameters left empty
// the channel falls back to its own document, which the round-trip test relies on.
struct Handler : IChannelHandler {
    _bstr_t GetChannelParameters(const _bstr_t&, const _bstr_t&) override { return m_parameters.c_str(); }
    bool SetChannelParameters(const _bstr_t&, const _bstr_t&, const _bstr_t& document) override
    {
        // Recorded before the answer is given, so the list also holds documents the handler then
        // refuses; its size tells whether the handler was asked at all.
        m_accepted.push_back(document.wstr());
        return m_accept;
    }
    void OnChildChanged(const _bstr_t& channel, IChannelChild* child, bool added) override
    {
        m_calls.push_back(std::wstring(added ? L"added " : L"removed ") + child->GetSystemTag().wstr() + L" at " +
                          channel.wstr());
    }
    bool ValidateChild(const _bstr_t&, IChannelChild* child, bool adding) override
    {
        m_calls.push_back(std::wstring(adding ? L"validate add " : L"validate remove ") + child->GetSystemTag().wstr());
        return true;
    }
    // Changes the list in place, as there is no return value. Only the first Device gets the
    // address, and a list without one stays as it is, which leaves the verdict to the channel's
    // validation.
    void SetChildrenAddresses(const _bstr_t&, IXMLDOMDocument2* list) override
    {
        CComPtr<IXMLDOMNode> device;
        list->selectSingleNode(_bstr_t(L"//Device").GetBSTR(), &device);
        if (device) {
            CComQIPtr<IXMLDOMElement> element(device.p);
            _variant_t address(_bstr_t(m_address.c_str()));
            element->setAttribute(_bstr_t(L"busAddress").GetBSTR(), address);
        }
    }
    std::wstring m_parameters;
    bool m_accept = true;
    std::wstring m_address = L"5";
    std::vector<std::wstring> m_accepted;
    std::vector<std::wstring> m_calls;
};

// Notes the name of each forwarded call and the context it came with, and answers true. The order
// of the entries thus shows the order in which calls got past the channel's own conditions.
struct CommunicationHandler : IChannelCommunicationHandler {
    HRESULT ConnectRequest(IFdtCommunicationEvents*, BSTR invokeId, BSTR, BSTR, VARIANT_BOOL* result,
                           void* context) override
    {
        // The invoke id is part of the entry, so a refused connect can be told from an accepted
        // one.
        return Note(L"connect " + platform::ToWString(invokeId), result, context);
    }
    HRESULT DisconnectRequest(BSTR, BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"disconnect", result, context);
    }
    HRESULT TransactionRequest(BSTR, BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"transaction", result, context);
    }
    HRESULT SubTopologyScanRequest(BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"sub-topology scan", result, context);
    }
    HRESULT ScanRequest(BSTR, BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"scan", result, context);
    }
    HRESULT CancelAction(BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"cancel", result, context);
    }
    // Abort has no result to fill, hence the null that Note has to allow for.
    HRESULT Abort(BSTR, void* context) override { return Note(L"abort", nullptr, context); }
    HRESULT SequenceBegin(BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"sequence begin", result, context);
    }
    HRESULT SequenceEnd(BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"sequence end", result, context);
    }
    HRESULT SequenceStart(BSTR, VARIANT_BOOL* result, void* context) override
    {
        return Note(L"sequence start", result, context);
    }
    HRESULT Note(const std::wstring& call, VARIANT_BOOL* result, void* context)
    {
        m_calls.push_back(call);
        m_contexts.push_back(context);
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    }
    std::vector<std::wstring> m_calls;
    std::vector<void*> m_contexts;
};

// Copies the text and frees the BSTR the channel allocated, so the variable may be passed as an
// out parameter again. A null becomes "<null>" and stays distinct from an empty text;
// SysFreeString accepts null.
std::wstring Take(BSTR text)
{
    const std::wstring value = text ? platform::ToWString(text) : L"<null>";
    SysFreeString(text);
    return value;
}

// A frame application tag goes on the channel type, whose schema allows further attributes.
std::wstring HartChannelDocument(const std::wstring& attributes, const std::wstring& frameApplicationTag = L"")
{
    // Without a tag the attribute is left out altogether, not written empty, because a document
    // without it must keep the stored value.
    const std::wstring typeAttributes =
        frameApplicationTag.empty() ? L"" : L" frameApplicationTag='" + frameApplicationTag + L"'";
    // The attributes on FDTChannel that no test varies are fixed here. Tag, id and protection flag
    // come from the caller, so a case can omit or spoil them.
    return L"<FDT xmlns='x-schema:FDTHARTChannelParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
           L"<FDTChannelType" +
           typeAttributes + L"><fdt:VersionInformation name='HART channel'/></FDTChannelType><FDTChannel " +
           attributes + L" fdt:dataType='float' byteLength='4' fdt:signalType='input'/></FDT>";
}

// Holds what the channels refer to by plain pointer: the owner and the context. The tests keep
// their channels in local variables, which are released before the fixture's members go.
class ChannelTest : public ::testing::Test {
protected:
    // Runs once for the suite. The frame's parameter documents and the device lists are validated
    // against these schemas, so the cases that expect acceptance need them loaded first.
    static void SetUpTestSuite()
    {
        const std::filesystem::path schemas = testframe::CFrameInstallation::DataFolder() / "schemas";
        GetXMLLoader()->AddSchemasFromFolder(_bstr_t(schemas.wstring().c_str()), false);
    }

    // A process channel as the export service makes it.
    CComPtr<CChannel> MakeProcessChannel(const wchar_t* id = L"PV_Id", IChannelHandler* handler = nullptr)
    {
        return Make(ChannelTypeProcess, id, handler, nullptr);
    }
    // Makes a channel of any type; with a null id it gets neither id nor protocol, for tests that
    // look at the bare object.
    CComPtr<CChannel> Make(ULONG type, const wchar_t* id, IChannelHandler* handler,
                           IChannelCommunicationHandler* communication)
    {
        CComPtr<IFdtChannel> created;
        // EXPECT is needed because the ASSERT macros return without a value and do not compile in
        // a function that returns one.
        EXPECT_EQ(CreateChannel(type, &m_owner, communication, handler, &m_context, &created), S_OK);
        // The cast relies on CreateChannel having made a CChannel. The new pointer takes a
        // reference of its own, which keeps the channel alive when created goes out of scope.
        CComPtr<CChannel> channel(static_cast<CChannel*>(static_cast<IFdtChannel*>(created.p)));
        if (id) {
            channel->SetChannelId(_bstr_t(id).GetBSTR());
            channel->AddSupportedProtocol(_bstr_t(kHart).GetBSTR(), _bstr_t(L"HART").GetBSTR());
        }
        return channel;
    }
    std::wstring Parameters(CChannel* channel, const wchar_t* protocol = kHart)
    {
        BSTR text = nullptr;
        EXPECT_EQ(channel->GetChannelParameters(nullptr, _bstr_t(protocol).GetBSTR(), &text), S_OK);
        return Take(text);
    }
    VARIANT_BOOL SetParameters(CChannel* channel, const std::wstring& document, const wchar_t* protocol = kHart)
    {
        // -2 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that forgets to write
        // its result cannot pass for either.
        VARIANT_BOOL result = -2;
        EXPECT_EQ(channel->SetChannelParameters(nullptr, _bstr_t(protocol).GetBSTR(),
                                                _bstr_t(document.c_str()).GetBSTR(), &result),
                  S_OK);
        return result;
    }

    Testing::ScopedCapturingLogger m_logger;
    Owner m_owner;
    int m_context = 0;
};

// Asks channels of each type for the optional interfaces and compares with a table, while the four
// basic ones must be there for each type. The process channel offers none of the optional ones,
// the communication channel the first two, and the gateway all five.
TEST_F(ChannelTest, TheCapabilityBitsChooseTheInterfaces)
{
    // The order here is the column order of offered in the cases below; a new interface needs an
    // entry in both and a larger loop bound.
    const IID* all[] = {&IID_IFdtCommunication, &IID_IFdtFunctionBlockData, &IID_IFdtChannelSubTopology,
                        &IID_IFdtChannelSubTopology2, &IID_IFdtChannelScan};
    struct Case {
        ULONG type;
        bool fdt121;
        std::vector<bool> offered;
    };
    const Case cases[] = {
        {ChannelTypeProcess, true, {false, false, false, false, false}},
        {ChannelTypeCommunication, true, {true, true, false, false, false}},
        {ChannelTypeGateway, true, {true, true, true, true, true}},
        {ChannelTypeGateway, false, {true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        // This flag is process-wide and takes only the last two interfaces from a gateway. It is
        // set before the channel is made and put back to true at the end, since a false left
        // behind would reach the tests that follow.
        g_bFdt121ChannelInterfaces = c.fdt121;
        CComPtr<CChannel> channel = Make(c.type, nullptr, nullptr, nullptr);
        for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IChannelConfiguration, &IID_IFdtChannel}) {
            CComPtr<IUnknown> found;
            // Every COM interface begins with the IUnknown methods, so any of them can be held and
            // released through a CComPtr<IUnknown>.
            EXPECT_EQ(channel->QueryInterface(*iid, reinterpret_cast<void**>(&found)), S_OK);
        }
        for (size_t i = 0; i < 5; ++i) {
            // Declared inside the loop so that each query starts with an empty pointer; a CComPtr
            // that still holds a reference must not be passed by address.
            CComPtr<IUnknown> found;
            EXPECT_EQ(channel->QueryInterface(*all[i], reinterpret_cast<void**>(&found)) == S_OK, c.offered[i])
                << c.type << " " << i;
        }
        ULONG type = 0;
        channel->GetChannelType(&type);
        EXPECT_EQ(type, c.type);
    }
    g_bFdt121ChannelInterfaces = true;
}

// Setting the id is what first writes the channel's properties into the data set, under keys that
// contain the id. This is why a later, different id is ignored: the stored values would no longer
// belong to the channel.
TEST_F(ChannelTest, TheIdIsSetOnceAndStoresTheTemplatesProperties)
{
    CComPtr<CChannel> channel = MakeProcessChannel(L"PV_Id");
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::tag"), L"CHANNEL_TAG");
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::protectedByChannelAssignment"), L"0");
    m_logger.Clear();
    // Repeating the same id is silent; only a differing one is logged.
    channel->SetChannelId(_bstr_t(L"PV_Id").GetBSTR());
    EXPECT_TRUE(m_logger.Records().empty());
    channel->SetChannelId(_bstr_t(L"Other_Id").GetBSTR());
    ASSERT_EQ(m_logger.Records().size(), 1u);
    EXPECT_EQ(m_logger.Records()[0].message, L"Channel ID ignored. Already set!");
    BSTR id = nullptr;
    channel->GetChannelId(&id);
    EXPECT_EQ(Take(id), L"PV_Id");
    BSTR path = nullptr;
    channel->GetChannelPath(&path);
    EXPECT_EQ(Take(path), L"DTM_1/PV_Id");
    // The path joins system tag and id with exactly one slash: a tag that already ends in one gets
    // no second, and an empty tag leaves "/PV_Id". Changing the owner's tag shows in the next
    // call, so the path is made afresh each time.
    for (const auto& [systemTag, expected] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"DTM_1/", L"DTM_1/PV_Id"}, {L"", L"/PV_Id"}}) {
        m_owner.m_systemTag = systemTag;
        channel->GetChannelPath(&path);
        EXPECT_EQ(Take(path), expected);
    }
}

// Takes one channel through both ways of setting parameters: SetParameterXML for the DTM's own
// document and SetChannelParameters for the frame's. Both end in the same stored properties, but
// only the frame's way involves the lock, the publishing and the handler.
TEST_F(ChannelTest, ParameterDocumentsAndPropertiesRoundTrip)
{
    Handler handler;
    CComPtr<CChannel> channel = MakeProcessChannel(L"PV_Id", &handler);
    ASSERT_EQ(channel->SetParameterXML(_bstr_t(HartChannelDocument(L"fdt:tag='PT 1' fdt:id='PV_Id' "
                                                                   L"protectedByChannelAssignment='false'")
                                                   .c_str())
                                           .GetBSTR()),
              S_OK);
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::tag"), L"PT 1");

    // The frame changes tag, protection and frame application tag.
    EXPECT_EQ(SetParameters(channel, HartChannelDocument(L"fdt:tag='PT 2' fdt:id='PV_Id' "
                                                         L"protectedByChannelAssignment='1'",
                                                         L"Plant A")),
              VARIANT_TRUE);
    // Both ways have been used once by now, yet there is one lock, one unlock and one publish: the
    // DTM's own call takes no part in the sequence.
    EXPECT_EQ(m_owner.m_locks, 1);
    EXPECT_EQ(m_owner.m_unlocks, 1);
    EXPECT_EQ(m_owner.m_publishes, 1);
    EXPECT_TRUE(m_owner.m_errors.empty());
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::protectedByChannelAssignment"), L"1");
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::frameApplicationTag"), L"Plant A");

    // What the frame reads back is the document with the stored values.
    const std::wstring read = Parameters(channel);
    EXPECT_NE(read.find(L"fdt:tag=\"PT 2\""), std::wstring::npos) << read;
    EXPECT_NE(read.find(L"protectedByChannelAssignment=\"1\""), std::wstring::npos) << read;
    EXPECT_NE(read.find(L"<fdt:VersionInformation name=\"HART channel\"/>"), std::wstring::npos) << read;
    // Starts with the opposite of the expected value, so the call must really write it.
    VARIANT_BOOL isProtected = VARIANT_FALSE;
    channel->IsChannelProtected(&isProtected);
    EXPECT_EQ(isProtected, VARIANT_TRUE);
    // A protected channel refuses the DTM's own document, not the frame's.
    EXPECT_EQ(channel->SetParameterXML(_bstr_t(HartChannelDocument(L"fdt:tag='X' fdt:id='PV_Id'").c_str()).GetBSTR()),
              static_cast<HRESULT>(0x80040241));
    // The refused document carried the tag X; the stored one is still what the frame set.
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::tag"), L"PT 2");
    // Without a frame application tag the stored one stays.
    EXPECT_EQ(
        SetParameters(channel, HartChannelDocument(L"fdt:tag='PT 3' fdt:id='PV_Id' protectedByChannelAssignment='0'")),
        VARIANT_TRUE);
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::frameApplicationTag"), L"Plant A");
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::protectedByChannelAssignment"), L"0");
    BSTR tag = nullptr;
    channel->GetChannelTag(&tag);
    EXPECT_EQ(Take(tag), L"PT 3");
    // The DTM's own document is not validated: "true" reads as set, no flag as "0".
    ASSERT_EQ(
        channel->SetParameterXML(
            _bstr_t(HartChannelDocument(L"fdt:tag='PT 4' fdt:id='PV_Id' protectedByChannelAssignment='true'").c_str())
                .GetBSTR()),
        S_OK);
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::protectedByChannelAssignment"), L"1");
    // A second channel in the same data set keeps its values under its own id, so the flag "1"
    // just stored for PV_Id does not show here.
    CComPtr<CChannel> other = MakeProcessChannel(L"Other_Id");
    ASSERT_EQ(
        other->SetParameterXML(_bstr_t(HartChannelDocument(L"fdt:tag='PT 5' fdt:id='Other_Id'").c_str()).GetBSTR()),
        S_OK);
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::Other_Id::protectedByChannelAssignment"), L"0");
}

// Sends one bad request per case and expects the same outcome each time: false, the default tag
// still stored, nothing published and a single error text for the frame. The cases differ in which
// condition fails, and so in whether the handler is reached.
TEST_F(ChannelTest, RefusedChannelParametersChangeNothingAndTellTheFrame)
{
    struct Case {
        const char* name;
        std::wstring document;
        const wchar_t* protocol;
        bool handlerAccepts;
        bool lockable;
        DtmState state;
        // True only where the handler itself refuses. The other conditions, the data set lock
        // among them, come before it, so a handler is not shown a document that would fail anyway.
        bool handlerAsked;
    };
    // Free of faults, so the cases that use it fail for their protocol, handler, lock or state
    // alone.
    const std::wstring valid = HartChannelDocument(L"fdt:tag='NEW' fdt:id='PV_Id' protectedByChannelAssignment='0'");
    const Case cases[] = {
        {"another id", HartChannelDocument(L"fdt:tag='NEW' fdt:id='Other' protectedByChannelAssignment='0'"), kHart,
         true, true, DtmStateOnline, false},
        {"tag with slash", HartChannelDocument(L"fdt:tag='A/B' fdt:id='PV_Id' protectedByChannelAssignment='0'"), kHart,
         true, true, DtmStateOnline, false},
        {"not well-formed", L"<FDT><FDTChannel", kHart, true, true, DtmStateOnline, false},
        {"unsupported protocol", valid, L"036D1499-387B-11D4-86E1-00E0987270B9", true, true, DtmStateOnline, false},
        {"refused by the handler", valid, kHart, false, true, DtmStateOnline, true},
        {"not valid", HartChannelDocument(L"fdt:tag='NEW' fdt:id='PV_Id' protectedByChannelAssignment='x'"), kHart,
         true, true, DtmStateOnline, false},
        {"data set not lockable", valid, kHart, true, false, DtmStateOnline, false},
        {"state refuses", valid, kHart, true, true, DtmStateNewCreated, false},
    };
    for (const Case& c : cases) {
        // Each case has its own owner and handler, so the counts start at zero. Both are declared
        // before the channel, which is therefore released first and never holds a pointer to a
        // dead owner.
        Owner owner;
        owner.m_lockable = c.lockable;
        owner.m_machine.SetState(c.state, true, L"");
        Handler handler;
        handler.m_accept = c.handlerAccepts;
        CComPtr<IFdtChannel> created;
        CreateChannel(ChannelTypeProcess, &owner, nullptr, &handler, nullptr, &created);
        auto* channel = static_cast<CChannel*>(created.p);
        channel->SetChannelId(_bstr_t(L"PV_Id").GetBSTR());
        channel->AddSupportedProtocol(_bstr_t(kHart).GetBSTR(), _bstr_t(L"HART").GetBSTR());
        VARIANT_BOOL result = -2;
        channel->SetChannelParameters(nullptr, _bstr_t(c.protocol).GetBSTR(), _bstr_t(c.document.c_str()).GetBSTR(),
                                      &result);
        EXPECT_EQ(result, VARIANT_FALSE) << c.name;
        // CHANNEL_TAG is the default that SetChannelId stored; NEW or A/B here would mean that a
        // refused document was partly taken over.
        EXPECT_EQ(owner.Item(L"ChannelProperty::PV_Id::tag"), L"CHANNEL_TAG") << c.name;
        // Compares the two counts and fixes neither: the unlockable data set gives 0 and 0, while
        // the handler's refusal comes after the lock and gives 1 and 1. A missing unlock on that
        // path would leave the data set locked.
        EXPECT_EQ(owner.m_unlocks, owner.m_locks) << c.name;
        EXPECT_EQ(owner.m_publishes, 0) << c.name;
        EXPECT_EQ(owner.m_errors, std::vector<std::wstring>{L"Channel parameters not accepted"}) << c.name;
        EXPECT_EQ(handler.m_accepted.size(), c.handlerAsked ? 1u : 0u) << c.name;
    }
}

// Covers the DTM's own document, which meets neither handler nor lock. Without an id both reading
// and writing fail, since the property keys are built from it.
TEST_F(ChannelTest, SetParameterXmlChecksItsOwnDocument)
{
    CComPtr<IFdtChannel> created;
    CreateChannel(ChannelTypeProcess, &m_owner, nullptr, nullptr, nullptr, &created);
    auto* fresh = static_cast<CChannel*>(created.p);
    // The low word 0x210 is 528 in decimal; the channel has no id yet.
    EXPECT_EQ(fresh->SetParameterXML(_bstr_t(HartChannelDocument(L"fdt:tag='A' fdt:id='X'").c_str()).GetBSTR()),
              static_cast<HRESULT>(0x80040210));
    BSTR text = nullptr;
    EXPECT_EQ(fresh->GetParameterXML(&text), static_cast<HRESULT>(0x80040210));
    // The channel still has no id, so the null pointer is noticed before the missing id.
    EXPECT_EQ(fresh->GetParameterXML(nullptr), E_POINTER);

    CComPtr<CChannel> channel = MakeProcessChannel();
    for (const std::wstring& refused :
         {HartChannelDocument(L"fdt:tag='A/B' fdt:id='PV_Id'"), std::wstring(L"<FDT><FDTChannel")}) {
        // The low word 0x20E is 526 in decimal, the same code the bus information tests expect for
        // text that is not well-formed.
        EXPECT_EQ(channel->SetParameterXML(_bstr_t(refused.c_str()).GetBSTR()), static_cast<HRESULT>(0x8004020E));
        EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::tag"), L"CHANNEL_TAG");
    }
    // A refused protection flag leaves the document and every property as they were.
    EXPECT_EQ(
        channel->SetParameterXML(
            _bstr_t(HartChannelDocument(L"fdt:tag='B' fdt:id='PV_Id' protectedByChannelAssignment='maybe'").c_str())
                .GetBSTR()),
        static_cast<HRESULT>(0x8004020E));
    EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::tag"), L"CHANNEL_TAG");
    // No document was accepted so far, so the channel answers with the basic one it builds itself.
    // Finding FDTBasicChannel shows that none of the refused texts was kept.
    channel->GetParameterXML(&text);
    EXPECT_NE(Take(text).find(L"FDTBasicChannel"), std::wstring::npos);
}

// Documents are kept and looked up by their text, so a refused one must not be found as if it had
// loaded. Each text is sent twice, and the second attempt has to give the same code and the same
// log records.
TEST_F(ChannelTest, ARefusedDocumentIsRefusedAlikeEachTime)
{
    CComPtr<CChannel> channel = MakeProcessChannel();
    const std::wstring refusedTexts[] = {
        HartChannelDocument(L"fdt:tag='A/B' fdt:id='PV_Id'"), L"<FDT><FDTChannel",
        HartChannelDocument(L"fdt:tag='B' fdt:id='PV_Id' protectedByChannelAssignment='maybe'")};
    for (const std::wstring& refused : refusedTexts) {
        std::vector<Testing::LogRecord> first;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Leaves only this attempt's records to compare; without it the second list would also
            // contain the first.
            m_logger.Clear();
            EXPECT_EQ(channel->SetParameterXML(_bstr_t(refused.c_str()).GetBSTR()), static_cast<HRESULT>(0x8004020E));
            EXPECT_EQ(m_owner.Item(L"ChannelProperty::PV_Id::tag"), L"CHANNEL_TAG");
            const std::vector<Testing::LogRecord> records = m_logger.Records();
            ASSERT_FALSE(records.empty());
            if (attempt == 0) {
                first = records;
                continue;
            }
            // ASSERT and not EXPECT, because the loop below indexes both lists with the same
            // counter.
            ASSERT_EQ(records.size(), first.size());
            for (std::size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(records[i].message, first[i].message);
                EXPECT_EQ(records[i].details, first[i].details);
            }
        }
    }
}

TEST_F(ChannelTest, ChannelsGivenTheSameDocumentEachChangeOnlyTheirOwn)
{
    // What one channel writes into its document reaches neither the channels made after it nor
    // the values they store.
    const std::wstring document =
        HartChannelDocument(L"fdt:tag='Shared' fdt:id='PV_Id' protectedByChannelAssignment='0'", L"Plant S");
    // The owners stay alive until the end of the test, behind pointers so that growing the vector
    // does not move them. Each channel is released at the end of its round.
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < 3; ++i) {
        Owner& owner = *owners.emplace_back(std::make_unique<Owner>());
        CComPtr<IFdtChannel> created;
        ASSERT_EQ(CreateChannel(ChannelTypeProcess, &owner, nullptr, nullptr, nullptr, &created), S_OK);
        CComPtr<CChannel> channel(static_cast<CChannel*>(static_cast<IFdtChannel*>(created.p)));
        channel->SetChannelId(_bstr_t(L"PV_Id").GetBSTR());
        ASSERT_EQ(channel->SetParameterXML(_bstr_t(document.c_str()).GetBSTR()), S_OK);
        // If the rounds shared one loaded document, the second would read "Own 0" and "Plant X"
        // here, the values the first round wrote into its channel.
        EXPECT_EQ(owner.Item(L"ChannelProperty::PV_Id::tag"), L"Shared") << i;
        EXPECT_EQ(owner.Item(L"ChannelProperty::PV_Id::frameApplicationTag"), L"Plant S") << i;

        const std::wstring tag = L"Own " + std::to_wstring(i);
        channel->SetChannelTag(_bstr_t(tag.c_str()).GetBSTR());
        // Written past the channel, straight into the data set. The text read next must show Plant
        // X, so GetParameterXML takes the value from the data set and not from the document it was
        // given.
        owner.m_repository.SetItem(L"ChannelProperty::PV_Id::frameApplicationTag", CComVariant(L"Plant X"));
        BSTR text = nullptr;
        ASSERT_EQ(channel->GetParameterXML(&text), S_OK);
        const std::wstring written = Take(text);
        EXPECT_NE(written.find(L"fdt:tag=\"" + tag + L"\""), std::wstring::npos) << written;
        EXPECT_NE(written.find(L"frameApplicationTag=\"Plant X\""), std::wstring::npos) << written;
    }
}

// Stores one document by its text and asks for it twice with equal texts at other addresses. The
// comparisons are of pointers, as equal contents would not show whether a copy was made.
TEST_F(ChannelTest, TheKeptDocumentsHandOutTheirOneCopyOfTheText)
{
    // The channels of every instance of a DTM that wait with the same text for their document
    // refer to this one copy instead of holding a copy each.
    const std::wstring document =
        HartChannelDocument(L"fdt:tag='Kept' fdt:id='PV_Kept' protectedByChannelAssignment='0'", L"Plant K");
    const _bstr_t kept(document.c_str());
    CComPtr<IXMLDOMDocument2> loaded = GetXMLLoader()->LoadFromString(kept, false, nullptr);
    ASSERT_TRUE(loaded);
    // The values are stored in the order tag, protection flag, frame application tag, so index 2
    // below is Plant K. The store is shared by the process, and the id PV_Kept keeps this text
    // apart from those of other tests.
    CChannelDocuments::Shared().Keep(kept, loaded, {_bstr_t(L"Kept"), _bstr_t(L"0"), _bstr_t(L"Plant K")});

    for (int i = 0; i < 2; ++i) {
        // A new string in each round, so its buffer cannot be the kept one.
        const _bstr_t asked(document.c_str());
        std::vector<_bstr_t> values;
        _bstr_t text;
        ASSERT_TRUE(CChannelDocuments::Shared().FindValues(asked, values, &text)) << i;
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[2].wstr(), L"Plant K");
        EXPECT_EQ(text.wstr(), document);
        EXPECT_EQ(text.c_str(), kept.c_str()) << i;
        EXPECT_NE(text.c_str(), asked.c_str()) << i;
    }
}

TEST_F(ChannelTest, SupportedProtocolsAndTheParametersOfOtherProtocols)
{
    CComPtr<IFdtChannel> created;
    CreateChannel(ChannelTypeProcess, &m_owner, nullptr, nullptr, nullptr, &created);
    auto* channel = static_cast<CChannel*>(created.p);
    BSTR text = nullptr;
    // The list of protocols also needs the id. The out parameter must be null after the failure,
    // or a caller might free a stale pointer.
    EXPECT_EQ(channel->GetSupportedProtocolsXML(&text), static_cast<HRESULT>(0x80040210));
    EXPECT_EQ(text, nullptr);
    channel->SetChannelId(_bstr_t(L"PV_Id").GetBSTR());
    channel->AddSupportedProtocol(_bstr_t(kHart).GetBSTR(), _bstr_t(L"HART").GetBSTR());
    // The same protocol is added again on purpose: the text searched for below ends with the start
    // of another BusCategory, so a repeated call yields a second entry and is not merged.
    channel->AddSupportedProtocol(_bstr_t(kHart).GetBSTR(), _bstr_t(L"HART").GetBSTR());
    EXPECT_EQ(channel->GetSupportedProtocolsXML(&text), S_OK);
    const std::wstring protocols = Take(text);
    EXPECT_NE(protocols.find(L"<fdt:BusCategory busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" "
                             L"busCategoryName=\"HART\"><fdt:CommunicationTypeEntry communicationType=\"supported\"/>"
                             L"</fdt:BusCategory><fdt:BusCategory"),
              std::wstring::npos)
        << protocols;
    // Identifiers are compared without regard to case; the one below differs by a single digit and
    // is another protocol.
    EXPECT_TRUE(channel->IsProtocolSupported(L"036d1498-387b-11d4-86e1-00e0987270b9"));
    EXPECT_FALSE(channel->IsProtocolSupported(L"036D1499-387B-11D4-86E1-00E0987270B9"));

    // Another protocol gets the basic document with the stored tag and the id, and a warning.
    m_logger.Clear();
    // An unsupported protocol is no failure: the call still returns S_OK, which the helper
    // expects, and the caller gets a usable basic document.
    const std::wstring basic = Parameters(channel, L"036D1499-387B-11D4-86E1-00E0987270B9");
    EXPECT_NE(basic.find(L"<FDTBasicChannel fdt:tag=\"CHANNEL_TAG\" fdt:id=\"PV_Id\"/>"), std::wstring::npos) << basic;
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // logged.
    ASSERT_FALSE(m_logger.Records().empty());
    EXPECT_EQ(m_logger.Records().back().message,
              L"Protocol is not supported. Did you forget to call AddSupportedProtocol()?");
    // A handler's answer wins, "UNSUPPORTED" means none.
    Handler handler;
    CComPtr<CChannel> handled = MakeProcessChannel(L"Other_Id", &handler);
    handler.m_parameters = L"<FDT>own</FDT>";
    EXPECT_EQ(Parameters(handled), L"<FDT>own</FDT>");
    // The lower-case spelling shows that the word is recognised in any case. The frame then gets a
    // null text, not an empty one.
    handler.m_parameters = L"unsupported";
    EXPECT_EQ(Parameters(handled), L"<null>");
}

// Two channels begin with the same protocol list, and each adds a second protocol. A third, made
// afterwards, must still have the first list alone, which fails if the channels write into one
// common document.
TEST_F(ChannelTest, ChannelsWithTheSameFirstProtocolEachAddOnlyToTheirOwn)
{
    const auto protocols = [](CChannel* channel) {
        BSTR text = nullptr;
        EXPECT_EQ(channel->GetSupportedProtocolsXML(&text), S_OK);
        return Take(text);
    };
    const wchar_t* const other = L"036D1499-387B-11D4-86E1-00E0987270B9";
    CComPtr<CChannel> first = MakeProcessChannel(L"First_Id");
    CComPtr<CChannel> second = MakeProcessChannel(L"Second_Id");
    const std::wstring hartOnly = protocols(first);
    EXPECT_EQ(protocols(second), hartOnly);
    first->AddSupportedProtocol(_bstr_t(other).GetBSTR(), _bstr_t(L"Other").GetBSTR());
    second->AddSupportedProtocol(_bstr_t(other).GetBSTR(), _bstr_t(L"Other").GetBSTR());
    // Made only now, after both additions, because an earlier channel would not show a changed
    // template.
    CComPtr<CChannel> third = MakeProcessChannel(L"Third_Id");
    EXPECT_EQ(protocols(third), hartOnly);
    EXPECT_FALSE(third->IsProtocolSupported(other));
    for (CChannel* channel : {first.p, second.p}) {
        const std::wstring both = protocols(channel);
        EXPECT_NE(both.find(L"busCategoryName=\"HART\""), std::wstring::npos) << both;
        EXPECT_NE(both.find(L"busCategoryName=\"Other\""), std::wstring::npos) << both;
        EXPECT_TRUE(channel->IsProtocolSupported(other));
    }
}

// The state Online allows the question and Running does not, but the HRESULT is S_OK in both. A
// caller can recognise the refusal only by the null text.
TEST_F(ChannelTest, FailSafeDataIsAskedInTheStatesThatAllowIt)
{
    CComPtr<CChannel> channel = Make(ChannelTypeCommunication, L"C_Id", nullptr, nullptr);
    BSTR text = nullptr;
    EXPECT_EQ(channel->GetFailSafeData(nullptr, &text), S_OK);
    EXPECT_NE(Take(text).find(L"x-schema:FDTFailSafeDataSchema.xml"), std::wstring::npos);
    // Preset to true so that the expected false must come from the call.
    VARIANT_BOOL has = VARIANT_TRUE;
    channel->HasFailSafeData(nullptr, &has);
    EXPECT_EQ(has, VARIANT_FALSE);
    m_owner.m_machine.SetState(DtmStateRunning, true, L"");
    EXPECT_EQ(channel->GetFailSafeData(nullptr, &text), S_OK);
    // Take has already freed the earlier text, so the call must overwrite the variable; otherwise
    // it would still point to freed memory.
    EXPECT_EQ(text, nullptr);
    BSTR path = nullptr;
    channel->GetChannelPath(&path);
    EXPECT_EQ(Take(path), L"DTM_1/C_Id") << "the channel path is allowed in Running";
}

// Sends each kind of communication call once and compares the handler's list with the order of the
// calls. Before forwarding, a channel looks at the protocol of a connect and at the state.
TEST_F(ChannelTest, CommunicationCallsGoToTheHandlerAfterTheChecks)
{
    CommunicationHandler communication;
    CComPtr<CChannel> channel = Make(ChannelTypeGateway, L"G_Id", nullptr, &communication);
    VARIANT_BOOL result = VARIANT_FALSE;
    _bstr_t doc(L"<FDT/>");
    channel->ConnectRequest(nullptr, _bstr_t(L"i1").GetBSTR(),
                            _bstr_t(L"036d1498-387b-11d4-86e1-00e0987270b9").GetBSTR(), doc.GetBSTR(), &result);
    EXPECT_EQ(result, VARIANT_TRUE);
    result = VARIANT_FALSE;
    // The result was false before this call, so it proves little by itself; the evidence is that
    // "connect i2" is missing from the handler's list.
    channel->ConnectRequest(nullptr, _bstr_t(L"i2").GetBSTR(),
                            _bstr_t(L"036D1499-387B-11D4-86E1-00E0987270B9").GetBSTR(), doc.GetBSTR(), &result);
    EXPECT_EQ(result, VARIANT_FALSE) << "a protocol the channel does not carry";
    channel->DisconnectRequest(doc.GetBSTR(), doc.GetBSTR(), &result);
    channel->TransactionRequest(doc.GetBSTR(), doc.GetBSTR(), &result);
    channel->SequenceBegin(doc.GetBSTR(), &result);
    channel->SequenceStart(doc.GetBSTR(), &result);
    channel->SequenceEnd(doc.GetBSTR(), &result);
    channel->Abort(doc.GetBSTR());
    // The two overloads reach different handler methods: with one text it is the sub-topology
    // scan, with two it is the scan.
    channel->ScanRequest(doc.GetBSTR(), &result);
    channel->ScanRequest(doc.GetBSTR(), doc.GetBSTR(), &result);
    channel->CancelAction(doc.GetBSTR(), &result);
    EXPECT_EQ(communication.m_calls, (std::vector<std::wstring>{L"connect i1", L"disconnect", L"transaction",
                                                                L"sequence begin", L"sequence start", L"sequence end",
                                                                L"abort", L"sub-topology scan", L"scan", L"cancel"}));
    // The context is the pointer given to CreateChannel, handed back unchanged with each call. Its
    // target is not read; only the address counts.
    for (void* context : communication.m_contexts)
        EXPECT_EQ(context, &m_context);
    BSTR protocols = nullptr;
    channel->GetSupportedProtocols(&protocols);
    EXPECT_NE(Take(protocols).find(L"busCategoryName=\"HART\""), std::wstring::npos);

    // A state that does not admit the call: the handler is not asked.
    m_owner.m_machine.SetState(DtmStateConfigured, true, L"");
    communication.m_calls.clear();
    channel->ConnectRequest(nullptr, _bstr_t(L"i3").GetBSTR(), _bstr_t(kHart).GetBSTR(), doc.GetBSTR(), &result);
    EXPECT_TRUE(communication.m_calls.empty());
    // The state still forbids a connect, but null arguments give E_POINTER and not the quiet
    // refusal seen above.
    EXPECT_EQ(channel->ConnectRequest(nullptr, nullptr, nullptr, nullptr, nullptr), E_POINTER);
}

// A channel may be created without handlers. Its calls then still succeed as COM calls and report
// the lack through their results; whether a log record is written as well depends on the call.
TEST_F(ChannelTest, WithoutHandlersTheCallsAnswerFalseAndLog528)
{
    CComPtr<CChannel> channel = Make(ChannelTypeGateway, L"G_Id", nullptr, nullptr);
    VARIANT_BOOL result = VARIANT_TRUE;
    m_logger.Clear();
    // The null texts do not matter here, as the missing handler ends the call first. The result
    // starts as true and has to be overwritten.
    channel->TransactionRequest(nullptr, nullptr, &result);
    EXPECT_EQ(result, VARIANT_FALSE);
    ASSERT_EQ(m_logger.Records().size(), 1u);
    EXPECT_EQ(m_logger.Records()[0].message, L"Class is not initialized");
    EXPECT_EQ(m_logger.Records()[0].source, L"PT-101");
    m_logger.Clear();
    // Child notifications and the question about removal are quiet without a handler, unlike the
    // communication call above: the log must still be empty after both.
    channel->ValidateRemoveChild(_bstr_t(L"child").GetBSTR(), &result);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(channel->OnAddChild(_bstr_t(L"child").GetBSTR()), S_OK);
    EXPECT_TRUE(m_logger.Records().empty());
    BSTR list = nullptr;
    // Without a handler the list comes back as an empty text, not as null, and one record is
    // logged.
    channel->SetChildrenAdresses(_bstr_t(L"<FDT/>").GetBSTR(), &list);
    EXPECT_EQ(Take(list), L"");
    EXPECT_EQ(m_logger.Records().size(), 1u);
}

// Builds the part of a child's parameters that matters for its acceptance: the bus categories
// below the device type. The caller supplies the entries, so a case decides which protocols the
// child names and how.
std::wstring ChildDocument(const std::wstring& categories)
{
    return L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType><fdt:BusCategories>" + categories +
           L"</fdt:BusCategories></fdt:DtmDeviceType></FDT>";
}

// A child is accepted if one of its categories is a protocol of the channel and is marked as
// required. A category without any CommunicationTypeEntry counts as required; one that is merely
// supported does not, since the child would offer the protocol and not need it.
TEST_F(ChannelTest, AChildIsAcceptedOnlyForAProtocolItRequiresAndTheChannelCarries)
{
    const std::wstring hart = kHart;
    struct Case {
        const char* name;
        std::wstring document; // empty: the child has no IDtmParameter
        bool known;
        bool accepted;
    };
    // The spelling "required" is compared with case, unlike the protocol identifiers, so
    // "Required" is refused. In the last two cases the child fails before its categories can be
    // read: LoadDTM throws for the unknown one, GetParameterDocument for the one with the empty
    // text.
    const Case cases[] = {
        {"required",
         ChildDocument(L"<fdt:BusCategory busCategory='" + hart +
                       L"'><fdt:CommunicationTypeEntry communicationType='required'/></fdt:BusCategory>"),
         true, true},
        {"no entry", ChildDocument(L"<fdt:BusCategory busCategory='" + hart + L"'/>"), true, true},
        {"supported only",
         ChildDocument(L"<fdt:BusCategory busCategory='" + hart +
                       L"'><fdt:CommunicationTypeEntry communicationType='supported'/>"
                       L"</fdt:BusCategory>"),
         true, false},
        {"Required in capitals",
         ChildDocument(L"<fdt:BusCategory busCategory='" + hart +
                       L"'><fdt:CommunicationTypeEntry communicationType='Required'/>"
                       L"</fdt:BusCategory>"),
         true, false},
        {"another protocol", ChildDocument(L"<fdt:BusCategory busCategory='036D1499-387B-11D4-86E1-00E0987270B9'/>"),
         true, false},
        {"unknown child", L"", false, false},
        {"no parameter interface", L"", true, false},
    };
    for (const Case& c : cases) {
        Handler handler;
        CComPtr<CChannel> channel = Make(ChannelTypeGateway, L"G_Id", &handler, nullptr);
        // The owner is shared by the cases, so the entry is replaced or erased each time; one left
        // over from the case before would make the unknown child known.
        if (c.known)
            m_owner.m_children[L"child"] = c.document;
        else
            m_owner.m_children.erase(L"child");
        m_owner.m_released.clear();
        VARIANT_BOOL result = -2;
        EXPECT_EQ(channel->ValidateAddChild(_bstr_t(L"child").GetBSTR(), &result), S_OK);
        EXPECT_EQ(result, c.accepted ? VARIANT_TRUE : VARIANT_FALSE) << c.name;
        // The handler has the last word and is asked only about children whose protocol fits.
        EXPECT_EQ(handler.m_calls.size(), c.accepted ? 1u : 0u) << c.name;
        // The fake counts explicit ReleaseDTM calls only, and a refused child sees none. The real
        // proxy gives such a child back in its destructor, which the proxy's own tests cover.
        EXPECT_EQ(m_owner.m_released.size(), c.accepted ? 1u : 0u) << c.name;
    }
    Handler handler;
    CComPtr<CChannel> channel = Make(ChannelTypeGateway, L"G_Id", &handler, nullptr);
    // Adding and removing are notifications: they reach the handler with the channel's id and
    // without the protocol comparison above. The child's document is empty at this point and no
    // error results.
    channel->OnAddChild(_bstr_t(L"child").GetBSTR());
    channel->OnRemoveChild(_bstr_t(L"child").GetBSTR());
    VARIANT_BOOL result = VARIANT_FALSE;
    channel->ValidateRemoveChild(_bstr_t(L"child").GetBSTR(), &result);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(handler.m_calls,
              (std::vector<std::wstring>{L"added child at G_Id", L"removed child at G_Id", L"validate remove child"}));
}

// The frame passes a device list, the handler writes the address 5 into it, and the channel
// returns the changed text after validating it against the device list schema.
TEST_F(ChannelTest, TheChildrensAddressesComeFromTheHandlerAndAreValidated)
{
    Handler handler;
    CComPtr<CChannel> channel = Make(ChannelTypeGateway, L"G_Id", &handler, nullptr);
    const _bstr_t list(L"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList><Device systemTag='child'/>"
                       L"</DeviceList></FDT>");
    BSTR result = nullptr;
    channel->SetChildrenAdresses(list.GetBSTR(), &result);
    EXPECT_NE(Take(result).find(L"<Device systemTag=\"child\" busAddress=\"5\"/>"), std::wstring::npos);
    // The handler finds no Device and changes nothing, so the refusal comes from the validation
    // alone. The caller gets an empty text and not the list it sent.
    channel->SetChildrenAdresses(_bstr_t(L"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><Other/></FDT>").GetBSTR(),
                                 &result);
    EXPECT_EQ(Take(result), L"") << "a list that does not validate";
}

} // namespace
