/*
 * Runs HART commands end to end: a request is assembled from the data set as hex text, exchanged
 * through the HART access object, and the reply is checked and written back. ExecuteCommand drives
 * this and adds busy repetition, failure counting and status analysis; ExecuteRawCommand is a
 * shorter path without these. The read and write entry points wrap ExecuteCommand in pre and post
 * actions. The service's lock is taken before the parameter set's, and ExecuteCommand takes
 * neither for the exchange itself. The retry and failure counters are members, shared by nested
 * and successive executions.
 */
#include "DeviceModel/commands/HARTCommunicationService.h"

#include "DeviceModel/commands/AutoHARTAccessRelease.h"
#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandIdentifierHelper.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/HART/HartBaseLibraryInterfaces.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/LogSecret.h"

#include "platform/win32/Clock.h"
#include "platform/win32/NumberText.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const wchar_t* const kSource = L"HARTCommunicationService";
constexpr BYTE kExtendedCommandByte = 31;

// The border lies at one byte: 255 goes out as it is, 256 is extended. The cast turns a negative
// number into a very large one, which counts as extended too.
bool IsExtended(int commandNumber)
{
    return static_cast<DWORD>(commandNumber) > 255u;
}

// Gives the two bytes of the number as four upper-case hex digits, high byte first: 700 becomes
// 02BC. TakeExtendedEcho compares the device's echo with exactly this form.
_bstr_t ExtendedPrefix(int commandNumber)
{
    wchar_t text[16];
    platform::SwPrintF(text, 16, L"%04X", static_cast<unsigned>(commandNumber) & 0xFFFFu);
    return _bstr_t(text);
}

_bstr_t Number(long value)
{
    return CConversions::to_string(value);
}

// HART command numbers have 16 bits: a larger one (or a negative one) would go out as another command.
void CheckCommandNumber(int commandNumber, const wchar_t* method)
{
    // The cast covers both ends of the range in one comparison, as -1 becomes 0xFFFFFFFF. Without
    // the check, ExtendedPrefix would mask 65536 to 0000 and so name command 0.
    if (static_cast<DWORD>(commandNumber) > 0xFFFFu) {
        throw CBaseException(FormatLocation(method, kSource, __LINE__), _bstr_t(L"Command number out of range"),
                             Number(commandNumber));
    }
}

// The request of a command: an extended number goes in front of the request data.
_bstr_t RequestPrefix(int commandNumber)
{
    return IsExtended(commandNumber) ? ExtendedPrefix(commandNumber) : _bstr_t(L"");
}

// For an extended number this byte does not identify the command; the number itself travels in the
// data, so this goes together with RequestPrefix.
BYTE CommandByte(int commandNumber)
{
    return IsExtended(commandNumber) ? kExtendedCommandByte : static_cast<BYTE>(commandNumber);
}

// Removes the command number that the device echoes in front of an extended command's reply;
// false when the echo names another command.
bool TakeExtendedEcho(int commandNumber, _bstr_t& reply)
{
    if (!IsExtended(commandNumber)) {
        return true;
    }
    const std::wstring text = reply.wstr();
    std::wstring echo = text.substr(0, 4);
    // The expected prefix is in upper case, so the echo is raised to match: for command 700 the
    // reply 02bc05 is accepted and becomes 05.
    for (wchar_t& c : echo) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    // A reply of fewer than four characters fails here as well. On failure the reply is left
    // unchanged.
    if (echo.size() < 4 || _bstr_t(echo) != ExtendedPrefix(commandNumber)) {
        return false;
    }
    reply = _bstr_t(text.substr(4));
    return true;
}

// Writes the device status byte into its parameter; a parameter wider than one byte gets the byte as
// its value (the data set keeps numbers least significant byte first), never bytes beyond it.
void WriteDeviceStatus(IVirtualMemory* dataSet, BYTE deviceStatus)
{
    CPrimitiveParameter* parameter = dataSet->GetPrimitiveParameter(device_parameters::kDeviceStatus);
    const DWORD size = parameter->GetSize();
    // SetParameterData gets a pointer without a length, so the buffer spans the whole parameter:
    // size 2 with status 0x40 gives the bytes 40 00. For size 0 one byte is still allocated,
    // because the next line writes element 0.
    std::vector<BYTE> bytes(size > 0 ? size : 1, 0);
    bytes[0] = deviceStatus;
    dataSet->SetParameterData(device_parameters::kDeviceStatus, bytes.data());
}

} // namespace

