// The version record of the platform library.
#include "platform/win32/VersionInfo.h"

ZELK_VERSION_RECORD("Zelk", "ZELK HART PELTO platform layer", "1.0.0.0", "1.0.0.0");
