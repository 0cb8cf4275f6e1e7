// Entry points of the decoupled test DTM library.
#include "tools/ComLibraryEntryPoints.h"
#include "tools/decoupleddtm/DecoupledDtm.h"
#include "tools/decoupleddtm/DecoupledDtmIdentifiers.h"

namespace {

// The Apartment model keeps an object on the single-threaded apartment thread that creates it,
// which must pump messages for the decoupler's window to run.
const platform::ClassRegistration kRegistration{CLSID_DecoupledDtm,
                                                L"DecoupledDtm Class",
                                                kDecoupledDtmProgId,
                                                kDecoupledDtmIndependentProgId,
                                                L"Apartment",
                                                L"",
                                                L"",
                                                true};

// The class id stands both here and in the registration, so a change has to reach both places.
const platform::ComClassEntry kClasses[] = {
    {&CLSID_DecoupledDtm, &platform::CreateModuleObject<CDecoupledDtm>, &kRegistration, true},
};

} // namespace

TOOLS_COM_LIBRARY_ENTRY_POINTS(kClasses, kRegistration)
