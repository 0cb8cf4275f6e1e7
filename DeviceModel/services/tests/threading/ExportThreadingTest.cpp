// The channel documents that the export service keeps for the process, built by two device models
// on threads of their own at the same time.
#include "DeviceModel/services/HARTExportService.h"
#include "DeviceModel/services/tests/ChannelDoubles.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using services_test::RecordingChannels;
using services_test::ServicesTestBench;

// A model whose command 9 reads parameter 300 and answers with the response codes given.
struct Model {
    explicit Model(const std::vector<int>& codes)
    {
        // The parameter is created first, since the reply item of the command refers to it by its
        // id 300.
        CParameterFactory(&bench.m_online, &bench.m_common).CreateNumericParameter(300, L"totalizer", 13);
        bench.m_online.GetPrimitiveParameter(300)->SetSignalType(1);
        auto* read = new CHARTCommand(9);
        read->AddTransaction(1);
        read->AddReplyItem(300, 1, 0, -1, 0);
        for (int code : codes)
            read->AddResponseCode(new CHARTResponseCode(code, 0, L"rc_success", L""));
        bench.m_service.GetCommandAssembler()->AddCommand(read, 9);
    }

    // The response codes that the document of parameter 300 lists, as "a,b,".
    std::wstring DocumentCodes()
    {
        // The second identifier is left empty, so the document is built for a read command alone,
        // which is the part queried below.
        const _bstr_t xml = service.BuildChannelParameterDocument(CCommandIdentifier(9, 1), CCommandIdentifier(),
                                                                  bench.m_online.GetPrimitiveParameter(300));
        // Loaded without validation; the test needs the list of codes, not conformity to a schema.
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
        std::wstring codes;
        CComPtr<IXMLDOMNodeList> entries;
        // A document that cannot be parsed or queried yields a word that equals no expected list,
        // so it is counted as wrong instead of passing as an empty one.
        if (!document ||
            document->selectNodes(CComBSTR(L"//ReadCommand/ResponseCodes/fdt:EnumeratorEntry"), &entries) != S_OK)
            return L"unreadable";
        LONG length = 0;
        entries->get_length(&length);
        for (LONG i = 0; i < length; ++i) {
            CComPtr<IXMLDOMNode> entry;
            entries->get_item(i, &entry);
            // Each code is followed by a comma, so the codes 0 and 32 give "0,32," in document
            // order.
            codes += CXMLUtilities::GetAttributeValue(entry, L".", L"index", false).wstr() + L",";
        }
        return codes;
    }

    // The order of these members matters: the service is initialised with addresses inside the
    // other two, so they are declared before it and destroyed after it.
    ServicesTestBench bench;
    RecordingChannels channels;
    CHARTExportService service{&bench.m_common, &bench.m_parameters, &channels, &bench.m_service};
};

TEST(ExportThreading, TwoModelsOnTwoThreadsEachGetTheirOwnDocument)
{
    // Both models are built on the test's own thread; only the building and reading of documents
    // runs in parallel. Their code lists differ in content and length, so a document mixed up
    // between models shows.
    Model first({0, 32});
    Model second({0, 5, 16});
    const struct {
        Model& model;
        std::wstring codes;
    } cases[] = {{first, L"0,32,"}, {second, L"0,5,16,"}};
    // One vector for each thread, so the workers need no lock. Mismatches are collected here and
    // judged after both threads have been joined.
    std::vector<std::string> wrong[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            // Repeats the work so that the two threads have many chances to overlap; a single
            // round could finish before the other thread has started.
            for (int round = 0; round < 50; ++round) {
                std::wstring codes = cases[i].model.DocumentCodes();
                if (codes != cases[i].codes)
                    wrong[i].push_back(_bstr_t(codes.c_str()).utf8());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(wrong[i].empty()) << "model " << i << " got " << wrong[i].front();
}

} // namespace
