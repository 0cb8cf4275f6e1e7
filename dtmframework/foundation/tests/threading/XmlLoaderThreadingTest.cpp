// Loads from several threads at once: each thread gets its own, complete document, and schema
// additions in between are seen whole.
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoaderImpl.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(XmlLoaderThreads, ConcurrentLoadsAndQueriesStayApart)
{
    CXMLLoaderImpl loader;
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/xmlthreadsXXXXXX";
    std::filesystem::path folder = ::mkdtemp(pattern);
    std::ofstream(folder / "S.xml") << "<Schema xmlns='urn:schemas-microsoft-com:xml-data'>"
                                       "<ElementType name='R' content='empty'/></Schema>";
    // The threads only count failures here, and the test checks the total once after all have been
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // The value differs for each thread and pass: thread 2 in pass 7 writes 2007. A
                // document mixed up with another thread's would show a different number.
                std::wstring value = std::to_wstring(t * 1000 + i);
                std::wstring xml = L"<r xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><e fdt:v='" + value + L"'/></r>";
                try {
                    CComPtr<IXMLDOMDocument2> doc =
                        loader.LoadFromString(_bstr_t(xml.c_str()), false, &g_FdtCommonNamespaceManager);
                    if (CXMLUtilities::GetNodeValue(doc, L"//e/@fdt:v", true).wstr() != value)
                        ++wrong;
                    // Nothing waits for the thread that adds schemas, so this must hold before,
                    // during and after its additions.
                    if (!loader.IsValid(L"thread", L"<R xmlns='x-schema:S.xml'/>", true))
                        ++wrong;
                } catch (...) {
                    // An exception that left the thread function would end the whole process, so
                    // it is counted as a failure instead.
                    ++wrong;
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i)
            loader.AddSchemas(_bstr_t(folder.string().c_str()), {L"S.xml"});
    });
    for (auto& thread : threads)
        thread.join();
    // The folder goes only after the joins, since AddSchemas is pointed at it until its last pass.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(0, wrong.load());
}

} // namespace
