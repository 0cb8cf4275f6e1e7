// A value-age limit of the UI service for one scope: set at the start, and at the end the limit
// found at the start comes back, so that scopes inside one another (a method run and the abort
// methods it runs, a run inside the core's preparation of the online data) leave each other's
// limit in place.
#pragma once

#include "platform/com/Types.h"

class IUIService;

class CValueAgeLimitScope {
public:
    // ui may be null: then nothing is set or restored.
    CValueAgeLimitScope(IUIService* ui, LONG seconds);
    ~CValueAgeLimitScope();
    CValueAgeLimitScope(const CValueAgeLimitScope&) = delete;
    CValueAgeLimitScope& operator=(const CValueAgeLimitScope&) = delete;

    // The limit of a UI service: its ControlData builder's, or the default 10 seconds of a service
    // that does not tell it.
    static LONG CurrentLimit(IUIService* ui);

private:
    IUIService* m_ui;
    LONG m_found;
};
