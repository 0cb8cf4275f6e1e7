// The list of linked child DTMs: rebuilt from the frame's child nodes, each item read from the
// child's parameter document, children that cannot be read left out, every child given back.
#include "dtmframework/base/LinkedDTMListImpl.h"
#include "dtmframework/base/tests/TopologyTestSupport.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

using namespace Topology;

namespace {

// Zero means that no framework error was thrown. The message is written only when one was caught,
// so otherwise the caller's string keeps its old content.
WORD ErrorCodeOf(const std::function<void()>& call, std::wstring* message = nullptr)
{
    try {
        call();
    } catch (const CBaseException& e) {
        if (message)
            *message = e.GetMessage().wstr();
        return e.GetErrorCode();
    }
    return 0;
}

ChildDocument Child(const std::wstring& tag, const std::wstring& name, const std::wstring& address)
{
    ChildDocument document;
    document.tag = tag;
    document.name = name;
    document.slaveAddress = address;
    return document;
}

class LinkedDTMListTest : public ::testing::Test {
protected:
    // The child is entered twice: under its system tag, where the frame finds the DTM, and in the
    // ordered list of linked nodes. A tag put only into the second is a node whose DTM cannot be
    // had.
    ChildDtm* AddChild(const std::wstring& systemTag, ChildDtm* child)
    {
        container.dtms[systemTag] = child;
        container.linked.push_back(systemTag);
        return child;
    }
    std::size_t Errors() const
    {
        std::size_t count = 0;
        for (const Testing::LogRecord& record : logger.Records())
            count += record.level == LOG_LEVEL_ERROR ? 1 : 0;
        return count;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // list goes before the container it was given, and the logger outlives both.
    Testing::ScopedCapturingLogger logger;
    ChildContainer container;
    CLinkedDTMListImpl list;
};

TEST_F(LinkedDTMListTest, RefreshBeforeInitializeIsError528)
{
    AddChild(L"a", new ChildDtm);
    EXPECT_EQ(ErrorCodeOf([&] { list.Refresh(L"me", L"DTM/HART", kHart); }), 528);
    EXPECT_EQ(list.GetCount(), 0);
    // The error comes before the frame is asked for anything.
    EXPECT_TRUE(container.queries.empty());
}

TEST_F(LinkedDTMListTest, EachReadableChildBecomesAnItemInTheFramesOrder)
{
    AddChild(L"a", new ChildDtm(Child(L"PT-A", L"PELTO A", L"1").Xml()));
    container.linked.push_back(L"missing"); // the frame names it but has no DTM for it
    AddChild(L"c", new ChildDtm(Child(L"PT-C", L"PELTO C", L"12").Xml()));
    list.Initialize(&container);
    list.Refresh(L"me", L"DTM/HART", L"036d1498-387b-11d4-86e1-00e0987270b9");

    EXPECT_EQ(container.queries, std::vector<std::wstring>{L"me|DTM/HART"});
    // The node without a DTM leaves no gap: PT-C is third in the frame's order but gets index 1.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->GetTag().wstr(), L"PT-A");
    EXPECT_EQ(list.GetAt(0)->GetDeviceTypeName().wstr(), L"PELTO A");
    EXPECT_EQ(list.GetAt(1)->GetTag().wstr(), L"PT-C");
    EXPECT_NE(list.GetAt(1)->GetBusInformation().wstr().find(L"slaveAddress=\"12\""), std::wstring::npos);
    EXPECT_EQ(Errors(), 1u) << "the child that could not be loaded is logged once";
    // Each DTM taken from the frame during the refresh must have been released again, or the frame
    // would keep the child loaded.
    EXPECT_EQ(container.Outstanding(), 0);
}

TEST_F(LinkedDTMListTest, ChildrenWithBadDocumentsAreLeftOut)
{
    ChildDocument untagged = Child(L"", L"PELTO", L"4");
    untagged.withTag = false;
    struct Case {
        const char* name;
        ChildDtm* child;
        int count;
        std::wstring tag;
    };
    // A child is left out when its document cannot be had or parsed, or when its address is no
    // number. A missing tag or missing bus information still gives an item, and so does 99, since
    // only the form of the number decides here.
    const Case cases[] = {
        {"no IDtmParameter", new PlainDtm, 0, L""},
        {"malformed document", new ChildDtm(L"<FDT><DtmDevice>"), 0, L""},
        {"failed call",
         [] {
             auto* child = new ChildDtm;
             child->getResult = E_FAIL;
             return child;
         }(),
         0, L""},
        {"slave address that is no number", new ChildDtm(Child(L"PT-9", L"PELTO", L"9x").Xml()), 0, L""},
        {"slave address above the polling addresses", new ChildDtm(Child(L"PT-9", L"PELTO", L"99").Xml()), 1, L"PT-9"},
        {"no device tag", new ChildDtm(untagged.Xml()), 1, L""},
        {"no bus information", new ChildDtm(Child(L"PT-5", L"PELTO", L"").Xml()), 1, L"PT-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own container and list, so a count cannot come from the case before.
        ChildContainer services;
        services.dtms[L"child"] = c.child;
        services.linked = {L"child"};
        CLinkedDTMListImpl children;
        children.Initialize(&services);
        children.Refresh(L"me", L"DTM/HART", kHart);
        ASSERT_EQ(children.GetCount(), c.count);
        if (c.count) {
            EXPECT_EQ(children.GetAt(0)->GetTag().wstr(), c.tag);
        }
        // This holds for the children that were left out too: a failed read must not skip the
        // release.
        EXPECT_EQ(services.Outstanding(), 0);
    }
}

TEST_F(LinkedDTMListTest, AProtocolWithoutBusInformationIsError557)
{
    list.Initialize(&container);
    // Without linked DTMs no bus information is needed.
    list.Refresh(L"me", L"DTM/HART", L"not-a-protocol");
    EXPECT_EQ(list.GetCount(), 0);

    AddChild(L"a", new ChildDtm);
    // A good refresh first puts one item into the list, so the count of zero at the end proves
    // that the failing refresh emptied it.
    list.Refresh(L"me", L"DTM/HART", kHart);
    ASSERT_EQ(list.GetCount(), 1);
    std::wstring message;
    EXPECT_EQ(ErrorCodeOf([&] { list.Refresh(L"me", L"DTM/HART", L"not-a-protocol"); }, &message), 557);
    EXPECT_EQ(message, L"not-a-protocol");
    EXPECT_EQ(list.GetCount(), 0) << "the list was cleared before";
    EXPECT_EQ(container.Outstanding(), 0);
}

TEST_F(LinkedDTMListTest, IndicesOutsideTheListAreError513)
{
    AddChild(L"a", new ChildDtm);
    list.Initialize(&container);
    list.Refresh(L"me", L"DTM/HART", kHart);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.GetAt(0), nullptr);
    EXPECT_EQ(ErrorCodeOf([&] { list.GetAt(1); }), 513);
    EXPECT_EQ(ErrorCodeOf([&] { list.GetAt(-1); }), 513);
    list.Clear();
    // After Clear even the first index is outside the list.
    EXPECT_EQ(ErrorCodeOf([&] { list.GetAt(0); }), 513);
}

TEST_F(LinkedDTMListTest, NewBusInformationIsWrittenToTheChildAndReadAgain)
{
    ChildDtm* child = AddChild(L"a", new ChildDtm);
    list.Initialize(&container);
    list.Refresh(L"me", L"DTM/HART", kHart);
    ASSERT_EQ(list.GetCount(), 1);
    CLinkedDTM* item = list.GetAt(0);
    // The write goes through to the child's own parameter document, and the item then reads its
    // bus information back from there. Both sides are checked below.
    item->SetBusInformation(L"<BusInformation xmlns='x-schema:DTMParameterSchema.xml'>"
                            L"<SlaveAddress slaveAddress='7'/></BusInformation>");
    EXPECT_NE(child->parameters.find(L"slaveAddress=\"7\""), std::wstring::npos);
    EXPECT_NE(item->GetBusInformation().wstr().find(L"slaveAddress=\"7\""), std::wstring::npos);
    EXPECT_EQ(container.Outstanding(), 0);

    // A child that does not take it: the error passes, nothing is read again.
    child->accept = ChildDtm::Accept::KeepOld;
    const int reads = child->gets;
    EXPECT_EQ(ErrorCodeOf([&] {
                  item->SetBusInformation(L"<BusInformation xmlns='x-schema:DTMParameterSchema.xml'>"
                                          L"<SlaveAddress slaveAddress='8'/></BusInformation>");
              }),
              541);
    // One read fetches the document to be changed and one verifies the result. A third would be
    // the item refreshing itself, which must not happen after an error.
    EXPECT_EQ(child->gets, reads + 2) << "read and read back by the write only";
    // The item still shows 7 and not the refused 8, so it agrees with what the child holds.
    EXPECT_NE(item->GetBusInformation().wstr().find(L"slaveAddress=\"7\""), std::wstring::npos);
    EXPECT_EQ(container.Outstanding(), 0);
}

TEST(LinkedDTM, AnItemWithoutBusInformationRefusesWrites)
{
    // This item was built directly and not by a list's refresh, so it has no child to write to.
    // Reading gives an empty text, while writing is refused with the same code as a list that was
    // not initialized.
    CLinkedDTMImpl item;
    EXPECT_EQ(item.GetBusInformation().wstr(), L"");
    EXPECT_EQ(ErrorCodeOf([&] { item.SetBusInformation(L"<BusInformation/>"); }), 528);
}

} // namespace
