// The proxies of the DTM's own interfaces (the DTM's dual interface and the satellite interfaces
// of its controls): a caller in another apartment reaches the DTM through them on the DTM's own
// thread, as it reaches the FDT interfaces through the platform's proxies. Loading the DTM library
// registers them, unloading it takes them away again.
#pragma once

namespace dtmcore {
void RegisterDTMCoreProxies();
void UnregisterDTMCoreProxies();
} // namespace dtmcore
