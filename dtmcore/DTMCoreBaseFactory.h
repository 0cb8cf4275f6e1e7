// The collaborators of the DTM base for this DTM: the framework's UI manager, and no message
// decoupler, since the core runs without one.
#pragma once

#include "dtmframework/base/DTMBaseCollaborators.h"

class CDTMCoreBaseFactory : public IDTMBaseFactory {
public:
    std::unique_ptr<CUIManager> CreateUIManager() override;
    std::unique_ptr<IMessageDecoupler> CreateMessageDecoupler(IDecoupledMessages* receiver) override;

    // The library's one factory; it holds no state and lives as long as the library.
    static CDTMCoreBaseFactory& Instance();
};
