// The DTM base and the frame's topology: the protocols a child DTM requires, the child nodes below
// a channel, and the creation and deletion of children, with frames that offer the topology
// service, lack it or refuse it.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/base/tests/TopologyTestSupport.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Topology;

namespace {

// The tags stand at different depths, child-1 directly below the root and child-2 inside a Node,
// so a search of the root's direct children alone would miss the second.
const wchar_t* const kTwoChildren =
    L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmSystemTag systemTag='child-1'/>"
    L"<Node><DtmSystemTag systemTag='child-2'/></Node></FDT>";

// The FDT schemas of the test frame, which validate the protocols documents.
void LoadFdtSchemas()
{
    const char* data = std::getenv("ZELK_TEST_DATA");
    // Widens the path char by char, which is right for plain ASCII paths. Without the variable the
    // schemas are looked up relative to the working directory.
    const std::wstring folder = data ? std::wstring(data, data + std::strlen(data)) : std::wstring(L".");
    // The static is initialised once per process, so the schemas are loaded by the first test and
    // later tests reuse the result, a failed one included.
    static const bool loaded =
        GetXMLLoader()->AddSchemasFromFolder(_bstr_t(folder + L"/../../../../tools/testframe/schemas"), false);
    ASSERT_TRUE(loaded);
}

struct Failure {
    WORD code = 0;
    std::wstring message;
};

// Turns a framework error into a value that can be compared, with code 0 and an empty message if
// the call succeeds. Exceptions of other types are not caught here and fail the test in
// GoogleTest.
Failure FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CBaseException& e) {
        return {e.GetErrorCode(), e.GetMessage().wstr()};
    }
    return {};
}

// The device-specific DTM with one channel "HART" at the path "DTM/HART".
class ChannelDtm : public Testing::TestDtm {
public:
    using TestDtm::TestDtm;
    // Replaces the null collection of TestDtm, so that channel names can be resolved to paths.
    // Each call hands out the same collection.
    CComPtr<IChannelCollection> OnCreateChannelCollection() override { return channels; }
    CComPtr<IChannelCollection> channels;
};

class DTMBaseTopologyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // COM has to be initialised on this thread before the frame and the DTM are used. TearDown
        // uninitialises it last, after they are gone.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        LoadFdtSchemas();
        CComPtr<NamedChannels> collection(new NamedChannels);
        collection->channels[L"HART"] = new PathChannel(L"DTM/HART");
        dtm = std::make_unique<ChannelDtm>(factory);
        // Set before Initialize, so that the collection is there whenever the base asks for it.
        dtm->channels = collection.p;
        ASSERT_TRUE(dtm->Initialize(nullptr, nullptr));
        frame = new TopologyFrame;
        // The count is shared by the whole process, so the test compares it with this starting
        // value and does not expect zero.
        obtainedBefore = CDTMBaseImpl::GetObtainedDTMCount();
    }
    void TearDown() override
    {
        // Checked before Terminate, so the operations under test must have given their DTMs back
        // themselves and not left it to the shutdown.
        EXPECT_EQ(CDTMBaseImpl::GetObtainedDTMCount(), obtainedBefore) << "every obtained DTM was given back";
        dtm->Terminate();
        dtm.reset();
        // Drops the fixture's reference while COM is still initialised. As a member the pointer
        // would otherwise be released only after CoUninitialize.
        frame = nullptr;
        CoUninitialize();
    }
    CDTMBaseImpl& Impl() { return *dtm->GetImpl(); }
    // Brings the DTM to the state in which it knows its frame, under the tag "me", which is why
    // that tag appears in the frame's recorded calls. An assertion that fails here leaves only
    // this helper, and the test goes on.
    void Environment(IFdtContainer* container)
    {
        ASSERT_EQ(dtm->_InitNew(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(dtm->_Environment(_bstr_t(L"me"), container, &result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
    }
    std::size_t Records(LogLevel level, const std::wstring& message)
    {
        std::size_t count = 0;
        for (const Testing::LogRecord& record : logger.Records())
            count += record.level == level && record.message == message ? 1 : 0;
        return count;
    }

    Testing::ScopedCapturingLogger logger;
    // Declared before dtm and therefore destroyed after it, so the factory outlives the DTM that
    // was built with it.
    Testing::FakeFactory factory;
    std::unique_ptr<ChannelDtm> dtm;
    CComPtr<TopologyFrame> frame;
    LONG obtainedBefore = 0;
};

// The three operations that raise, each with a first tag already in the list.
struct RaisingOperation {
    const char* name;
    std::function<void(IContainerServices&, const wchar_t* channel)> call;
};

// Lets a test put the same failure to all three operations in a loop. Only the channel varies; the
// child arguments are fixed, and the tags that GetChildren collects are dropped because only the
// error is of interest.
std::vector<RaisingOperation> RaisingOperations()
{
    return {
        {"GetChildren",
         [](IContainerServices& impl, const wchar_t* channel) {
             std::vector<_bstr_t> tags;
             impl.GetChildren(channel, tags);
         }},
        {"CreateChild",
         [](IContainerServices& impl, const wchar_t* channel) { impl.CreateChild(channel, L"<child/>"); }},
        {"DeleteChild",
         [](IContainerServices& impl, const wchar_t* channel) { impl.DeleteChild(channel, L"child-1"); }},
    };
}

TEST_F(DTMBaseTopologyTest, WithoutTheFramesTopologyNothingIsFound)
{
    CComPtr<PlainFrame> plain(new PlainFrame);
    // Before the frame gave a container, and with a container that lacks the topology.
    for (IFdtContainer* container : {static_cast<IFdtContainer*>(nullptr), static_cast<IFdtContainer*>(plain.p)}) {
        SCOPED_TRACE(container ? "container without topology" : "no container");
        // The first pass runs before any container was handed over, the second after the plain one
        // was. Their order matters, as both use the same DTM.
        if (container)
            Environment(container);
        // Makes the count of warnings below apply to this pass alone. Without it the second pass
        // would find two.
        logger.Clear();
        // An entry already in the list shows that GetLinkedDTMs neither clears nor extends it when
        // it finds no topology.
        std::vector<_bstr_t> tags{L"kept"};
        Impl().GetLinkedDTMs(L"me", L"DTM/HART", tags);
        EXPECT_EQ(tags.size(), 1u);
        // The message is compared letter for letter, its spelling included, so the text here and
        // the logged one have to change together.
        EXPECT_EQ(Records(LOG_LEVEL_WARNING, L"Container application does not suppoert IFdtTopology"), 1u);
        for (const RaisingOperation& operation : RaisingOperations()) {
            SCOPED_TRACE(operation.name);
            const Failure failure = FailureOf([&] { operation.call(Impl(), L"HART"); });
            EXPECT_EQ(failure.code, 540);
            // The message of error 540 names the interface that could not be had.
            EXPECT_EQ(failure.message, L"IFdtTopology");
        }
        EXPECT_FALSE(Impl().IsProtocolRequired(L"child-1", kHart));
    }
}

TEST_F(DTMBaseTopologyTest, ARefusedConditionStopsEveryCallBeforeTheFrame)
{
    Environment(frame);
    // The frame has children to offer, so an empty list below means that it was not asked, not
    // that it had none.
    frame->childNodes = kTwoChildren;
    // Comes after Environment, which asserts that the DTM accepts its frame, so only the calls
    // that follow meet the refusal.
    Impl().SetFdtVersion(1); // FDT 1.2.1 refuses the topology before the DTM is configured
    logger.Clear();
    for (const RaisingOperation& operation : RaisingOperations()) {
        SCOPED_TRACE(operation.name);
        EXPECT_EQ(FailureOf([&] { operation.call(Impl(), L"HART"); }).code, 525);
    }
    std::vector<_bstr_t> tags;
    Impl().GetLinkedDTMs(L"me", L"DTM/HART", tags);
    EXPECT_TRUE(tags.empty());
    std::size_t errors = 0;
    for (const Testing::LogRecord& record : logger.Records())
        errors += record.level == LOG_LEVEL_ERROR ? 1 : 0;
    // The log was cleared before the loop, so the single error also shows that the three raising
    // operations did not log one of their own. They report by exception, and GetLinkedDTMs by the
    // log.
    EXPECT_EQ(errors, 1u) << "the refusal of GetLinkedDTMs is logged";
    EXPECT_TRUE(frame->calls.empty());
}

TEST_F(DTMBaseTopologyTest, AChannelTheDtmDoesNotHaveIsError582BeforeAnyFrameCall)
{
    Environment(frame);
    for (const RaisingOperation& operation : RaisingOperations()) {
        SCOPED_TRACE(operation.name);
        // SetUp gives the DTM the channel "HART" only, so this name cannot be resolved to a path,
        // and without a path there is nothing to ask the frame.
        EXPECT_EQ(FailureOf([&] { operation.call(Impl(), L"PROFIBUS"); }).code, 582);
    }
    EXPECT_TRUE(frame->calls.empty());
}

TEST_F(DTMBaseTopologyTest, ChildrenBelowAChannelAreAppendedInDocumentOrder)
{
    Environment(frame);
    frame->childNodes = kTwoChildren;
    std::vector<_bstr_t> tags{L"first"};
    Impl().GetChildren(L"HART", tags);
    // The caller names the channel "HART", and the frame receives the DTM's own tag and the
    // channel's path "DTM/HART".
    EXPECT_EQ(frame->calls, std::vector<std::wstring>{L"GetChildNodes(me,DTM/HART)"});
    // One entry was there and two are appended, so the new tags stand at the positions 1 and 2.
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[1].wstr(), L"child-1");
    EXPECT_EQ(tags[2].wstr(), L"child-2");

    // Here DtmSystemTag is only the value of an attribute. It must not count, as the search is for
    // elements of that name.
    frame->childNodes = L"<FDT><Node name='DtmSystemTag'/></FDT>";
    Impl().GetChildren(L"HART", tags);
    EXPECT_EQ(tags.size(), 3u) << "a document without system tags adds none";
}

TEST_F(DTMBaseTopologyTest, AFrameThatFailsTheChildNodeQuery)
{
    Environment(frame);
    frame->childNodesResult = E_FAIL;
    std::vector<_bstr_t> tags;
    const Failure failure = FailureOf([&] { Impl().GetChildren(L"HART", tags); });
    EXPECT_EQ(failure.code, 583);
    // The HRESULT is written as a signed decimal number: E_FAIL is 0x80004005, which is
    // -2147467259 in 32 bits.
    EXPECT_EQ(failure.message, L"IFdtTopology::GetChildren hr=-2147467259");

    frame->childNodesResult = S_OK;
    // The call itself succeeds now, so the error comes from reading the document. The tag before
    // the break must not reach the list, because a document that cannot be parsed adds nothing.
    frame->childNodes = L"<FDT><DtmSystemTag systemTag='x'>";
    EXPECT_EQ(FailureOf([&] { Impl().GetChildren(L"HART", tags); }).code, 526);
    EXPECT_TRUE(tags.empty());
}

TEST_F(DTMBaseTopologyTest, LinkedDtmsAreTheChildNodesOfTheGivenTagAndPath)
{
    Environment(frame);
    frame->childNodes = kTwoChildren;
    std::vector<_bstr_t> tags;
    // Tag and path go to the frame as given. "GW/CH1" is no channel of this DTM, so unlike in
    // GetChildren no channel lookup may take place.
    Impl().GetLinkedDTMs(L"gateway", L"GW/CH1", tags);
    EXPECT_EQ(frame->calls, std::vector<std::wstring>{L"GetChildNodes(gateway,GW/CH1)"});
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].wstr(), L"child-1");
    // Uses another default namespace than kTwoChildren, and the tag must be found all the same. It
    // is appended, which makes 2 + 1 = 3.
    frame->childNodes = L"<FDT xmlns='x-schema:DTMTopologySchema.xml'><DtmSystemTag systemTag='child-3'/></FDT>";
    Impl().GetLinkedDTMs(L"gateway", L"GW/CH1", tags);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[2].wstr(), L"child-3");
    tags.clear();
    frame->childNodes = kTwoChildren;

    // Failures are logged and add nothing.
    tags.clear();
    frame->childNodesResult = E_FAIL;
    logger.Clear();
    Impl().GetLinkedDTMs(L"gateway", L"GW/CH1", tags);
    ASSERT_EQ(Records(LOG_LEVEL_WARNING, L"IFdtContainer::GetChildNodes failed!"), 1u);
    // The failed call leaves its HRESULT in the details of the record, while the message stays the
    // same for each failure.
    EXPECT_EQ(logger.Records().back().details, L"-2147467259");
    frame->childNodesResult = S_OK;
    frame->childNodes = L"not xml";
    Impl().GetLinkedDTMs(L"gateway", L"GW/CH1", tags);
    EXPECT_TRUE(tags.empty());
    // A document that cannot be read is logged as an error, a failed call of the frame only as a
    // warning.
    EXPECT_EQ(logger.Records().back().level, LOG_LEVEL_ERROR);
}

