// The handle on a child DTM that the channel's sub-topology calls use.
#include "dtmframework/base/tests/TopologyTestSupport.h"
#include "dtmframework/communication/DTMBaseChannelOwner.h"
#include "dtmframework/communication/tests/ErrorCode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Topology::ChildContainer;
using Topology::ChildDtm;
using Topology::PlainDtm;

// Follows one child from loading to release and counts how often the container hands it out and
// gets it back. The explicit ReleaseDTM and the destructor together must give one release.
TEST(ChannelChildProxy, LoadsTheChildsParametersAndGivesItBackOnce)
{
    ChildContainer container;
    CComPtr<ChildDtm> child(new ChildDtm);
    container.dtms[L"child"] = child.p;
    container.dtms[L"plain"] = new PlainDtm;
    {
        CChannelChildProxy proxy(&container, L"child");
        EXPECT_EQ(proxy.GetSystemTag().wstr(), L"child");
        proxy.LoadDTM();
        CComPtr<IXMLDOMDocument2> document = proxy.GetParameterDocument();
        ASSERT_TRUE(document);
        CComPtr<IXMLDOMNode> type;
        // The fdt prefix in the path resolves only if the document was loaded with that namespace
        // made known to its selections.
        document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType").GetBSTR(), &type);
        EXPECT_TRUE(type);
        EXPECT_EQ(child->paths, std::vector<std::wstring>{L"FDT"});
        proxy.ReleaseDTM();
        EXPECT_EQ(container.Released(L"child"), 1);
    }
    EXPECT_EQ(container.Obtained(L"child"), 1);
    EXPECT_EQ(container.Released(L"child"), 1);

    // Creating a proxy for an unknown tag succeeds; the error comes with LoadDTM.
    CChannelChildProxy unknown(&container, L"nobody");
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { unknown.LoadDTM(); }), 539);
    {
        CChannelChildProxy plain(&container, L"plain");
        std::wstring message;
        // No LoadDTM came before, so GetParameterDocument obtains the child itself; the message
        // names the interface it lacks.
        EXPECT_EQ(comm_test::ErrorCodeOf([&] { plain.GetParameterDocument(); }, &message), 540);
        EXPECT_EQ(message, L"IDtmParameter");
    }
    EXPECT_EQ(container.Released(L"plain"), 1) << "the destructor gives it back";
    EXPECT_EQ(container.Outstanding(), 0);
}

// The failure comes after the child was obtained, so the proxy's destructor still has to give it
// back.
TEST(ChannelChildProxy, AChildThatAnswersNoDocumentIsError526)
{
    ChildContainer container;
    CComPtr<ChildDtm> child(new ChildDtm);
    child->answerNothing = true;
    container.dtms[L"child"] = child.p;
    {
        CChannelChildProxy proxy(&container, L"child");
        EXPECT_EQ(comm_test::ErrorCodeOf([&] { proxy.GetParameterDocument(); }), 526);
    }
    EXPECT_EQ(container.Outstanding(), 0);
}

} // namespace
