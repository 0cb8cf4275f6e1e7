// Proxies of the FDT interfaces that are called across apartments: the frame's interfaces that a
// DTM keeps in the global interface table or queries on its container, the communication events
// that the frame calls back, the DTM interface that crosses with them, and the control
// interfaces that a DTM's notification thread calls. Loading the platform library registers them.
#pragma once

namespace platform {
// Registers the proxies again (after a test unregistered one).
void RegisterFdtProxies();
} // namespace platform
