#include "dtmcore/DtmSpecific/methods/OfflineDataSetImport.h"

#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodNotifications.h"
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetSnapshot.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace {

constexpr LONG kMaximumPointsOfDevice = 300;
constexpr LONG kTableWriteMode = 302;
constexpr LONG kPointsInUse = 303;
using device_parameters::kSerialNumber;
constexpr LONG kPassword = 420;
using device_parameters::kFactoryAccessLevel;
using device_parameters::kWriteProtect;
constexpr BYTE kFixedCommands = 24;

// The write sequence before the linearisation table.
constexpr WORD kConfigurationCommands[] = {51, 17,  18,  19,  22,  521, 44,  49,  59,  35,
                                           34, 200, 166, 191, 192, 193, 141, 174, 175, 176};

enum class RunEnd { Succeeded, Cancelled, Failed };

_bstr_t ImportText(const wchar_t* key)
{
    return GetLanguageText(_bstr_t(key));
}

bool EqualIgnoringCase(const std::wstring& first, const std::wstring& second)
{
    return first.size() == second.size() &&
           std::equal(first.begin(), first.end(), second.begin(), [](wchar_t a, wchar_t b) {
               return std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b));
           });
}

void Wipe(std::vector<BYTE>& bytes) noexcept
{
    volatile BYTE* data = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        data[i] = 0;
    bytes.clear();
}

// The parameter of the data set; CBaseException when it holds none with a value.
CPrimitiveParameter& PrimitiveOf(IVirtualMemory* dataSet, LONG id)
{
    CPrimitiveParameter* parameter = dataSet != nullptr ? dataSet->GetPrimitiveParameter(id) : nullptr;
    if (parameter == nullptr || parameter->GetValueWrapper() == nullptr)
        throw CBaseException(FRAMEWORK_LOCATION(L"CMethod_import_dummy::DoExecute"), 528,
                             _bstr_t(L"The data set has no parameter ") + _bstr_t(std::to_wstring(id).c_str()));
    return *parameter;
}

// The page text of a refused value: the parameter's label.
_bstr_t RefusedValueText(CPrimitiveParameter& parameter)
{
    const _bstr_t label = parameter.GetLabel();
    return FormatLanguageText(_bstr_t(L"IMPORT_DATA_SET_INTO_DTM_FAILED_INVALID_VALUE"),
                              {label.length() != 0 ? GetLanguageText(label) : parameter.GetName()});
}

} // namespace

CMethod_import_dummy::CMethod_import_dummy(CMethodEnvironment* environment, LONG id, const _bstr_t& name,
                                           const _bstr_t& label)
    : CGeneratedMethod(environment, id, name, label)
{
}

CMethod_import_dummy::~CMethod_import_dummy()
{
    ForgetPassword();
}

void CMethod_import_dummy::SetFilePath(const _bstr_t& path)
{
    m_filePath = path;
}

