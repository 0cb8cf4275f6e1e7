// Entry points of "isAnalogLibrary": the analog display and the angular gauge.
#include "platform/components/analog/AnalogDisplay.h"
#include "platform/components/analog/AngularGauge.h"
#include "platform/components/base/ComponentLibrary.h"

namespace {

const platform::ClassRegistration kDisplay = platform::components::ComponentRegistration(
    CLSID_iAnalogDisplayX, L"iAnalogDisplayX Control", kAnalogDisplayProgId);
const platform::ClassRegistration kGauge =
    platform::components::ComponentRegistration(CLSID_iAngularGaugeX, L"iAngularGaugeX Control", kAngularGaugeProgId);

// The entries keep the addresses of the registrations above, so those need static storage: the
// exported functions read them through this table long after loading.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_iAnalogDisplayX, &platform::CreateModuleObject<CAnalogDisplay>, &kDisplay, false},
    {&CLSID_iAngularGaugeX, &platform::CreateModuleObject<CAngularGauge>, &kGauge, false},
};

} // namespace

// Stands outside the unnamed namespace because it defines the library's exported functions, which
// must have external linkage.
PLATFORM_COMPONENT_LIBRARY_ENTRY_POINTS(kClasses)
