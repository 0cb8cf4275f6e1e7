/*
 * Ties a HART method to its own library and masks, wraps its run, and turns command and response
 * codes into texts. The constructor registers the library and masks with the base class as plain
 * pointers, and the destructor withdraws them. Execute mutes response code reports around a
 * top-level run. The text look-ups share FindCommand, and they answer with a fallback text instead
 * of throwing.
 */
#include "DeviceModel/methods/HARTMethodBase.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "DeviceModel/commands/HARTCommunication.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"

namespace {

_bstr_t TextOfKey(const _bstr_t& key)
{
    // An empty key gives an empty text without a look-up.
    return key.length() > 0 ? GetLanguageText(key) : _bstr_t(L"");
}

// The command of the HART table; null for another communication service or a command it lacks.
CHARTCommand* FindCommand(CMethodEnvironment* environment, WORD command)
{
    ICommunication* communication = environment != nullptr ? environment->GetCommunication() : nullptr;
    if (dynamic_cast<IHARTCommunication*>(communication) == nullptr) {
        return nullptr;
    }
    // The command table is reached through a second interface of the same service object, hence
    // the cross-cast; a null at any step ends in a null command.
    auto* commands = dynamic_cast<ICommandBasedCommunication*>(communication);
    CCommandAssembler* assembler = commands != nullptr ? commands->GetCommandAssembler() : nullptr;
    return assembler != nullptr ? dynamic_cast<CHARTCommand*>(assembler->GetCommand(command)) : nullptr;
}

_bstr_t UnknownResponseCode(BYTE responseCode)
{
    return FormatLanguageText(_bstr_t(L"COMMUNICATION_UNKOWN_RESPONSE_CODE"),
                              {CConversions::to_string(static_cast<int>(responseCode))});
}

} // namespace

CHARTMethodBase::CHARTMethodBase(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                                 const _bstr_t& help, bool useWorkingCopy)
    : CMethodBase(environment, id, name, label, help, useWorkingCopy),
      m_pHARTLibrary(std::make_unique<CHARTBuiltInLibrary>(label, environment)),
      m_pHARTMasks(std::make_unique<CHARTBuiltInMasks>())
{
    m_pHARTMasks->Reset();
    // The library needs the masks for its sends, while the base class gets its own pointer to the
    // same object; a change through Masks() therefore reaches the next send.
    m_pHARTLibrary->SetMasks(m_pHARTMasks.get());
    SetBuiltInLibrary(m_pHARTLibrary.get());
    SetMasks(m_pHARTMasks.get());
}

CHARTMethodBase::~CHARTMethodBase()
{
    // The base class is destroyed after these members, so its pointers are cleared first. The
    // library goes before the masks because it was given a pointer to them.
    SetBuiltInLibrary(nullptr);
    SetMasks(nullptr);
    m_pHARTLibrary.reset();
    m_pHARTMasks.reset();
}

_bstr_t CHARTMethodBase::Execute(const _bstr_t& argument, const _bstr_t& uiId, IMethod* caller)
{
    CMethodEnvironment* environment = GetEnvironment();
    auto* hart = dynamic_cast<IHARTCommunication*>(environment != nullptr ? environment->GetCommunication() : nullptr);
    // An abort method runs inside its caller's run. If it switched the reports as well, its end
    // would turn them on again while the caller is still running.
    const bool topLevel = caller == nullptr;
    if (hart != nullptr && topLevel) {
        hart->SuppressResponseCodeReports(true);
    }
    _bstr_t result;
    try {
        result = CMethodBase::Execute(argument, uiId, caller);
    } catch (...) {
        // The reports must be switched on again on this path too, or they would stay muted after a
        // failed run.
        if (hart != nullptr && topLevel) {
            hart->SuppressResponseCodeReports(false);
        }
        throw;
    }
    if (hart != nullptr && topLevel) {
        hart->SuppressResponseCodeReports(false);
    }
    return result;
}

_bstr_t CHARTMethodBase::GetCommandDescription(WORD command, BYTE transaction)
{
    try {
        CHARTCommand* found = FindCommand(GetEnvironment(), command);
        if (found == nullptr) {
            return _bstr_t(L"");
        }
        return TextOfKey(found->GetTransactionDescription(transaction));
    } catch (...) {
        // Formatting the fallback text can itself throw, so a second handler ends with an empty
        // text.
        try {
            return FormatLanguageText(_bstr_t(L"COMMUNICATION_UNKOWN_COMMAND_DESCRIPTION"),
                                      {CConversions::to_string(static_cast<int>(command))});
        } catch (...) {
            return _bstr_t(L"");
        }
    }
}

_bstr_t CHARTMethodBase::GetResponseCode(WORD command, BYTE transaction, BYTE responseCode)
{
    try {
        CHARTCommand* found = FindCommand(GetEnvironment(), command);
        if (found == nullptr) {
            return _bstr_t(L"");
        }
        // The command's own codes take precedence; those of the transaction are searched only when
        // the command does not define the code.
        CHARTResponseCode* entry = found->FindResponseCode(responseCode);
        if (entry == nullptr) {
            entry = found->FindTransactionResponseCode(responseCode, transaction);
        }
        return entry != nullptr ? TextOfKey(entry->GetDescription()) : UnknownResponseCode(responseCode);
    } catch (...) {
        try {
            return UnknownResponseCode(responseCode);
        } catch (...) {
            return _bstr_t(L"");
        }
    }
}