CHARTCommunicationService::CHARTCommunicationService(IContainerServices* containerServices,
                                                     IDTMNotification* notification, IParameters* parameters,
                                                     ICommonServices* commonServices, CUIManager* uiManager)
    : CCommunicationService(commonServices, parameters, notification, containerServices, uiManager)
{
    // The assembler has to be created first, since the optimizer is handed its pointer.
    m_pCommandAssembler = new CCommandAssembler(this, commonServices, parameters);
    m_pOptimizer = new CCommunicationOptimizer(m_pCommandSelector, m_pCommandAssembler, parameters,
                                               static_cast<ICommandBasedCommunication*>(this));
}

CHARTCommunicationService::~CHARTCommunicationService() = default;

void CHARTCommunicationService::SetBaseLibraryInterfaces(CBaseLibraryInterfaces* interfaces)
{
    // Interfaces of another kind, or null, leave the present access object in place. As long as
    // there is none, ExecuteCommand assembles the request but sends nothing.
    if (auto* hart = dynamic_cast<CHartBaseLibraryInterfaces*>(interfaces)) {
        m_pHartAccess = hart->m_pHartAccess;
    }
}

// Lets a caller hold the service's lock across several calls; each Lock needs an Unlock on the
// same thread. Whoever also needs the parameter set's lock must take this one first, as the
// methods here do, or two threads can deadlock.
void CHARTCommunicationService::Lock()
{
    EnterCriticalSection(m_lock);
}

void CHARTCommunicationService::Unlock()
{
    LeaveCriticalSection(m_lock);
}

bool CHARTCommunicationService::IsSuccess(int commandNumber, const CDataExchangeStatus& status)
{
    if (status.m_code == 0) {
        return true;
    }
    // Code 8 passes for command 3 but is a refusal for command 48. m_isResponseCode is not
    // consulted, so a caller that needs a real response code has to test it as well.
    return status.m_code == 8 && (commandNumber == 1 || commandNumber == 2 || commandNumber == 3 || commandNumber == 9);
}

void CHARTCommunicationService::HandleCommunicationRequest(const CommunicationRequest* request)
{
    // A command request goes straight to ExecuteCommand, without pre or post actions, and the
    // returned status is dropped. A null request and the other kinds go to the base class.
    if (request && request->m_kind == CommunicationRequest::Command) {
        CCommandIdentifierHelper helper;
        helper.Parse(request->m_xml);
        CCommandIdentifier identifier(helper.m_commandNumber, helper.m_transactionNumber);
        ExecuteCommand(identifier);
        return;
    }
    CCommunicationService::HandleCommunicationRequest(request);
}

// A command that the assembler does not know is still executed, just without actions. The
// post-read actions run whatever status comes back, while an exception from the execution skips
// them.
void CHARTCommunicationService::ExecuteReadCommand(CCommandIdentifier& identifier)
{
    CCommand* command = m_pCommandAssembler->GetCommand(identifier.m_commandNumber);
    if (command) {
        ExecutePossiblePreReadActions(*command, identifier.m_transactionNumber);
    }
    ExecuteCommand(identifier);
    if (command) {
        ExecutePossiblePostReadActions(*command, identifier.m_transactionNumber);
    }
}

void CHARTCommunicationService::ExecuteWriteCommand(CCommandIdentifier& identifier)
{
    CCommand* command = m_pCommandAssembler->GetCommand(identifier.m_commandNumber);
    if (command) {
        ExecutePossiblePreWriteActions(*command, identifier.m_transactionNumber);
    }
    const CDataExchangeStatus status = ExecuteCommand(identifier);
    // Stricter than IsSuccess: a write that ends with warning code 8 neither sets the modified
    // flag nor runs the post-write actions.
    if (status.m_isResponseCode == 1 && status.m_code == 0) {
        if (auto* dtmStatus = dynamic_cast<IDTMStatus*>(m_pDTMNotification)) {
            dtmStatus->SetIsModifiedInDevice(true);
        }
        if (command) {
            ExecutePossiblePostWriteActions(*command, identifier.m_transactionNumber);
        }
    }
}

