// Entry points of the satellite server library.
#include "tools/ComLibraryEntryPoints.h"
#include "tools/satellite/ChannelDictionary.h"

namespace {

// "Both" is the COM threading model that creates an object in its caller's apartment, so calls may
// come from several threads and the class does its own locking.
const platform::ClassRegistration kRegistration{CLSID_ChannelDictionary,
                                                L"ChannelDictionary Class",
                                                L"CORVANTSatellite.ChannelDictionary.1",
                                                L"CORVANTSatellite.ChannelDictionary",
                                                L"Both",
                                                L"",
                                                L"",
                                                false};

// One row for each class served: its CLSID, the function that creates the object, and its
// registration data.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_ChannelDictionary, &platform::CreateModuleObject<CChannelDictionary>, &kRegistration, true},
};

} // namespace

TOOLS_COM_LIBRARY_ENTRY_POINTS(kClasses, kRegistration)
