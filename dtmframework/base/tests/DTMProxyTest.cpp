// The handle on another DTM: it obtains the DTM once, gives it back exactly once, and reads and
// writes the DTM's parameter document and bus information.
#include "dtmframework/base/DTMProxy.h"
#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/base/tests/TopologyTestSupport.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

using namespace Topology;

namespace {

// The code and the trail of the framework error a call ends with; code 0 when it does not fail.
struct Failure {
    WORD code = 0;
    std::wstring message;
    std::wstring trail;
};

// Like its counterpart in the topology tests it catches framework errors only, but it also keeps
// the location, from which a test can see which methods an error passed through.
Failure FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CBaseException& e) {
        return {e.GetErrorCode(), e.GetMessage().wstr(), e.GetLocation().wstr()};
    }
    return {};
}

class DTMProxyTest : public ::testing::Test {
protected:
    // The default argument is evaluated anew at each call that omits it, so the children are
    // separate objects. The returned pointer lets the test change or inspect the child that the
    // proxy will obtain.
    ChildDtm* AddChild(const std::wstring& tag, ChildDtm* child = new ChildDtm)
    {
        container.dtms[tag] = child;
        return child;
    }
    static std::unique_ptr<CSlaveAddressInfo> Address(LONG value)
    {
        auto address = std::make_unique<CSlaveAddressInfo>();
        address->SetSlaveAddress(value);
        return address;
    }

    Testing::ScopedCapturingLogger logger;
    ChildContainer container;
};

TEST_F(DTMProxyTest, TheDtmIsObtainedOnFirstUseAndGivenBackOnce)
{
    AddChild(L"child");
    {
        CDTMProxy proxy(&container, L"child");
        CComPtr<IDtm> first = proxy.LoadDTM();
        CComPtr<IDtm> second = proxy.LoadDTM();
        EXPECT_TRUE(first);
        EXPECT_EQ(first.p, second.p);
        EXPECT_EQ(container.Obtained(L"child"), 1);
        proxy.ReleaseDTM();
        // Has nothing left to give back and must not reach the container, which would otherwise
        // count two releases for one obtained DTM.
        proxy.ReleaseDTM();
        EXPECT_EQ(container.Released(L"child"), 1);
        proxy.LoadDTM(); // obtained again, given back by the destructor
    }
    // Two obtained and two released: the first pair by LoadDTM and ReleaseDTM, the second by
    // LoadDTM and the destructor.
    EXPECT_EQ(container.Obtained(L"child"), 2);
    EXPECT_EQ(container.Released(L"child"), 2);
    {
        CDTMProxy unused(&container, L"child");
    }
    EXPECT_EQ(container.Released(L"child"), 2) << "a proxy that never loaded gives nothing back";
}

TEST_F(DTMProxyTest, ADtmTheFrameDoesNotHaveIsError539)
{
    CDTMProxy unknown(&container, L"nobody");
    EXPECT_EQ(FailureOf([&] { unknown.LoadDTM(); }).code, 539);
    // Missing container services end in the same error as an unknown tag, not in an access through
    // the null pointer.
    CDTMProxy withoutServices(nullptr, L"child");
    EXPECT_EQ(FailureOf([&] { withoutServices.LoadDTM(); }).code, 539);
    CDTMParameterDocumentImpl document;
    EXPECT_EQ(FailureOf([&] { unknown.GetBusInformation(document); }).code, 539);
    // An attempt that failed leaves nothing to give back, although the proxy was used twice.
    EXPECT_EQ(container.Released(L"nobody"), 0);
}