// Lets the selector choose the command use, then writes its index and preset values into the
// active data set. The identifier is therefore valid together with these side effects: a request
// assembled later reads the values from there. Errors are captured, completed with the parameter's
// name, logged and passed on.
CCommandIdentifier CHARTCommunicationService::GetIdentifierForParameter(int parameterId, bool write)
{
    CCommandIdentifier result;
    CBaseException error;
    try {
        result = m_pCommandSelector->GetCommandIdentifierForParameter(parameterId, write);
        ApplyIndexParameter(result);
        const auto& presets = write ? result.m_writePresets : result.m_readPresets;
        for (const auto& preset : presets) {
            // A preset holds the parameter id first and the value second, the reverse of the
            // argument order.
            SetParameterValue(preset->second, preset->first);
        }
        // Presets for a write are committed from the working copy when the data set has a buffer
        // administration; presets for a read are not.
        if (write && !presets.empty()) {
            if (IParameterBufferAdministration* administration =
                    m_pParameters->GetActiveDataSet()->GetBufferAdministration()) {
                administration->CommitWorkingCopy();
            }
        }
    }
    FRAMEWORK_CATCH_CAPTURE(write ? L"CHARTCommunicationService::GetCommandIdentifierForParameterWrite"
                                  : L"CHARTCommunicationService::GetCommandIdentifierForParameterRead",
                            error)
    if (error.IsSet()) {
        _bstr_t name;
        // The name only enriches the message, so a failing lookup is swallowed rather than allowed
        // to replace the error being reported.
        try {
            if (m_pCommonServices && m_pCommonServices->GetLookup()) {
                name = m_pCommonServices->GetLookup()->GetNameForID(parameterId);
            }
        } catch (...) {
        }
        const wchar_t* text = write ? L"\nCan't find an identifier to write parameter: %s."
                                    : L"\nCan't find an identifier to read parameter: %s";
        error.SetMessage(error.GetMessage() + FillPlaceholders(_bstr_t(text), {name}));
        const wchar_t* method = write ? L"CHARTCommunicationService::GetCommandIdentifierForParameterWrite"
                                      : L"CHARTCommunicationService::GetCommandIdentifierForParameterRead";
        // The log gets a copy of its own, so the location added for it does not show up in the
        // error passed on.
        CBaseException logged(error);
        logged.AddLocation(FormatLocation(method, kSource, write ? 672 : 602));
        LogException(logged);
        error.Rethrow(FormatLocation(method, kSource, write ? 673 : 603));
    }
    return result;
}

CCommandIdentifier CHARTCommunicationService::GetCommandIdentifierForParameterRead(int parameterId)
{
    return GetIdentifierForParameter(parameterId, false);
}

CCommandIdentifier CHARTCommunicationService::GetCommandIdentifierForParameterWrite(int parameterId)
{
    return GetIdentifierForParameter(parameterId, true);
}

// Writes the identifier's index value into the data set, but only if the index parameter is among
// the transaction's request items. An unknown command or transaction is passed over without an
// error.
void CHARTCommunicationService::ApplyIndexParameter(const CCommandIdentifier& identifier)
{
    if (!identifier.HasIndexParameter()) {
        return;
    }
    CCommand* command = m_pCommandAssembler->GetCommand(identifier.m_commandNumber);
    CTransaction* transaction = command ? command->FindTransaction(identifier.m_transactionNumber) : nullptr;
    if (!transaction) {
        return;
    }
    for (const CTransactionItem* item : transaction->GetRequestItems()) {
        if (item->m_id == identifier.m_indexParameterId) {
            SetParameterValue(identifier.m_indexValue, identifier.m_indexParameterId);
        }
    }
}

