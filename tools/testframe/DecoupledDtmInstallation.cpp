// The installation of the decoupled test DTM.
#include "tools/testframe/FrameInstallation.h"

namespace testframe {

std::filesystem::path CFrameInstallation::DecoupledDtmLibrary()
{
    return std::filesystem::path(ZELK_DECOUPLED_DTM_LIBRARY);
}

InstallOptions CFrameInstallation::DecoupledDtm()
{
    InstallOptions options;
    options.dtmLibrary = DecoupledDtmLibrary();
    return options;
}

} // namespace testframe
