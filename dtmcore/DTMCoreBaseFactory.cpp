/*
 * Gives the DTM base a new UI manager on each call, owned by the caller, and null in place of a
 * message decoupler.
 */
#include "dtmcore/DTMCoreBaseFactory.h"

#include "dtmframework/base/UIManager.h"

std::unique_ptr<CUIManager> CDTMCoreBaseFactory::CreateUIManager()
{
    return std::make_unique<CUIManager>();
}

std::unique_ptr<IMessageDecoupler> CDTMCoreBaseFactory::CreateMessageDecoupler(IDecoupledMessages*)
{
    return nullptr;
}

CDTMCoreBaseFactory& CDTMCoreBaseFactory::Instance()
{
    // Built on the first call, and just once even when several threads arrive together.
    static CDTMCoreBaseFactory factory;
    return factory;
}
