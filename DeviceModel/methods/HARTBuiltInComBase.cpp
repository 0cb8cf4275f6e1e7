/*
 * Runs one HART command and decides from the reply whether to finish, repeat or abort. Exchange
 * repeats by calling itself, and m_retryCounter carries the count through the nested calls.
 * Failures inside the try block, those of nested calls included, are collected at its end and
 * leave as one abort exception with code 5.
 */
#include "DeviceModel/methods/HARTBuiltInComBase.h"

#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/HARTCommunication.h"
#include "DeviceModel/methods/BuiltInAbortException.h"
#include "DeviceModel/methods/HARTBuiltInMasks.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "platform/win32/Clock.h"

namespace {

constexpr BYTE kMoreStatusAvailable = 0x10;
constexpr int kAdditionalStatusCommand = 48;

} // namespace

CHARTBuiltInComBase::CHARTBuiltInComBase(IVirtualMemory* dataSet, ICommunication* communication,
                                         IIdentificationService* identificationService, CHARTBuiltInMasks* masks)
    : m_pDataSet(dataSet), m_pCommunication(communication), m_pIdentificationService(identificationService),
      m_pMasks(masks)
{
}

void CHARTBuiltInComBase::Exchange(CCommandIdentifier& command, BYTE* status, bool additionalStatus,
                                   const wchar_t* location)
{
    // Without masks from the method, the defaults judge the exchange, including their retry limit
    // of 3.
    const CHARTBuiltInMasks defaults;
    const CHARTBuiltInMasks& masks = m_pMasks != nullptr ? *m_pMasks : defaults;
    // With a limit of 3 the counter passes at 0, 1, 2 and 3, which allows four exchanges; the next
    // call finds 4 and aborts. In a nested call the enclosing handler catches this exception and
    // replaces its code 3 by 5, keeping the text.
    if (m_retryCounter > masks.m_retryLimit) {
        m_result = 2;
        throw CBuiltInAbortException(
            SubstitutePlaceholders(_bstr_t(L"The number of retries is %d, it is exceeded"),
                                   {CConversions::to_string(static_cast<unsigned long>(masks.m_retryLimit))}),
            3);
    }
    ++m_retryCounter;
    auto* hart = dynamic_cast<IHARTCommunication*>(m_pCommunication);
    if (hart == nullptr) {
        throw CBuiltInAbortException(_bstr_t(L"Wrong communication protocol selected"), 1);
    }

    _bstr_t failure;
    try {
        // What the method assigned may lie in the data set's edit buffer (which an upload leaves
        // on the online data set): the command carries the values the method sees.
        hart->TakeOverRequestValues(command);
        const CDataExchangeStatus exchanged = hart->ExecuteCommand(command);
        // This flag tells how to read m_code: as a communication error or as a response code. The
        // device status is judged in both cases.
        const bool communicationError = exchanged.m_isResponseCode == 0;
        // Abort is tested before retry, so a bit set in both masks aborts.
        if ((exchanged.m_deviceStatus & masks.m_deviceStatusAbortMask) != 0 ||
            (communicationError && (exchanged.m_code & masks.m_communicationErrorAbortMask) != 0) ||
            (!communicationError && (exchanged.m_code & masks.m_responseCodeAbortMask) != 0)) {
            throw CBuiltInAbortException(_bstr_t(L""), 2);
        }
        if ((exchanged.m_deviceStatus & masks.m_deviceStatusRetryMask) != 0 ||
            (communicationError && (exchanged.m_code & masks.m_communicationErrorRetryMask) != 0) ||
            (!communicationError && (exchanged.m_code & masks.m_responseCodeRetryMask) != 0)) {
            // The repeat's outcome is the send's.
            Sleep(kRetryDelay);
            Exchange(command, status, additionalStatus, location);
            return;
        }
        // Filled before command 48 runs, so the caller gets the status of its own command. A
        // repeat overwrites these bytes.
        if (status != nullptr) {
            status[0] = exchanged.m_code;
            status[1] = exchanged.m_code;
            status[2] = exchanged.m_deviceStatus;
        }
        if (additionalStatus && hart->GetReadAdditionalStatus() &&
            (exchanged.m_deviceStatus & kMoreStatusAvailable) != 0) {
            CCommandIdentifier more(kAdditionalStatusCommand, 0);
            CDataExchangeStatus moreStatus(0, 1, 0);
            hart->ExecuteRawCommand(more, moreStatus);
            if ((moreStatus.m_deviceStatus & masks.m_additionalStatusAbortMask) != 0) {
                throw CBuiltInAbortException(_bstr_t(L""), 2);
            }
            // A match here repeats the original command, not just command 48, and counts against
            // the same retry limit.
            if ((moreStatus.m_deviceStatus & masks.m_additionalStatusRetryMask) != 0) {
                Sleep(kRetryDelay);
                Exchange(command, status, additionalStatus, location);
                return;
            }
        }
        m_result = 0;
        return;
    } catch (const CBuiltInAbortException& abort) {
        // Keeps the abort's own text; the general handler below would otherwise take this
        // exception too.
        failure = abort.GetMessage();
    } catch (...) {
        failure = CaptureCurrentException(FRAMEWORK_LOCATION(location)).GetErrorText();
    }
    m_result = 2;
    throw CBuiltInAbortException(failure, 5);
}
