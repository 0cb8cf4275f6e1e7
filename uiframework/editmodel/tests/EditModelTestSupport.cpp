#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "platform/ui/ResourceFile.h"
#include "uiframework/shell/ActionArea.h"

#include <cstdlib>

namespace edittest {

int Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (++count > 100000)
            break;
    }
    return count;
}

} // namespace edittest

namespace {

// The tests find the shell's and the edit model's dialogs in a resource file of their own.
class EditModelResources : public testing::Environment {
public:
    void SetUp() override
    {
        const char* folder = std::getenv("ZELK_TEST_DATA");
        const std::string path =
            std::string(folder ? folder : "uiframework/editmodel/tests/data") + "/EditModelTest.rc";
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(CActionArea::GetResourceInstance(), path, &error)) << error;
    }
};

const testing::Environment* const g_resources = testing::AddGlobalTestEnvironment(new EditModelResources);

} // namespace
