/*
 * Carries out reads and writes by parameter id: it checks visibility and handling, gets a command
 * identifier from the selector and passes it to ExecuteReadCommand or ExecuteWriteCommand. After a
 * write, dependents can be read again through HandleCommunicationRequest, which leads back to
 * ReadParameter. A failure is captured first, then reported to the log and the frame, and only
 * then thrown on to the caller. The optional optimizer is kept in step: a read that ends normally
 * releases its id, and a reported failure empties the whole pending set.
 */
#include "DeviceModel/commands/CommunicationService.h"

#include "DeviceModel/commands/AutoFlag.h"
#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/CommunicationOptimizer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"

#include <cwchar>
#include <string>

namespace {

const wchar_t* const kSource = L"CommunicationService";

} // namespace

// Only the selector is created here. The assembler stays null until a derived class sets it, and
// the optimizer until SetOptimizer is called.
CCommunicationService::CCommunicationService(ICommonServices* commonServices, IParameters* parameters,
                                             IDTMNotification* notification, IContainerServices* containerServices,
                                             CUIManager* uiManager)
    : m_pParameters(parameters), m_pDTMNotification(notification), m_userDialog(containerServices),
      m_pCommandSelector(new CCommandSelector(commonServices)), m_pCommonServices(commonServices),
      m_pUIManager(uiManager)
{
}

// The assembler is deleted here although this class never creates it, so a derived class that sets
// it must not delete it as well. The operations, parameters, notification and UI manager are
// borrowed and left alone.
CCommunicationService::~CCommunicationService()
{
    delete m_pCommandAssembler;
    delete m_pCommandSelector;
    delete m_pOptimizer;
}

void CCommunicationService::SetOptimizer(ICommunicationOptimizer* optimizer)
{
    // Setting the current optimizer again must change nothing: without this check the object would
    // be deleted and the member would keep pointing to it.
    if (optimizer == m_pOptimizer) {
        return;
    }
    delete m_pOptimizer;
    m_pOptimizer = optimizer;
}

void CCommunicationService::SetOperations(IOperations* operations)
{
    m_pOperations = operations;
}

CCommandIdentifier CCommunicationService::GetCommandIdentifierForParameterRead(int parameterId)
{
    return m_pCommandSelector->GetCommandIdentifierForParameter(parameterId, false);
}

CCommandIdentifier CCommunicationService::GetCommandIdentifierForParameterWrite(int parameterId)
{
    return m_pCommandSelector->GetCommandIdentifierForParameter(parameterId, true);
}

// Without common services or a logger the message is dropped, so callers need no check of their
// own.
void CCommunicationService::LogDeviceModel(int level, const _bstr_t& message, const _bstr_t& context)
{
    if (m_pCommonServices) {
        if (IDeviceModelLogger* logger = m_pCommonServices->GetLogger()) {
            logger->Log(level, message, context);
        }
    }
}

// An unknown id throws instead of answering false, so that a read or write of it ends in a report
// and not in a silent skip.
bool CCommunicationService::IsParameterVisible(IVirtualMemory* dataSet, int parameterId)
{
    CParameterBase* parameter = dataSet->GetParameter(parameterId);
    if (!parameter) {
        throw CBaseException(FormatLocation(L"CCommunicationService::IsParameterVisible", kSource, __LINE__),
                             _bstr_t(L"Parameter is unknown"), CConversions::to_string(parameterId));
    }
    if (parameter->GetKind() == PARAMETER_KIND_IMAGE) {
        // An image has no visibility of its own; the transfer goes on and its failure is reported.
        return true;
    }
    return dataSet->GetPrimitiveParameter(parameterId)->IsVisible();
}

