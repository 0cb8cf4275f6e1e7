/*
 * Makes the UI manager and the window-backed message decoupler for the framework's base and names
 * the DTM's class for it.
 */
#include "tools/decoupleddtm/DecoupledDtmBase.h"

#include "dtmframework/base/MessageDecoupler.h"
#include "dtmframework/base/UIManager.h"
#include "tools/decoupleddtm/DecoupledDtmIdentifiers.h"

std::unique_ptr<CUIManager> CDecoupledDtmFactory::CreateUIManager()
{
    return std::make_unique<CUIManager>();
}

std::unique_ptr<IMessageDecoupler> CDecoupledDtmFactory::CreateMessageDecoupler(IDecoupledMessages* receiver)
{
    return CMessageDecoupler::CreateForReceiver(receiver);
}

CDecoupledDtmFactory& CDecoupledDtmFactory::Instance()
{
    // Made on the first call, so it exists whenever a base is constructed.
    static CDecoupledDtmFactory factory;
    return factory;
}

void CDecoupledDtmBase::Callback_GetClassID(GUID* classId)
{
    if (classId)
        *classId = CLSID_DecoupledDtm;
}