TEST_F(DTMBaseTopologyTest, TheLinkedDtmListIsBoundToTheContainerServices)
{
    Environment(frame);
    frame->childNodes = kTwoChildren;
    CComPtr<ChildDtm> child(new ChildDtm);
    // Only child-2 can be handed out, so of the two tags in the document one ends up in the list.
    frame->dtms[L"child-2"] = child.p;
    Impl().GetLinkedDTMList().Refresh(L"me", L"DTM/HART", kHart);
    ASSERT_EQ(Impl().GetLinkedDTMList().GetCount(), 1) << "child-1 is unknown to the frame";
    // The list reports the tag "PT-1", not the system tag "child-2" under which the frame knows
    // the child.
    EXPECT_EQ(Impl().GetLinkedDTMList().GetAt(0)->GetTag().wstr(), L"PT-1");
    // The frame gets the DTM back although the list keeps an entry for it.
    EXPECT_EQ(frame->Count(L"ReleaseDtmForSystemTag(child-2)"), 1u);
}

TEST_F(DTMBaseTopologyTest, CreateChildAnswersTheFramesAnswer)
{
    Environment(frame);
    frame->created = L"<created/>";
    EXPECT_EQ(Impl().CreateChild(L"HART", L"<child/>").wstr(), L"<created/>");
    EXPECT_EQ(frame->calls, std::vector<std::wstring>{L"CreateChild(<child/>,DTM/HART)"});

    const std::pair<HRESULT, const wchar_t*> refusals[] = {{S_OK, L"IFdtTopology::CreateChild hr=0"},
                                                           {E_FAIL, L"IFdtTopology::CreateChild hr=-2147467259"}};
    for (const auto& [result, message] : refusals) {
        // Each case has exactly one reason to fail: success with an empty answer, or a failure
        // with a usable one. So neither the HRESULT nor the answer alone may decide, and hr=0 in
        // the message stands for the empty answer.
        frame->created = result == S_OK ? L"" : L"<created/>";
        frame->createResult = result;
        const Failure failure = FailureOf([&] { Impl().CreateChild(L"HART", L"<child/>"); });
        EXPECT_EQ(failure.code, 583);
        EXPECT_EQ(failure.message, message);
    }
}