// An unknown id throws, whereas a parameter without a value wrapper is silently left as it is.
void CHARTCommunicationService::SetParameterValue(int value, int parameterId)
{
    CParameterBase* parameter = m_pParameters->GetActiveDataSet()->GetParameter(parameterId);
    if (!parameter) {
        throw CBaseException(FormatLocation(L"CHARTCommunicationService::SetParameterValue", kSource, __LINE__),
                             _bstr_t(L"Parameter is unknown"), Number(parameterId));
    }
    CValueWrapper* wrapper = parameter->GetValueWrapper();
    if (!wrapper) {
        return;
    }
    // The value is cut to the parameter's width: 300 written to one byte becomes 44. Three-byte
    // parameters go through the 32-bit setter, and other sizes set nothing.
    switch (wrapper->GetSize()) {
    case 1:
        wrapper->SetUInt8(static_cast<BYTE>(value));
        break;
    case 2:
        wrapper->SetUInt16(static_cast<WORD>(value));
        break;
    case 3:
    case 4:
        wrapper->SetUInt32(static_cast<DWORD>(value));
        break;
    default:
        break;
    }
    wrapper->CommitValue();
}

CRITICAL_SECTION* CHARTCommunicationService::DataSetLock() const
{
    return m_pParameters ? m_pParameters->GetLock() : nullptr;
}

void CHARTCommunicationService::MarkFailedAndUpdate(const CCommandIdentifier& identifier)
{
    // ExchangeCommand already holds both locks when it calls this. A critical section may be
    // entered again by the thread that owns it, so the nested locking does not block.
    CAutoLock lock(m_lock);
    CAutoLock dataSets(DataSetLock());
    m_pCommandAssembler->MarkCommandFailed(identifier);
    // The rules follow what the data set now holds; no value was changed by its user.
    m_pParameters->GetActiveDataSet()->RunAllUpdaters(false);
}

void CHARTCommunicationService::TakeOverRequestValues(const CCommandIdentifier& identifier)
{
    // Same locks in the same order as an execution, so the values cannot change while a request is
    // being assembled from them.
    CAutoLock lock(m_lock);
    CAutoLock dataSets(DataSetLock());
    m_pCommandAssembler->TakeOverRequestValues(identifier);
}

// Assembles, exchanges, repeats while the device is busy, then analyses the status. A refusal by
// the device comes back in the status; a failed assembly or exchange comes as an exception. A busy
// repetition calls this method again from within HandleBusyRetry.
CDataExchangeStatus CHARTCommunicationService::ExecuteCommand(CCommandIdentifier& identifier)
{
    LogDeviceModel(4, _bstr_t(L"Command execution started with Command number:"), Number(identifier.m_commandNumber));
    LogDeviceModel(4, _bstr_t(L"Command execution started with Transaction number:"),
                   Number(identifier.m_transactionNumber));

    // Decided once for the whole call, so switching the state off follows the same decision as
    // switching it on, even if m_announce changes in between.
    const bool announce = m_pUIManager != nullptr && m_announce;
    if (announce) {
        SetIsCommunicating(true);
    }

    _bstr_t request(L"");
    try {
        // Setting the index and assembling happen under one hold of the locks, so that no other
        // thread can change the index between the two. Both locks end with the try block, before
        // anything is sent.
        CAutoLock lock(m_lock);
        CAutoLock dataSets(DataSetLock());
        CheckCommandNumber(identifier.m_commandNumber, L"CHARTCommunicationService::ExecuteCommand");
        ApplyIndexParameter(identifier);
        request = RequestPrefix(identifier.m_commandNumber);
        request += m_pCommandAssembler->AssembleRequest(identifier.m_commandNumber, identifier.m_transactionNumber);
    } catch (...) {
        // A request that cannot be assembled is not sent; the communicating state and the claims
        // on its reply are withdrawn.
        ReleaseClaims();
        if (announce) {
            SetIsCommunicating(false);
        }
        throw;
    }

    // An extended number alone makes the request non-empty: command 700 without request data still
    // sends 02BC.
    if (request.length() != 0) {
        const bool secret =
            m_pCommandAssembler->RequestCarriesSecret(identifier.m_commandNumber, identifier.m_transactionNumber);
        LogDeviceModel(4, _bstr_t(L"Raw Data Sent to the device"), MaskSecret(request, secret));
    } else {
        LogDeviceModel(4, _bstr_t(L"No data sent to the device"), _bstr_t(L""));
    }

    CDataExchangeStatus status;
    if (m_pHartAccess) {
        CBaseException error;
        try {
            ExchangeCommand(identifier, request, status);
            // Reached for refused replies too, because ExchangeCommand returns normally for them.
            // The counter therefore counts consecutive exchanges that ended in an exception.
            m_failedExecutions = 0;
        }
        FRAMEWORK_CATCH_CAPTURE(L"CHARTCommunicationService::ExecuteCommand", error)
        if (error.IsSet()) {
            HandleExchangeFailure(identifier, error);
        }
    }

    bool repeated = false;
    try {
        // The status of the last repetition replaces that of the first exchange. The claims are
        // released only after this call, so that a repetition still finds them.
        status = HandleBusyRetry(identifier, status, repeated);
    } catch (...) {
        m_busyRetryCount = 0;
        throw;
    }
    // Nested executions pass here on their way back. The count is compared before the next
    // repetition starts, so this reset does not lengthen a running series; it gives the next
    // command its full allowance.
    m_busyRetryCount = 0;
    if (!m_pHartAccess || !IsSuccess(identifier.m_commandNumber, status)) {
        // Nothing was sent or the reply was refused: no reply is taken apart to release the claims.
        ReleaseClaims();
    }
    if (announce) {
        SetIsCommunicating(false);
    }
    if (!repeated) {
        // A repetition has analysed the status of its own exchange, which is the one returned.
        AnalyseDataExchangeStatus(status, identifier);
    }
    return status;
}

