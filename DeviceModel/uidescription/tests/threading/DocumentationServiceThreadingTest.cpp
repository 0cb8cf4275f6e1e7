// The documentations that the worker registers for the controls while the frame's thread asks for
// the page that says that printing is not possible now.
#include "DeviceModel/uidescription/DocumentationService.h"

#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/documents/FunctionManagerImpl.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

using namespace uiservice_test;

// Runs 50 rounds of registering and unregistering a function's documentation on a worker while the
// test's own thread builds the cannot-print page 50 times from the same service. One register and
// unregister pair runs before the worker starts, so a fragment that is refused outright ends the
// test there and not in the loops.
TEST(DocumentationServiceThreading, ARegistrationOnTheWorkerAndThePageOfTheFramesThreadDoNotMeet)
{
    GetXMLLoader()->AddSchemasFromFolder(
        _bstr_t((std::filesystem::path(ZELK_SOURCE_DIR) / "tools/testframe/schemas").wstring().c_str()), false);
    TwoDataSets sets;
    CFunctionManagerImpl functions;
    functions.Initialize(nullptr, nullptr, nullptr, nullptr);
    CDocumentationService service(&sets.services, &sets.parameters, nullptr, nullptr, nullptr, &functions, nullptr);
    ASSERT_TRUE(service.AddDocumentation(DOCUMENTATION_CANNOT_PRINT, L"Online UI", L"Printing is not possible now."));
    const _bstr_t own = L"<FDT xmlns=\"x-schema:DTMDocumentationSchema.xml\" "
                        L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" title=\"Control's own\">"
                        L"<DocumentVariables fdt:name=\"Own\"/></FDT>";
    ASSERT_TRUE(service.RegisterFunctionDocumentation(30, own)) << "the documentation is valid";
    ASSERT_TRUE(service.UnregisterFunctionDocumentation(30));

    constexpr int kRounds = 50;
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The ids cycle through 30, 31, 32, 33 and back to 30. Each is unregistered before the
            // next is registered, so an id comes round again only after its removal.
            const LONG functionId = 30 + i % 4;
            EXPECT_TRUE(service.RegisterFunctionDocumentation(functionId, own));
            EXPECT_TRUE(service.UnregisterFunctionDocumentation(functionId));
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        _bstr_t page;
        service.GetDocumentation(page, DOCUMENTATION_CANNOT_PRINT, false);
        // An EXPECT lets the loop go on to the join. An ASSERT would return here, and destroying a
        // std::thread that is still joinable ends the process.
        EXPECT_NE(page.wstr().find(L"Printing is not possible now."), std::wstring::npos) << page.wstr();
    }
    worker.join();
}