TEST_F(DTMBaseTopologyTest, DeleteChildNeedsTheFramesConsent)
{
    Environment(frame);
    Impl().DeleteChild(L"HART", L"child-1");
    EXPECT_EQ(frame->calls, std::vector<std::wstring>{L"DeleteChild(child-1,DTM/HART)"});

    // As with CreateChild, each case has a single reason to fail: S_OK without consent gives hr=0,
    // and E_FAIL counts even though the answer is VARIANT_TRUE.
    const std::tuple<HRESULT, VARIANT_BOOL, const wchar_t*> refusals[] = {
        {S_OK, VARIANT_FALSE, L"IFdtTopology::DeleteChild hr=0"},
        {E_FAIL, VARIANT_TRUE, L"IFdtTopology::DeleteChild hr=-2147467259"}};
    for (const auto& [result, answer, message] : refusals) {
        frame->deleteResult = result;
        frame->deleted = answer;
        const Failure failure = FailureOf([&] { Impl().DeleteChild(L"HART", L"child-1"); });
        EXPECT_EQ(failure.code, 583);
        EXPECT_EQ(failure.message, message);
    }
}

TEST_F(DTMBaseTopologyTest, TheOperationsAreForwardedByTheDtmBase)
{
    Environment(frame);
    frame->childNodes = kTwoChildren;
    frame->created = L"<created/>";
    // Calls through the interface of the DTM itself, not through Impl as the other tests do, so
    // that the forwarding is covered as well.
    IContainerServices& services = *dtm;
    std::vector<_bstr_t> tags;
    services.GetChildren(L"HART", tags);
    services.GetLinkedDTMs(L"me", L"DTM/HART", tags);
    // Both operations append the same two children to one list, which makes four entries,
    // duplicates included.
    EXPECT_EQ(tags.size(), 4u);
    EXPECT_EQ(services.CreateChild(L"HART", L"<child/>").wstr(), L"<created/>");
    services.DeleteChild(L"HART", L"child-1");
    EXPECT_FALSE(services.IsProtocolRequired(L"nobody", kHart));
    EXPECT_EQ(frame->Count(L"DeleteChild"), 1u);
}

// Does without the fixture, since its SetUp would initialise the DTM and so create the
// implementation that has to be absent here.
TEST(DTMBaseWithoutImplementation, HasNoTopology)
{
    Testing::ScopedCapturingLogger logger;
    Testing::FakeFactory factory;
    ChannelDtm dtm(factory); // not initialised
    IContainerServices& services = dtm;
    std::vector<_bstr_t> tags;
    services.GetLinkedDTMs(L"me", L"DTM/HART", tags);
    EXPECT_TRUE(tags.empty());
    EXPECT_FALSE(services.IsProtocolRequired(L"child", kHart));
    for (const RaisingOperation& operation : RaisingOperations()) {
        SCOPED_TRACE(operation.name);
        // The error is the same as for a frame without topology, so callers need not tell the two
        // situations apart.
        EXPECT_EQ(FailureOf([&] { operation.call(services, L"HART"); }).code, 540);
    }
}