void CHARTCommunicationService::ExchangeCommand(CCommandIdentifier& identifier, const _bstr_t& request,
                                                CDataExchangeStatus& status)
{
    const int commandNumber = identifier.m_commandNumber;

    CAutoHARTAccessRelease guard(m_pHartAccess, kOwnershipTimeout);
    if (!m_pHartAccess->IsConnected()) {
        m_pHartAccess->Reconnect();
    }
    _bstr_t reply = m_pHartAccess->DataExchange(CommandByte(commandNumber), status, request);

    LogDeviceModel(4, _bstr_t(status.m_isResponseCode == 0 ? L"Communication Status:" : L"Response Code:"),
                   Number(status.m_code));
    LogDeviceModel(4, _bstr_t(L"Device Status:"), Number(status.m_deviceStatus));
    const bool secretReply = m_pCommandAssembler->ReplyCarriesSecret(commandNumber, identifier.m_transactionNumber);
    LogDeviceModel(4, _bstr_t(L"Raw data received from device"), MaskSecret(reply, secretReply));

    // The access object is given back before the locks are requested, so its other users do not
    // wait while this thread waits for the data set.
    guard.Release();

    // The reply goes into the data set under the service's lock and the parameter set's, which the
    // controls' reads take too; neither is held during the exchange.
    CAutoLock lock(m_lock);
    CAutoLock dataSets(DataSetLock());
    // Comes before the success check because the status byte is recorded for refused replies as
    // well.
    WriteDeviceStatus(m_pParameters->GetActiveDataSet(), status.m_deviceStatus);

    // Returns instead of throwing, so that ExecuteCommand gets the status: an exception would
    // bypass HandleBusyRetry and count as a failed execution.
    if (!IsSuccess(commandNumber, status)) {
        MarkFailedAndUpdate(identifier);
        return;
    }

    // Has to precede the length check: the echo is not part of the reply items, and its four
    // characters would count as two extra bytes.
    if (!TakeExtendedEcho(commandNumber, reply)) {
        MarkFailedAndUpdate(identifier);
        throw CBaseException(FormatLocation(L"CHARTCommunicationService::ExecuteCommand", kSource, __LINE__), 555,
                             _bstr_t(L"Mismatch of request and response command number."));
    }

    if (HasVariableReplyLength(commandNumber)) {
        // Any length is the device's own: what the reply holds is taken, the rest stays as it is
        // (an empty reply too releases the claims on its values).
        ApplyIndexParameter(identifier);
        m_pCommandAssembler->DisassembleAvailableReply(identifier, reply);
        return;
    }

    const DWORD expected = m_pCommandAssembler->GetExpectedReplyLength(identifier);
    // Two characters make one byte. With 5 bytes expected, 8 characters give 4 and end in
    // exception 512; 12 characters give 6, which is logged and marked as failed but still taken
    // apart below. Command 130 skips the comparison.
    const DWORD received = reply.length() / 2;
    if (expected != received && commandNumber != 130) {
        wchar_t details[96];
        platform::SwPrintF(details, 96, L"Expected data length:%u, actual data length: %u, response:",
                           static_cast<unsigned>(expected), static_cast<unsigned>(received));
        LogDeviceModel(1, _bstr_t(L"Retrieved data length does not equal the expected data length:"),
                       _bstr_t(details) + (MaskSecret(reply, secretReply)));
        MarkFailedAndUpdate(identifier);
        if (received < expected) {
            throw CBaseException(FormatLocation(L"CHARTCommunicationService::ExecuteCommand", kSource, 275), 512,
                                 _bstr_t(L"Length of data received from device does not match the expected data "
                                         L"length"));
        }
    }
    if (reply.length() != 0) {
        // The index is applied again because the locks were free during the exchange, and another
        // execution may have set a different one since.
        ApplyIndexParameter(identifier);
        m_pCommandAssembler->DisassembleReply(identifier, reply);
    }
}

