// Entry points of "iPlotLibrary": the plot.
#include "platform/components/base/ComponentLibrary.h"
#include "platform/components/plot/Plot.h"

namespace {

const platform::ClassRegistration kPlot =
    platform::components::ComponentRegistration(CLSID_iPlotX, L"iPlotX Control", kPlotProgId);

// Ties the class id to the creator of CPlot and to the registration data above; the library's
// entry points are built on this table.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_iPlotX, &platform::CreateModuleObject<CPlot>, &kPlot, false},
};

} // namespace

PLATFORM_COMPONENT_LIBRARY_ENTRY_POINTS(kClasses)
