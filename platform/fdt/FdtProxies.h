// Proxies of the FDT interfaces that are called across apartments: the frame's interfaces that a
// DTM keeps in the global interface table or queries on its container, the communication events
// that the frame calls back, every interface of a DTM and of its channels and channel collection
// (a frame may call a DTM from any of its threads), the framework satellite's services of a DTM
// and the control interfaces that a DTM's notification thread calls. Loading the platform library
// registers them.
#pragma once

namespace platform {
// Registers the proxies again (after a test unregistered one).
void RegisterFdtProxies();
} // namespace platform