TEST_F(DTMBaseTopologyTest, IsProtocolRequiredComparesTheChildsRequiredBusCategories)
{
    Environment(frame);
    ChildDocument lowerCase;
    // The identifier in lower case has to match kHart, so the comparison must ignore case.
    lowerCase.categories = {{L"036d1498-387b-11d4-86e1-00e0987270b9", L"required"}};
    ChildDocument withoutEntry; // a category without communication type counts as required
    withoutEntry.categories = {{kHart, L""}};
    ChildDocument supportedOnly;
    supportedOnly.categories = {{kHart, L"supported"}};
    ChildDocument second;
    // The wanted category comes second, so the search must not end at the first required one.
    second.categories = {{L"036D1499-387B-11D4-86E1-00E0987270B9", L"required"}, {kHart, L"required"}};
    ChildDocument noDeviceType;
    noDeviceType.categories = {};

    struct Case {
        const char* name;
        std::function<ChildDtm*()> child; // null: the frame has no such DTM
        const wchar_t* protocol;
        bool required;
    };
    const Case cases[] = {
        {"unknown to the frame", nullptr, kHart, false},
        {"lower-case category", [&] { return new ChildDtm(lowerCase.Xml()); }, kHart, true},
        {"category without communication type", [&] { return new ChildDtm(withoutEntry.Xml()); }, kHart, true},
        {"supported only", [&] { return new ChildDtm(supportedOnly.Xml()); }, kHart, false},
        {"second category", [&] { return new ChildDtm(second.Xml()); }, kHart, true},
        {"another protocol", [&] { return new ChildDtm(second.Xml()); }, L"036D149A-387B-11D4-86E1-00E0987270B9",
         false},
        // The identifier is compared with the child's values, never made part of a query.
        {"query text as identifier", [&] { return new ChildDtm(lowerCase.Xml()); }, L"x' or 'a'='a", false},
        {"no bus categories", [&] { return new ChildDtm(noDeviceType.Xml()); }, kHart, false},
        {"malformed document", [] { return new ChildDtm(L"<FDT><fdt:DtmDeviceType"); }, kHart, false},
        {"failed call",
         [] {
             auto* child = new ChildDtm;
             child->getResult = E_FAIL;
             return child;
         },
         kHart, false},
        {"no IDtmParameter", [] { return new PlainDtm; }, kHart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the child and the calls of the previous case, so that the counts below belong to
        // this case alone.
        frame->dtms.clear();
        frame->calls.clear();
        // An empty std::function converts to false, and then no DTM is registered under the tag.
        if (c.child)
            frame->dtms[L"child"] = c.child();
        EXPECT_EQ(Impl().IsProtocolRequired(L"child", c.protocol), c.required);
        EXPECT_EQ(frame->Count(L"GetDtmForSystemTag"), 1u);
        // A child that was handed out has to be given back once whatever the outcome, so also
        // after a malformed document, a failed call or a missing interface. A child that the frame
        // does not know must not be released.
        EXPECT_EQ(frame->Count(L"ReleaseDtmForSystemTag"), c.child ? 1u : 0u);
    }
    // Sums up all eleven cases, as the log is not cleared in the loop. Five of them have a child
    // with a required category: lower-case, without communication type, second, another protocol
    // and query text.
    EXPECT_EQ(Records(LOG_LEVEL_LIBRARY_TRACE, L"Required protocols of the child DTM"), 5u);
}

TEST_F(DTMBaseTopologyTest, ADtmTheFrameDoesNotHandOutIsNotCounted)
{
    Environment(frame);
    frame->unknownAnswersNull = true; // S_OK without a DTM
    CComPtr<IDtm> none;
    Impl().GetDTMForSystemTag(none, L"nobody");
    EXPECT_EQ(none, nullptr);
    // S_OK alone must not raise the count. Counting a DTM that was not handed out would leave a
    // balance that no release could settle.
    EXPECT_EQ(CDTMBaseImpl::GetObtainedDTMCount(), obtainedBefore);
    EXPECT_FALSE(Impl().IsProtocolRequired(L"nobody", kHart));
    EXPECT_EQ(frame->Count(L"ReleaseDtmForSystemTag"), 0u);
}

} // namespace