void CMethod_import_dummy::RunSteps(CParameterFactory&)
{
    m_outcomes.clear();
    m_commandCounter = 0;
    m_commandTotal = kFixedCommands;
    m_deviceProtection = 0;
    m_protectionLifted = false;
    ForgetPassword();
    Notify(kStarted, _bstr_t(L""));
    // No response code ends or repeats a command of this run: each is only reported.
    Masks().IgnoreAllResponseCodes();
    Masks().XmtrIgnoreAllResponseCodes();

    IParameters* parameters = GetEnvironment() != nullptr ? GetEnvironment()->GetParameters() : nullptr;
    if (parameters == nullptr) {
        Notify(kFailed, _bstr_t(L""));
        Notify(kFinished, _bstr_t(L""));
        return;
    }

    COfflineDataSetSnapshot snapshot(*parameters);
    RunEnd end = RunEnd::Failed;
    CBaseException failure;
    try {
        RunImport(*parameters);
        end = RunEnd::Succeeded;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMethod_import_dummy::DoExecute", failure)
    if (end != RunEnd::Succeeded && failure.GetErrorCode() == FrameworkError::Cancelled)
        end = RunEnd::Cancelled;

    // The end of every run. Each step stands on its own, so that a vanished device or a cancelled
    // page cannot keep the online control from its closing notifications.
    bool protectedAgain = true;
    try {
        protectedAgain = EnableProtectMode(*parameters);
    } catch (...) {
        protectedAgain = false;
    }
    ForgetPassword();
    try {
        parameters->SetActiveDataSet(DATA_SET_ONLINE);
        // The online data set learns the device's state, its write protection among it.
        SendCommand(15);
    } catch (...) {
        // The device is gone; the notifications below still end the run.
    }
    if (end != RunEnd::Succeeded) {
        // Only a successful import leaves the file's values in the offline data set.
        // The rules follow the values put back; what they change of the values is put back again,
        // so that the data set is exactly as it was.
        snapshot.Restore();
        try {
            CAutoLock lock(parameters->GetLock());
            if (IVirtualMemory* offline = parameters->GetDataSet(DATA_SET_OFFLINE))
                offline->RunAllUpdaters(true);
        } catch (...) {
            // The rules run again with the next change.
        }
        snapshot.Restore();
    }
    if (!protectedAgain) {
        // The user is told, also after a cancel, that the device was left writable; a run whose
        // user interface is gone shows nothing.
        Library().ResetCancel();
        try {
            ShowImportError(ImportText(L"IMPORT_WRITE_PROTECT_NOT_RESTORED"));
        } catch (...) {
            // Closing or cancelling the page ends nothing more.
        }
    }
    if (end == RunEnd::Failed) {
        try {
            ShowImportError(ImportText(L"IMPORT_FAILED_UNKNOWN"));
        } catch (...) {
            // As above.
        }
    }
    try {
        parameters->SetActiveDataSet(DATA_SET_ONLINE);
    } catch (...) {
        // The online data set exists as long as the parameter set does.
    }
    if (end == RunEnd::Succeeded) {
        Notify(kFinished, ImportText(L"IMPORT_DATA_WRITTEN_SUCCESS"));
    } else {
        Notify(kFailed, _bstr_t(L""));
        Notify(kFinished, _bstr_t(L""));
    }
}

void CMethod_import_dummy::RunImport(IParameters& parameters)
{
    parameters.SetActiveDataSet(DATA_SET_OFFLINE);
    LoadFile(parameters);
    CheckFileValues(parameters);
    AskToGoOn(ImportText(L"IMPORT_CONTINUE_CANCEL_TEXT"));
    CompareSerialNumbers(parameters);
    if (CheckWriteProtectMode(parameters))
        DisableProtectMode(parameters);
    WriteDataSetToDevice(parameters);
    ShowCommunicationSummary();
}

void CMethod_import_dummy::LoadFile(IParameters& parameters)
{
    CBaseException failure;
    std::vector<LONG> secrets;
    const COfflineDataSetFile::ReadOutcome outcome = m_file.Load(parameters, m_filePath, failure, &secrets);
    const wchar_t* refusal = nullptr;
    switch (outcome) {
    case COfflineDataSetFile::ReadOutcome::Loaded:
        break;
    case COfflineDataSetFile::ReadOutcome::Corrupted:
        refusal = L"IMPORT_DATA_SET_INTO_DTM_FAILED_CORRUPTED";
        break;
    case COfflineDataSetFile::ReadOutcome::WrongVersion:
        refusal = L"IMPORT_DATA_SET_INTO_DTM_FAILED_WRONG_VERSION";
        break;
    case COfflineDataSetFile::ReadOutcome::DoesNotFit:
        refusal = L"IMPORT_DATA_SET_INTO_DTM_FAILED_DATA_CORRUPT";
        break;
    case COfflineDataSetFile::ReadOutcome::LoadFailure:
    default:
        refusal = L"IMPORT_DATA_SET_INTO_DTM_FAILED_UNKNOWN";
        break;
    }
    if (refusal != nullptr) {
        ShowImportError(ImportText(refusal));
        throw cancel_exception();
    }

    _bstr_t refusedSecret;
    {
        CAutoLock lock(parameters.GetLock());
        IVirtualMemory* offline = parameters.GetDataSet(DATA_SET_OFFLINE);
        // The export writes the factory access blank: a file that grants one was not written by it.
        if (std::find(secrets.begin(), secrets.end(), kFactoryAccessLevel) != secrets.end()) {
            refusedSecret = RefusedValueText(PrimitiveOf(offline, kFactoryAccessLevel));
        } else {
            offline->RunAllUpdaters(true);
            if (IParameterBufferAdministration* buffers = offline->GetBufferAdministration()) {
                buffers->CommitWorkingCopy();
                buffers->ClearModified();
            }
        }
    }
    if (refusedSecret.length() != 0) {
        ShowImportError(refusedSecret);
        throw cancel_exception();
    }
}

void CMethod_import_dummy::CheckFileValues(IParameters& parameters)
{
    _bstr_t refusal;
    {
        CAutoLock lock(parameters.GetLock());
        IVirtualMemory* offline = parameters.GetDataSet(DATA_SET_OFFLINE);
        // Command 184 has one transaction per point, and the device takes no more than it reported.
        CPrimitiveParameter& points = PrimitiveOf(offline, kPointsInUse);
        const LONG count = points.GetValueWrapper()->GetUInt8();
        // The device reports its maximum as one byte; its parameter is a signed one.
        const LONG deviceMaximum =
            static_cast<BYTE>(PrimitiveOf(offline, kMaximumPointsOfDevice).GetValueWrapper()->GetInt8());
        if (count > kMaximumPoints || count > deviceMaximum)
            refusal = RefusedValueText(points);
        // Every other value the device could be given passes its parameter's checks. The point
        // count has the check above in place of its range, which starts at 2: a device without a
        // table reports 0, and its file imports.
        for (LONG id : offline->GetParameterIds()) {
            if (refusal.length() != 0)
                break;
            auto* parameter = dynamic_cast<CPrimitiveParameter*>(offline->LookupParameter(id));
            if (id == kPointsInUse || parameter == nullptr || !parameter->IsDeviceParameter() ||
                parameter->GetValueWrapper() == nullptr ||
                (parameter->GetHandling() != PARAMETER_HANDLING_WRITE &&
                 parameter->GetHandling() != PARAMETER_HANDLING_READ_WRITE))
                continue;
            _bstr_t message;
            auto* numeric = dynamic_cast<CNumericParameter*>(parameter);
            const bool passed =
                numeric != nullptr ? numeric->ValidateWithMessage(message) : parameter->Validate(message);
            if (!passed)
                refusal = RefusedValueText(*parameter);
        }
    }
    if (refusal.length() != 0) {
        ShowImportError(refusal);
        throw cancel_exception();
    }
}

void CMethod_import_dummy::AskToGoOn(const _bstr_t& message)
{
    SetMenuElementText(kMessageEntry, message);
    SetMenuElementText(kQuestionEntry, ImportText(L"SERIAL_NUMBER_MISMATCH_QUESTION_IMPORT"));
    // The first button declines.
    if (MenuDisplay(kQuestionMenu, L"IMPORT_CONTINUE_CANCEL_OPTIONS") == 0)
        throw cancel_exception();
}

void CMethod_import_dummy::CompareSerialNumbers(IParameters& parameters)
{
    try {
        _bstr_t fileNumber;
        {
            CAutoLock lock(parameters.GetLock());
            fileNumber = PrimitiveOf(parameters.GetDataSet(DATA_SET_OFFLINE), kSerialNumber).GetEngineeringValue();
        }
        parameters.SetActiveDataSet(DATA_SET_ONLINE);
        ICommunication* communication = GetEnvironment()->GetCommunication();
        if (communication == nullptr)
            throw CBaseException(FRAMEWORK_LOCATION(L"CMethod_import_dummy::DoExecute"), 528,
                                 _bstr_t(L"No communication service"));
        communication->ReadParameter(kSerialNumber);
        _bstr_t deviceNumber;
        {
            CAutoLock lock(parameters.GetLock());
            deviceNumber = PrimitiveOf(parameters.GetDataSet(DATA_SET_ONLINE), kSerialNumber).GetEngineeringValue();
        }
        if (!EqualIgnoringCase(fileNumber.wstr(), deviceNumber.wstr()))
            AskToGoOn(
                FormatLanguageText(_bstr_t(L"SERIAL_NUMBER_MISMATCH_MESSAGE_IMPORT"), {fileNumber, deviceNumber}));
        parameters.SetActiveDataSet(DATA_SET_OFFLINE);
    } catch (...) {
        try {
            parameters.SetActiveDataSet(DATA_SET_OFFLINE);
        } catch (...) {
            // The offline data set exists as long as the parameter set does.
        }
        // Whatever failed here, the import ends as cancelled and without a page of its own.
        throw cancel_exception();
    }
}

bool CMethod_import_dummy::CheckWriteProtectMode(IParameters& parameters)
{
    LONG protection = 0;
    try {
        parameters.SetActiveDataSet(DATA_SET_ONLINE);
        Send(15);
        CAutoLock lock(parameters.GetLock());
        protection = PrimitiveOf(parameters.GetDataSet(DATA_SET_ONLINE), kWriteProtect).GetValueWrapper()->GetUInt8();
    } catch (...) {
        protection = 0;
    }
    parameters.SetActiveDataSet(DATA_SET_OFFLINE);
    m_deviceProtection = protection;
    return protection != 0;
}

void CMethod_import_dummy::DisableProtectMode(IParameters& parameters)
{
    CBaseException failure;
    try {
        parameters.SetActiveDataSet(DATA_SET_ONLINE);
        SetText(kPassword, _bstr_t(L""));
        GetDevVarValue(ImportText(L"IMPORT_DEACTIVATE_WRITE_PROTECT"), kPassword);
        // The bytes as typed, so that the same password switches the protection on again.
        CValueWrapper& typed = *Parameter(kPassword).GetValueWrapper();
        m_password.assign(typed.GetData(), typed.GetData() + typed.GetSize());
        AssignInt(kWriteProtect, 0);
        // Until the device answers, its protection may be off: a lost answer counts as lifted.
        m_protectionLifted = true;
        const Status status = Send(161);
        if (status.responseCode != 0) {
            m_protectionLifted = false;
            Library().DisplayResponseStatus(161, status.responseCode);
            MethodAbort();
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMethod_import_dummy::DisableProtectMode", failure)
    try {
        // The typed password stays nowhere in the data set.
        SetText(kPassword, _bstr_t(L""));
    } catch (...) {
        // The parameter is gone with the data set.
    }
    parameters.SetActiveDataSet(DATA_SET_OFFLINE);
    if (failure.IsSet()) {
        ForgetPassword();
        failure.Rethrow(FRAMEWORK_LOCATION(L"CMethod_import_dummy::DisableProtectMode"));
    }
}

bool CMethod_import_dummy::EnableProtectMode(IParameters& parameters)
{
    if (!m_protectionLifted)
        return true;
    m_protectionLifted = false;
    bool enabled = false;
    try {
        parameters.SetActiveDataSet(DATA_SET_ONLINE);
        CValueWrapper& password = *Parameter(kPassword).GetValueWrapper();
        if (m_password.size() != password.GetSize())
            throw CBaseException(FRAMEWORK_LOCATION(L"CMethod_import_dummy::EnableProtectMode"), 528,
                                 _bstr_t(L"No password to switch the protection on with"));
        password.SetData(m_password.data());
        SetInteger(kWriteProtect, m_deviceProtection);
        enabled = Send(161).responseCode == 0;
    } catch (...) {
        enabled = false;
    }
    try {
        SetText(kPassword, _bstr_t(L""));
    } catch (...) {
        // The parameter is gone with the data set.
    }
    ForgetPassword();
    return enabled;
}

void CMethod_import_dummy::WriteDataSetToDevice(IParameters& parameters)
{
    BYTE points = 0;
    {
        CAutoLock lock(parameters.GetLock());
        points = PrimitiveOf(parameters.GetDataSet(DATA_SET_OFFLINE), kPointsInUse).GetValueWrapper()->GetUInt8();
    }
    m_commandTotal = static_cast<BYTE>(m_commandTotal + points);
    for (WORD command : kConfigurationCommands)
        SendImportCommand(command);
    SendTableWriteMode(parameters, 3);
    SendTableWriteMode(parameters, 2);
    SendImportCommand(182);
    for (BYTE point = 0; point < points; ++point)
        SendImportCommand(184, point);
    SendTableWriteMode(parameters, 1);
}

void CMethod_import_dummy::SendTableWriteMode(IParameters& parameters, BYTE mode)
{
    {
        CAutoLock lock(parameters.GetLock());
        CValueWrapper* value = PrimitiveOf(parameters.GetDataSet(DATA_SET_OFFLINE), kTableWriteMode).GetValueWrapper();
        value->SetUInt8(mode);
        value->CommitValue();
    }
    SendImportCommand(181);
}

void CMethod_import_dummy::SendImportCommand(WORD command, BYTE transaction)
{
    Library().ShowInfo(GetCommandDescription(command, transaction));
    const Status status = Send(command, transaction);
    m_outcomes.push_back(CommandOutcome{status.responseCode, status.deviceStatus, command, transaction});
    ++m_commandCounter;
    const auto progress = static_cast<unsigned>(static_cast<double>(m_commandCounter) / m_commandTotal * 100.0);
    Notify(kProgress, _bstr_t(std::to_wstring(progress).c_str()));
}

ULONG CMethod_import_dummy::ShowCommunicationSummary()
{
    std::wstring summary;
    for (const CommandOutcome& outcome : m_outcomes) {
        if (outcome.code == 0)
            continue;
        summary += FormatLanguageText(_bstr_t(L"COMMUNICATION_SUMMARY_ENTRY"),
                                      {GetCommandDescription(outcome.command, outcome.transaction),
                                       GetResponseCode(outcome.command, outcome.transaction, outcome.code)})
                       .wstr();
        summary += L" \r\n\r\n";
    }
    SetMenuElementText(kSummaryEntry, summary.empty() ? ImportText(L"IMPORT_COMM_SUMMARY_NO_RESPONSE_CODES")
                                                      : _bstr_t(summary.c_str()));
    SetMenuElementText(kQuestionEntry, _bstr_t(L""));
    return MenuDisplay(kSummaryMenu, L"COMMUNICATION_SUMMARY_OPTIONS");
}

void CMethod_import_dummy::ShowImportError(const _bstr_t& text)
{
    SetMenuElementText(kMessageEntry, text);
    SetMenuElementText(kQuestionEntry, _bstr_t(L""));
    MenuDisplay(kQuestionMenu, L"IMPORT_FAILED_CLOSE_OPTION");
}

void CMethod_import_dummy::SetMenuElementText(LONG id, const _bstr_t& text)
{
    auto* menus = GetEnvironment() != nullptr ? dynamic_cast<IMenuBuilder*>(GetEnvironment()->GetUIService()) : nullptr;
    if (menus == nullptr)
        return;
    menus->SetEntryText(id, text);
}

void CMethod_import_dummy::Notify(LONG code, const _bstr_t& text)
{
    NotifyMethodUI(GetEnvironment(), _bstr_t(kOnlineUICtrlProgId), code, text);
}

void CMethod_import_dummy::ForgetPassword() noexcept
{
    Wipe(m_password);
}