// A parameter that is invisible, has no read command or has an unsuitable handling is not an
// error: nothing is sent and the call returns normally.
void CCommunicationService::ReadParameter(int parameterId)
{
    CBaseException error;
    try {
        IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
        const bool visible = IsParameterVisible(dataSet, parameterId);
        const bool hasReadCommand = m_pCommandSelector->HasReadCommand(parameterId);
        bool sent = false;
        if (visible && hasReadCommand) {
            CPrimitiveParameter* parameter = dataSet->GetPrimitiveParameter(parameterId);
            const LONG handling = parameter->GetHandling();
            // Together with the test in WriteParameter this makes handling 0 read only, 2 both
            // read and written, and 3 neither. Any other value, such as 1, is written but not
            // read.
            if (handling == 0 || handling == 2) {
                CCommandIdentifier identifier = GetCommandIdentifierForParameterRead(parameterId);
                ExecuteReadCommand(identifier);
                sent = true;
            }
        }
        if (m_pOptimizer) {
            if (!sent && hasReadCommand) {
                // No reply will release what a decision to read claimed for this command.
                m_pOptimizer->RemovePendingOfCommand(parameterId);
            }
            // The parameter's own id is released whether or not a command was sent. When the read
            // throws, this line is not reached and ReportFailure clears the whole set instead.
            m_pOptimizer->RemovePending(parameterId);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CCommunicationService::ReadParameter", error)
    if (error.IsSet()) {
        // The report comes first because the rethrow leaves the method.
        ReportFailure(parameterId, L"COMMUNICATION_SERVICE_ERROR_READING_PARAM", L"Error reading parameter");
        error.Rethrow(FormatLocation(L"CCommunicationService::ReadParameter", kSource, __LINE__));
    }
}

void CCommunicationService::WriteParameter(int parameterId, bool readDependents)
{
    CBaseException error;
    try {
        IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
        // This case has to be tested before visibility, since IsParameterVisible throws for an id
        // that the data set does not hold. Neither handling nor range is checked here, and
        // readDependents has no effect.
        if (m_pCommandSelector->HasWriteCommand(parameterId) && !dataSet->HasParameter(parameterId)) {
            // A command that carries no data of its own.
            CCommandIdentifier identifier = GetCommandIdentifierForParameterWrite(parameterId);
            ExecuteWriteCommand(identifier);
        } else if (IsParameterVisible(dataSet, parameterId)) {
            CPrimitiveParameter* parameter = dataSet->GetPrimitiveParameter(parameterId);
            const LONG handling = parameter->GetHandling();
            // Handling 0 and 3 end the call without a command and without an error, and so does an
            // invisible parameter.
            if (handling != 0 && handling != 3) {
                // A number outside every range of its parameter was neither entered (entries are
                // range-checked) nor read from the device: an initial value that only marks "not
                // read yet" is never sent.
                auto* numeric = dynamic_cast<CNumericParameter*>(parameter);
                if (numeric != nullptr && !numeric->IsValueInRange()) {
                    throw CBaseException(FormatLocation(L"CCommunicationService::WriteParameter", kSource, __LINE__),
                                         _bstr_t(L"Value is outside the range of the parameter"),
                                         CConversions::to_string(parameterId));
                }
                // The command is chosen only after the range check, so a rejected value never
                // reaches ExecuteWriteCommand. Parameters that are not numeric pass without that
                // check.
                CCommandIdentifier identifier = GetCommandIdentifierForParameterWrite(parameterId);
                ExecuteWriteCommand(identifier);
                // Dependents are read only after the write command has returned, so that they
                // reflect the new value; a write that throws skips them.
                if (readDependents) {
                    ReadDependentParameters(parameterId);
                }
            }
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CCommunicationService::WriteParameter", error)
    if (error.IsSet()) {
        ReportFailure(parameterId, L"ERROR_WRITING_PARAM", L"Error writing parameter");
        error.Rethrow(FormatLocation(L"CCommunicationService::WriteParameter", kSource, __LINE__));
    }
}

// The given key is used only when the data set holds the parameter, because its text is filled
// with the parameter's label. For an unknown id a different text is filled with the number itself.
void CCommunicationService::ReportFailure(int parameterId, const wchar_t* key, const wchar_t* logMessage)
{
    // Building the report has its own try, so that a missing text or a failing notification does
    // not take the place of the error being reported.
    try {
        _bstr_t message;
        IVirtualMemory* dataSet = m_pParameters->GetActiveDataSet();
        CParameterBase* parameter = dataSet->HasParameter(parameterId) ? dataSet->GetParameter(parameterId) : nullptr;
        if (parameter) {
            const _bstr_t label = GetLanguageText(parameter->GetLabel());
            message = FillPlaceholders(GetLanguageText(_bstr_t(key)), {label});
        } else {
            message = FillPlaceholders(GetLanguageText(_bstr_t(L"COMMUNICATION_SERVICE_PARAM_NOT_EXIST")),
                                       {CConversions::to_string(parameterId)});
        }
        LogDeviceModel(0, _bstr_t(logMessage), message);
        if (m_pDTMNotification) {
            m_pDTMNotification->SignalError(message);
        }
    }
    FRAMEWORK_CATCH_LOG(L"CCommunicationService::ReportFailure")
    if (m_pOptimizer) {
        // After a failure, replies that would have released pending ids may never come. Ids left
        // in the set would make NeedsRead answer false and suppress later reads, so the set is
        // emptied even when the report itself failed.
        m_pOptimizer->Clear();
    }
}

void CCommunicationService::ReadDependentParameters(int parameterId)
{
    // While this flag is set, ExecuteActionsOfTransaction does not read unit parameters ahead of
    // the read commands.
    CAutoFlag flag(&m_readingDependents);
    CPrimitiveParameter* parameter = m_pParameters->GetActiveDataSet()->GetPrimitiveParameter(parameterId);
    const auto dependents = parameter->GetDependentParameters();
    for (CPrimitiveParameter* dependent : dependents) {
        // Null entries and dependents with status 1 are passed over. The others are read one by
        // one, and the first read that throws leaves the rest unread.
        if (!dependent || dependent->GetStatus() == 1) {
            continue;
        }
        const CommunicationRequest request(CommunicationRequest::Read, static_cast<int>(dependent->GetId()),
                                           _bstr_t(L""));
        // The request goes through the virtual handler and not straight to ReadParameter, so a
        // derived service that overrides the handler also receives the reads of dependents.
        HandleCommunicationRequest(&request);
    }
}

// A write by request always reads the dependents afterwards. A kind without a case here, which
// includes Command, is only logged, so the caller gets no exception for it.
void CCommunicationService::HandleCommunicationRequest(const CommunicationRequest* request)
{
    if (!request) {
        return;
    }
    switch (request->m_kind) {
    case CommunicationRequest::Read:
        ReadParameter(request->m_parameterId);
        break;
    case CommunicationRequest::Write:
        WriteParameter(request->m_parameterId, true);
        break;
    default:
        LogDeviceModel(0, _bstr_t(L"Unknown request"), _bstr_t(L"CCommunicationService::HandleCommunicationRequest"));
        break;
    }
}

void CCommunicationService::SetIsCommunicating(bool communicating)
{
    CBaseException error;
    try {
        // The comparison has to come before the assignment. Controls are told of changes only:
        // calls with true, true, false from the idle state send a 1 and then a 0.
        const bool changed = communicating != m_communicating;
        m_communicating = communicating;
        if (changed && m_pUIManager) {
            const _bstr_t text =
                _bstr_t(L"<DTMInfo isCommunicating='") + _bstr_t(communicating ? L"1" : L"0") + _bstr_t(L"' />");
            m_pUIManager->NotifyAll(1, text);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CCommunicationService::SetIsCommunicating", error)
    if (error.IsSet()) {
        // Logging can fail too, and that exception is swallowed to keep the promise that nothing
        // leaves this method.
        try {
            LogDeviceModel(0, _bstr_t(L"Unknown Error"), _bstr_t(L"CCommunicationService::SetIsCommunicating"));
        } catch (...) {
        }
    }
}

// The details of the given error go to the log only; the frame gets a general text and the caller
// a new exception. Clearing the pending ids and ending the communicating state must happen before
// the throw, or both would outlast the failed transfer.
void CCommunicationService::SignalSyncronizerCommunicationError(CBaseException& error)
{
    try {
        LogDeviceModel(0, _bstr_t(L"Error during communication with synchronizer!"),
                       error.Format(_bstr_t(L"%s %m %d")));
        if (m_pDTMNotification) {
            m_pDTMNotification->SignalError(GetLanguageText(_bstr_t(L"DEVICE_COMMUNICATION_ERROR")));
        }
    }
    FRAMEWORK_CATCH_LOG(L"CCommunicationService::SignalSyncronizerCommunicationError")
    if (m_pOptimizer) {
        m_pOptimizer->Clear();
    }
    SetIsCommunicating(false);
    throw CBaseException(
        FormatLocation(L"CCommunicationService::SignalSyncronizerCommunicationError", kSource, __LINE__),
        _bstr_t(L"Error during communication with synchronizer!"), _bstr_t(L""));
}
