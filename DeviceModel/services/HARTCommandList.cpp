/*
 * Runs a stored list of HART command and transaction numbers against the device, one exchange per
 * entry, and reports progress after each. Process hands each entry to ExecuteHARTCommand, which
 * needs the communication interface to be the HART service. When an exchange throws,
 * LogHARTCommandFailure looks up the command's name, writes one record, and the captured exception
 * is then rethrown.
 */
#include "DeviceModel/services/HARTCommandList.h"

#include "DeviceModel/commands/CommandStore.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"

CHARTCommandList::~CHARTCommandList() = default;

void CHARTCommandList::Add(int commandNumber, int transactionNumber)
{
    m_commands.push_back(std::make_unique<CCommandIdentifier>(commandNumber, transactionNumber));
}

// Destroys the stored identifiers, so a reference obtained from At must not be used afterwards.
void CHARTCommandList::Clear()
{
    m_commands.clear();
}

CDataExchangeStatus ExecuteHARTCommand(ICommunication* communication, CCommandIdentifier& identifier)
{
    // The cast of a null pointer is null as well, so a null communication also ends in the
    // exception below.
    auto* hart = dynamic_cast<CHARTCommunicationService*>(communication);
    if (hart == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"ExecuteHARTCommand"), 512,
                             _bstr_t(L"The communication service is not a HART communication service"));
    }
    return hart->ExecuteCommand(identifier);
}

_bstr_t HARTCommandName(ICommonServices* commonServices, int commandNumber)
{
    // Command names are registered under their own ids, apart from the parameters' ids.
    return commonServices->GetLookup()->GetNameForID(CCommandStore::CommandNameId(commandNumber));
}

void LogHARTCommandFailure(ICommonServices* commonServices, const wchar_t* detailFormat, const wchar_t* logMessage,
                           int commandNumber, int transactionNumber)
{
    try {
        const _bstr_t name = HARTCommandName(commonServices, commandNumber);
        const _bstr_t detail = FillPlaceholders(_bstr_t(detailFormat), {name, CConversions::to_string(commandNumber),
                                                                        CConversions::to_string(transactionNumber)});
        commonServices->GetLogger()->Log(0, _bstr_t(logMessage), detail);
    } catch (...) {
        // The record is best effort; the command's own failure goes on to the caller.
    }
}

void CHARTCommandList::Process(DWORD count, DWORD total, const std::atomic<bool>& cancel, ICommunication* communication,
                               ICommonServices* commonServices, const Texts& texts,
                               const std::function<void(WORD)>& progress)
{
    if (count == 0) {
        // Returning here also keeps an empty run with a total of 0 away from the division below.
        progress(99);
        return;
    }
    for (DWORD index = 0; index < count; ++index) {
        if (cancel) {
            return;
        }
        // A count above the list's size makes at() throw; this happens outside the try, so no
        // command failure is logged for it.
        CCommandIdentifier& entry = *m_commands.at(index);
        CBaseException error;
        try {
            ExecuteHARTCommand(communication, entry);
        }
        FRAMEWORK_CATCH_CAPTURE(texts.method, error)
        if (error.IsSet()) {
            LogHARTCommandFailure(commonServices, texts.detailFormat, texts.logMessage, entry.m_commandNumber,
                                  entry.m_transactionNumber);
            error.Rethrow(FRAMEWORK_LOCATION(texts.method));
        }
        // Unsigned arithmetic as the callers count: total is the parameters before plus count.
        const DWORD position = index - count + total;
        // With 10 parameters and 5 commands, total is 15 and position runs from 10 to 14, so the
        // reports go from 66 to 93 and do not reach 100.
        progress(static_cast<WORD>(static_cast<double>(position) / static_cast<double>(total) * 100.0));
    }
}
