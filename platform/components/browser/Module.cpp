// Entry points of the web browser library.
#include "platform/components/base/ComponentLibrary.h"
#include "platform/components/browser/WebBrowserControl.h"

namespace {

// Describes the web browser class by class id, display name and ProgId, and hands it to the
// library's entry points in a table of one class.
const platform::ClassRegistration kBrowser =
    platform::components::ComponentRegistration(CLSID_WebBrowser, L"Web Browser Control", kWebBrowserProgId);

const platform::ComClassEntry kClasses[] = {
    {&CLSID_WebBrowser, &platform::CreateModuleObject<CWebBrowser>, &kBrowser, false},
};

} // namespace

PLATFORM_COMPONENT_LIBRARY_ENTRY_POINTS(kClasses)