TEST_F(DTMProxyTest, TheParameterDocumentIsReadUnderThePathFDT)
{
    ChildDocument child;
    child.tag = L"PT-7";
    ChildDtm* dtm = AddChild(L"child", new ChildDtm(child.Xml()));
    CDTMProxy proxy(&container, L"child");
    CDTMParameterDocumentImpl document;
    proxy.GetBusInformation(document);
    // One entry means one read, and its path is "FDT".
    EXPECT_EQ(dtm->paths, std::vector<std::wstring>{L"FDT"});
    EXPECT_EQ(document.GetTag().wstr(), L"PT-7");
    CSlaveAddressInfo address;
    document.GetBusInformation(&address);
    // The test changes only the tag, so 3 is the address that ChildDocument supplies by itself.
    EXPECT_EQ(address.GetSlaveAddress(), 3);
}

TEST_F(DTMProxyTest, UnreadableAnswersAreError526AndTheDtmIsStillGivenBack)
{
    struct Case {
        const char* name;
        std::function<void(ChildDtm&)> prepare;
    };
    const Case cases[] = {
        {"failed call", [](ChildDtm& dtm) { dtm.getResult = E_FAIL; }},
        {"no answer", [](ChildDtm& dtm) { dtm.answerNothing = true; }},
        {"empty answer", [](ChildDtm& dtm) { dtm.parameters = L""; }},
        {"malformed answer", [](ChildDtm& dtm) { dtm.parameters = L"<FDT><DtmDevice></FDT>"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A container for each case keeps the balance checked below free of the other cases.
        ChildContainer services;
        // The test's own reference keeps the child alive independently of the container and the
        // proxy.
        CComPtr<ChildDtm> dtm(new ChildDtm);
        c.prepare(*dtm);
        services.dtms[L"child"] = dtm.p;
        {
            CDTMProxy proxy(&services, L"child");
            CDTMParameterDocumentImpl document;
            EXPECT_EQ(FailureOf([&] { proxy.GetBusInformation(document); }).code, 526);
        }
        // Read after the proxy is gone. Zero means that the failed read did not keep the
        // destructor from giving the DTM back.
        EXPECT_EQ(services.Outstanding(), 0);
    }
}

TEST_F(DTMProxyTest, ADtmWithoutIDtmParameterIsError540)
{
    AddChild(L"plain", new PlainDtm);
    {
        CDTMProxy proxy(&container, L"plain");
        CDTMParameterDocumentImpl document;
        // Gives the document a defined, empty state before it is used for both calls.
        document.Initialize(nullptr, L"");
        const Failure read = FailureOf([&] { proxy.GetBusInformation(document); });
        EXPECT_EQ(read.code, 540);
        EXPECT_EQ(read.message, L"IDtmParameter");
        // Searches for the method's name within the trail, so other parts of the location may
        // change without breaking the test.
        EXPECT_NE(read.trail.find(L"CDTMProxy::GetBusInformation"), std::wstring::npos);
        const Failure write = FailureOf([&] { proxy.SetParameterDocument(document); });
        EXPECT_EQ(write.code, 540);
        EXPECT_NE(write.trail.find(L"CDTMProxy::SetParameterDocument"), std::wstring::npos);
    }
    // Both failed calls share one proxy, so the DTM is obtained once. A missing interface does not
    // make the proxy obtain it again.
    EXPECT_EQ(container.Obtained(L"plain"), 1);
    EXPECT_EQ(container.Released(L"plain"), 1);
}

TEST_F(DTMProxyTest, ADocumentIsWrittenOnlyWhenTheDtmAcceptsIt)
{
    // Code 0 stands for a call that did not fail. A refusal and a failed call are not told apart:
    // both end in 541.
    const std::pair<ChildDtm::Accept, WORD> cases[] = {
        {ChildDtm::Accept::Store, 0}, {ChildDtm::Accept::Refuse, 541}, {ChildDtm::Accept::Fail, 541}};
    for (const auto& [accept, code] : cases) {
        SCOPED_TRACE(static_cast<int>(accept));
        ChildContainer services;
        CComPtr<ChildDtm> dtm(new ChildDtm);
        dtm->accept = accept;
        services.dtms[L"child"] = dtm.p;
        CDTMProxy proxy(&services, L"child");
        CDTMParameterDocumentImpl document;
        document.Initialize(nullptr, _bstr_t(ChildDocument().Xml()));
        EXPECT_EQ(FailureOf([&] { proxy.SetParameterDocument(document); }).code, code);
        // Holds for the refused cases too: the document is offered exactly once, and a refusal is
        // not followed by another attempt.
        ASSERT_EQ(dtm->written.size(), 1u);
        EXPECT_EQ(dtm->written[0], document.GetXML().wstr());
        EXPECT_EQ(dtm->paths.back(), L"FDT");
    }
}

TEST_F(DTMProxyTest, BusInformationIsWrittenAndReadBack)
{
    ChildDtm* dtm = AddChild(L"child");
    {
        CDTMProxy proxy(&container, L"child");
        auto address = Address(9);
        proxy.SetBusInformation(address.get());
        // The document is read first so that only the address in it changes, then written, then
        // read again to see whether the DTM really took the address.
        EXPECT_EQ(dtm->gets, 2) << "read, written, read back";
        CDTMParameterDocumentImpl stored;
        // Parses what the child now holds instead of asking the proxy, so the check does not
        // depend on the code under test.
        stored.LoadXML(_bstr_t(dtm->parameters));
        CSlaveAddressInfo reported;
        stored.GetBusInformation(&reported);
        EXPECT_EQ(reported.GetSlaveAddress(), 9);
        EXPECT_EQ(stored.GetTag().wstr(), L"PT-1") << "the rest of the child's document is kept";
    }
    EXPECT_EQ(container.Obtained(L"child"), 1);
    EXPECT_EQ(container.Released(L"child"), 1);
}

TEST_F(DTMProxyTest, BusInformationThatIsNotTakenIsError541)
{
    struct Case {
        ChildDtm::Accept accept;
        int expectedReads;
    };
    // A refusal fails before the read-back; a DTM that keeps its old address fails after it.
    for (const Case c : {Case{ChildDtm::Accept::Refuse, 1}, Case{ChildDtm::Accept::KeepOld, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.accept));
        ChildContainer services;
        CComPtr<ChildDtm> dtm(new ChildDtm);
        dtm->accept = c.accept;
        services.dtms[L"child"] = dtm.p;
        {
            CDTMProxy proxy(&services, L"child");
            auto address = Address(9);
            const Failure failure = FailureOf([&] { proxy.SetBusInformation(address.get()); });
            EXPECT_EQ(failure.code, 541);
            // The error carries the name of the outer method, so the trail shows that the write
            // was part of setting the bus information.
            EXPECT_NE(failure.trail.find(L"CDTMProxy::SetBusInformation"), std::wstring::npos);
            EXPECT_EQ(dtm->gets, c.expectedReads);
        }
        EXPECT_EQ(services.Outstanding(), 0);
    }
}

TEST_F(DTMProxyTest, SetBusInformationConvertsEveryFailure)
{
    // The document breaks off inside its first tag, so the read that precedes the write already
    // fails.
    AddChild(L"child", new ChildDtm(L"<FDT"));
    CDTMProxy proxy(&container, L"child");
    auto address = Address(1);
    EXPECT_EQ(FailureOf([&] { proxy.SetBusInformation(address.get()); }).code, 526);
    // The child's document is still unreadable, yet the code is 549 and not 526, so the missing
    // address has to be reported ahead of it.
    EXPECT_EQ(FailureOf([&] { proxy.SetBusInformation(nullptr); }).code, 549);
    CDTMProxy unknown(&container, L"nobody");
    const Failure missing = FailureOf([&] { unknown.SetBusInformation(address.get()); });
    EXPECT_EQ(missing.code, 539);
    // The error arises while the DTM is obtained. It keeps its code 539 and gains this method's
    // name in the trail.
    EXPECT_NE(missing.trail.find(L"CDTMProxy::SetBusInformation"), std::wstring::npos);
}

} // namespace
