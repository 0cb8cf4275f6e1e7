// The collaborators of the DTM base implementation that the UI subsystem provides: the UI
// manager and the hidden window of the message decoupler. The base gets them from an
// IDTMBaseFactory, so a DTM (or a test) chooses the classes.
#pragma once

#include "platform/com/Types.h"
#include "platform/win32/Messages.h"

#include <memory>

class CUIManager;
class IDecoupledMessages;

// The hidden window through which callbacks run later on the thread that created it.
class IMessageDecoupler {
public:
    virtual ~IMessageDecoupler() = default;
    virtual bool PostDecoupledMessage(UINT message, WPARAM first, LPARAM second) = 0;
};

constexpr UINT WM_DECOUPLER_CLOSE = 0x8063;
constexpr UINT WM_DECOUPLER_INVOKE = 0x8064;

class IDTMBaseFactory {
public:
    virtual ~IDTMBaseFactory() = default;
    // Never null.
    virtual std::unique_ptr<CUIManager> CreateUIManager() = 0;
    // Null when the DTM runs without a decoupler window.
    virtual std::unique_ptr<IMessageDecoupler> CreateMessageDecoupler(IDecoupledMessages* receiver) = 0;
};
