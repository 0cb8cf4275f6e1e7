// Entry points of the grid library.
#include "platform/components/base/ComponentLibrary.h"
#include "platform/components/grid/FlexGridControl.h"

namespace {

const platform::ClassRegistration kGrid =
    platform::components::ComponentRegistration(CLSID_MSFlexGrid, L"FlexGrid Control", kFlexGridProgId);

// The entry stores the address of kGrid, not a copy, so the registration must live as long as the
// table; namespace scope ensures that.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_MSFlexGrid, &platform::CreateModuleObject<CFlexGrid>, &kGrid, false},
};

} // namespace

PLATFORM_COMPONENT_LIBRARY_ENTRY_POINTS(kClasses)
