// Every FDT interface of the platform layer.
#pragma once

#include "platform/fdt/ChannelInterfaces.h"
#include "platform/fdt/CommunicationEventsProxy.h"
#include "platform/fdt/CommunicationInterfaces.h"
#include "platform/fdt/ControlInterfaces.h"
#include "platform/fdt/DtmInterfaces.h"
#include "platform/fdt/FrameInterfaces.h"
#include "platform/fdt/SatelliteInterfaces.h"
