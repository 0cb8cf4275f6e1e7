// Forward declarations shared by the FDT interfaces. Every FDT interface but IPersistStreamInit
// is dual: it derives from IDispatch, whose slots come first in its vtable.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

struct IDtm;
struct IFdtContainer;
struct IFdtCommunication;
struct IFdtCommunicationEvents;
struct IFdtChannel;
struct IChannelCollection;
struct IDtmActiveXControl;
struct IStream;