void CHARTCommunicationService::ReleaseClaims()
{
    if (m_pOptimizer) {
        m_pOptimizer->Clear();
    }
}

// Cleans up after an exchange that threw, then reports the failure to the caller as an exception.
// It must be called with an access object present, since the second failure in a row uses it.
void CHARTCommunicationService::HandleExchangeFailure(CCommandIdentifier& identifier, CBaseException& error)
{
    ++m_failedExecutions;
    LogException(error);
    ReleaseClaims();
    SetIsCommunicating(false);
    // An error while marking is only logged, so that it does not take the place of the exchange
    // error.
    try {
        MarkFailedAndUpdate(identifier);
    }
    FRAMEWORK_CATCH_LOG(L"CHARTCommunicationService::ExecuteCommand")
    if (m_pDTMNotification) {
        m_pDTMNotification->SignalError(GetLanguageText(_bstr_t(L"COMMUNICATION_SERVICE_ERROR_COMM_SYNC")));
    }
    // The first failure brings the count to 1 and passes the original error on at the end. The
    // second brings it to 2, and the caller gets 588 instead, with the original error left in the
    // log.
    if (m_failedExecutions >= 2) {
        // The second failure in a row gives the connection up.
        m_failedExecutions = 0;
        // If the abort itself fails, that is logged too and 588 is still thrown.
        try {
            m_pHartAccess->Abort(true);
        }
        FRAMEWORK_CATCH_LOG(L"CHARTCommunicationService::ExecuteCommand")
        throw CBaseException(FormatLocation(L"CHARTCommunicationService::ExecuteCommand", kSource, 307), 588,
                             _bstr_t(L""));
    }
    error.Rethrow(FormatLocation(L"CHARTCommunicationService::ExecuteCommand", kSource, 325));
}

// Busy means a real response code of 32; a communication status with the same number is not
// repeated. When the allowance is used up, the busy status is returned, not thrown, and repeated
// stays false so that the caller analyses it.
CDataExchangeStatus CHARTCommunicationService::HandleBusyRetry(CCommandIdentifier& identifier,
                                                               const CDataExchangeStatus& status, bool& repeated)
{
    repeated = false;
    const bool busy = status.m_isResponseCode == 1 && status.m_code == 32;
    const long command = identifier.m_commandNumber;
    const long transaction = identifier.m_transactionNumber;
    // The count starts at 0 and is compared before it is raised. At the default limit of 10, the
    // counts 0 to 10 pass, which allows eleven repetitions after the first exchange.
    if (busy && m_busyRetryCount <= m_busyRetryLimit) {
        wchar_t text[160];
        platform::SwPrintF(
            text, 160, L"HART Command %ld, Transaction %ld failed because the device is busy. Retry to communicate.",
            command, transaction);
        LogDeviceModel(1, _bstr_t(text), _bstr_t(L""));
        // ExecuteCommand has left its locked blocks by now and the access object is released, so
        // the pause of 200 ms does not hold up other users of either.
        Sleep(kBusyRetryDelay);
        // Has to be raised before the nested call, which compares the same member; otherwise a
        // device that stays busy would be asked without end.
        ++m_busyRetryCount;
        repeated = true;
        // Runs the whole execution anew, so the request is assembled from the values that the data
        // set holds now.
        return static_cast<IHARTCommunication*>(this)->ExecuteCommand(identifier);
    }
    if (busy) {
        const _bstr_t text = FillPlaceholders(GetLanguageText(_bstr_t(L"COMMUNICATION_HART_RETRIES_EXCEEDED")),
                                              {Number(command), Number(transaction)});
        if (m_pDTMNotification) {
            m_pDTMNotification->SignalError(text);
        }
        LogDeviceModel(0, text, _bstr_t(L""));
    } else if (m_busyRetryCount != 0 && status.m_isResponseCode == 1 && status.m_code == 0) {
        wchar_t text[128];
        platform::SwPrintF(text, 128, L"HART Command %ld, Transaction %ld: Retry of communication successful.", command,
                           transaction);
        LogDeviceModel(1, _bstr_t(text), _bstr_t(L""));
    }
    return status;
}

