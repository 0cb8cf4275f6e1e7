/*
 * Turns a command number and a response code into readable text and shows it on a page whose
 * answer is preset to ok. The constructor lays out the page, then StatusText finds the command
 * through the communication service's assembler and the code through the command. A code the
 * command does not know still gives a text, one that carries its number.
 */
#include "DeviceModel/methods/BuiltInDisplayResponseStatus.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/methods/HARTStatusPage.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"

namespace {

// An empty key gives an empty text without asking the language for it.
_bstr_t TextOfKey(const _bstr_t& key)
{
    return key.length() > 0 ? GetLanguageText(key) : _bstr_t(L"");
}

} // namespace

CBuiltInDisplayResponseStatus::CBuiltInDisplayResponseStatus(const _bstr_t& title, ICommunication* communication,
                                                             LONG command, BYTE responseCode)
    : CBuiltInUIBase(title), m_pCommunication(communication)
{
    {
        CDeviceModelUILayoutDescription writer(m_pPage);
        BeginLayout(writer);
        WriteHARTStatusPageControls(writer);
    }
    SetControlDataAttribute(L"tag", _bstr_t(L"static_control"));
    SetControlDataAttribute(L"label", StatusText(m_pCommunication, command, responseCode));
    SetResponseAttribute(L"clicked", _bstr_t(L"ok"));
}

_bstr_t CBuiltInDisplayResponseStatus::StatusText(ICommunication* communication, LONG command, BYTE responseCode)
{
    // The cast of a null pointer gives null, so a missing service takes the same way to the empty
    // text as one of another kind.
    auto* commands = dynamic_cast<ICommandBasedCommunication*>(communication);
    CCommandAssembler* assembler = commands != nullptr ? commands->GetCommandAssembler() : nullptr;
    auto* hartCommand =
        assembler != nullptr ? dynamic_cast<CHARTCommand*>(assembler->GetCommand(static_cast<int>(command))) : nullptr;
    if (hartCommand == nullptr) {
        return _bstr_t(L"");
    }
    CHARTResponseCode* entry = hartCommand->FindResponseCode(responseCode);
    // The codes of transaction 0 are searched only when the first search finds nothing, so an
    // entry found there wins.
    if (entry == nullptr) {
        entry = hartCommand->FindTransactionResponseCode(responseCode, 0);
    }
    // The cast to int has the byte written as a number: 0x40 appears as 64.
    const _bstr_t codeText = entry != nullptr
                                 ? TextOfKey(entry->GetDescription())
                                 : FormatLanguageText(_bstr_t(L"COMMUNICATION_UNKOWN_RESPONSE_CODE"),
                                                      {CConversions::to_string(static_cast<int>(responseCode))});
    return FormatLanguageText(_bstr_t(L"HART_COMMUNICATION_SERVICE_RESPONSE_CODE_MESSAGE_ZELK"),
                              {TextOfKey(hartCommand->GetTransactionDescription(0)), codeText});
}
