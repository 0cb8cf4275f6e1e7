// Entry points of the communication-events proxy library.
#include "tools/ComLibraryEntryPoints.h"
#include "tools/commevents/CommunicationEventsProxy.h"

namespace {

// The ProgID ending in .1 is the versioned one, the other is independent of the version.
// "Apartment" is the COM threading model, under which an object is created in a single-threaded
// apartment.
const platform::ClassRegistration kRegistration{CLSID_CommunicationEventsProxy,
                                                L"CommunicationEventsProxy Class",
                                                L"ZelkFrame.CommunicationEventsProxy.1",
                                                L"ZelkFrame.CommunicationEventsProxy",
                                                L"Apartment",
                                                L"",
                                                L"",
                                                false};

// Holds the address of kRegistration, which therefore has to exist as long as the table; both are
// constants of the library.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_CommunicationEventsProxy, &platform::CreateModuleObject<CCommunicationEventsProxy>, &kRegistration, false},
};

} // namespace

TOOLS_COM_LIBRARY_ENTRY_POINTS(kClasses, kRegistration)