// Executes once, without busy repetition, failure counting or status analysis. Errors are logged
// and handed to SignalSyncronizerCommunicationError instead of being rethrown here. The result is
// the reply without its echo, or empty if the failure came before a reply arrived; the caller
// reads the device's verdict from status.
_bstr_t CHARTCommunicationService::ExecuteRawCommand(CCommandIdentifier& identifier, CDataExchangeStatus& status)
{
    const bool announce = m_pUIManager != nullptr && m_announce;
    if (announce) {
        SetIsCommunicating(true);
    }
    _bstr_t reply(L"");
    try {
        const int commandNumber = identifier.m_commandNumber;
        CheckCommandNumber(commandNumber, L"CHARTCommunicationService::ExecuteRawCommand");
        const _bstr_t request = RequestPrefix(commandNumber) +
                                m_pCommandAssembler->AssembleRequest(commandNumber, identifier.m_transactionNumber);
        if (m_pHartAccess) {
            CAutoHARTAccessRelease guard(m_pHartAccess, kRawOwnershipTimeout);
            if (!m_pHartAccess->IsConnected()) {
                m_pHartAccess->Reconnect();
            }
            reply = m_pHartAccess->DataExchange(CommandByte(commandNumber), status, request);
            CAutoLock lock(m_lock);
            CAutoLock dataSets(DataSetLock());
            WriteDeviceStatus(m_pParameters->GetActiveDataSet(), status.m_deviceStatus);
            // The echo is checked only for code 0, so a refused reply is returned exactly as it
            // was received.
            if (status.m_code == 0 && !TakeExtendedEcho(commandNumber, reply)) {
                throw CBaseException(FormatLocation(L"CHARTCommunicationService::ExecuteRawCommand", kSource, __LINE__),
                                     555, _bstr_t(L"Mismatch of request and response command number."));
            }
            // Only code 0 is taken apart here, unlike in ExchangeCommand: a reply to command 3
            // with warning 8 is returned but not written into the data set. There is no length
            // comparison on this path either.
            if (status.m_code == 0 && HasVariableReplyLength(commandNumber)) {
                m_pCommandAssembler->DisassembleAvailableReply(identifier, reply);
            } else if (status.m_code == 0 && reply.length() != 0) {
                m_pCommandAssembler->DisassembleReply(identifier, reply);
            }
        }
    } catch (...) {
        CBaseException error =
            CaptureCurrentException(FormatLocation(L"CHARTCommunicationService::ExecuteRawCommand", kSource, __LINE__));
        _bstr_t name;
        // The name is only for the log text, so a failing lookup must not keep the execution error
        // from being signalled.
        try {
            if (m_pCommonServices && m_pCommonServices->GetLookup()) {
                name = m_pCommonServices->GetLookup()->GetNameForID(
                    CCommandStore::CommandNameId(identifier.m_commandNumber));
            }
        } catch (...) {
        }
        wchar_t numbers[64];
        platform::SwPrintF(numbers, 64, L"; number %u transaction %u \n",
                           static_cast<unsigned>(identifier.m_commandNumber),
                           static_cast<unsigned>(identifier.m_transactionNumber));
        LogDeviceModel(0, _bstr_t(L"Error reading from device."),
                       _bstr_t(L"Error during execution of command ") + name + _bstr_t(numbers));
        SignalSyncronizerCommunicationError(error);
    }
    // Placed after the catch block, so that a failure that was signalled switches the state off
    // just as a success does.
    if (announce) {
        SetIsCommunicating(false);
    }
    return reply;
}
