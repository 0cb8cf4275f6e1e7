/*
 * Offers a HART method its sends and status pages by building a short-lived built-in object for
 * each call and handing it to the base library to run. The objects live on the stack, so each must
 * have finished when its call returns. Sends go through ExecuteComBuiltIn, pages through
 * InvokeBuiltIn.
 */
#include "DeviceModel/methods/HARTBuiltInLibrary.h"

#include "DeviceModel/methods/BuiltInDisplayDeviceStatus.h"
#include "DeviceModel/methods/BuiltInDisplayMessage.h"
#include "DeviceModel/methods/BuiltInDisplayResponseStatus.h"
#include "DeviceModel/methods/BuiltInSend.h"
#include "DeviceModel/methods/HARTBuiltInMasks.h"
#include "DeviceModel/methods/MethodEnvironment.h"

CHARTBuiltInLibrary::CHARTBuiltInLibrary(const _bstr_t& title, CMethodEnvironment* environment)
    : CBuiltInLibraryBase(title, environment)
{
}

CHARTBuiltInMasks* CHARTBuiltInLibrary::GetHARTMasks() const
{
    // Null when the masks set on the library are not HART ones; CHARTBuiltInComBase::Exchange then
    // falls back to the default masks.
    return dynamic_cast<CHARTBuiltInMasks*>(GetMasks());
}

LONG CHARTBuiltInLibrary::Send(const CCommandIdentifier& command, BYTE* status)
{
    CMethodEnvironment* environment = GetEnvironment();
    // Without an environment both services are passed as null. Exchange meets a null communication
    // service with an abort of code 1 before anything is sent.
    CBuiltInSend send(GetDataSet(), environment != nullptr ? environment->GetCommunication() : nullptr,
                      environment != nullptr ? environment->GetIdentificationService() : nullptr, GetHARTMasks(),
                      command, status);
    ExecuteComBuiltIn(send);
    return send.GetResult();
}

LONG CHARTBuiltInLibrary::SendCommand(const CCommandIdentifier& command)
{
    CMethodEnvironment* environment = GetEnvironment();
    CBuiltInSendCommand send(GetDataSet(), environment != nullptr ? environment->GetCommunication() : nullptr,
                             environment != nullptr ? environment->GetIdentificationService() : nullptr, GetHARTMasks(),
                             command);
    ExecuteComBuiltIn(send);
    return send.GetResult();
}

void CHARTBuiltInLibrary::DisplayResponseStatus(LONG command, BYTE responseCode)
{
    CMethodEnvironment* environment = GetEnvironment();
    CBuiltInDisplayResponseStatus page(GetTitle(), environment != nullptr ? environment->GetCommunication() : nullptr,
                                       command, responseCode);
    InvokeBuiltIn(page);
}

void CHARTBuiltInLibrary::DisplayDeviceStatus(BYTE deviceStatus)
{
    CBuiltInDisplayDeviceStatus page(GetTitle(), GetEnvironment(), deviceStatus);
    InvokeBuiltIn(page);
}

LONG CHARTBuiltInLibrary::DisplayMessage(const _bstr_t& message, const VariableIdList* ids)
{
    CBuiltInDisplayMessage page(GetTitle(), GetEnvironment(), GetLocalVariables(), message, ids, GetDataSet());
    // The event has to be set before the page is invoked, since InvokeBuiltIn runs the page.
    page.SetRunEndEvent(RunEndEvent());
    InvokeBuiltIn(page);
    return 0;
}
