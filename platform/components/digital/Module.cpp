// Entry points of "isDigitalLibrary": the round LED.
#include "platform/components/base/ComponentLibrary.h"
#include "platform/components/digital/LedRound.h"

namespace {

// Has to stand before kClasses, which stores its address.
const platform::ClassRegistration kLed =
    platform::components::ComponentRegistration(CLSID_iLedRoundX, L"iLedRoundX Control", kLedRoundProgId);

// One row per class that the library can create; a further component needs its own registration
// and row.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_iLedRoundX, &platform::CreateModuleObject<CLedRound>, &kLed, false},
};

} // namespace

PLATFORM_COMPONENT_LIBRARY_ENTRY_POINTS(kClasses)
