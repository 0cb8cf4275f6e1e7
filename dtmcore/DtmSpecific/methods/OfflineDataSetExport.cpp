/*
 * Runs the export as one sequence: snapshot the offline data set, send the command list, show a
 * summary of the response codes, write the file, then restore the snapshot. The commands answer
 * into the offline data set's current buffer, and WriteFile copies that into the main buffer, from
 * which the file is built. The order matters, since restoring earlier would put the old values
 * into the file. Start, progress and result reach the online control as notifications.
 */
#include "dtmcore/DtmSpecific/methods/OfflineDataSetExport.h"

#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodNotifications.h"
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetSnapshot.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmframework/base/ControlProgIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/FilePaths.h"

#include <algorithm>
#include <string>

namespace {

using device_parameters::kDeviceVariableCode;
// Parameter id of the point count that SendCommands reads to decide how many transactions of
// command 183 are needed.
constexpr LONG kPointsInUse = 303;
// Number of unconditional sends in SendCommands: 8 up to command 180, one 183, 10 in the first
// list, one 9 and 9 in the second list. It must change together with those lists, or the progress
// no longer ends at 100.
constexpr BYTE kFixedCommands = 29;
constexpr BYTE kPointsPerTransaction = 8;

} // namespace

CMethod_export_dummy::CMethod_export_dummy(CMethodEnvironment* environment, LONG id, const _bstr_t& name,
                                           const _bstr_t& label)
    : CGeneratedMethod(environment, id, name, label)
{
}

void CMethod_export_dummy::SetFilePath(const _bstr_t& path)
{
    m_filePath = path;
}

IVirtualMemory* CMethod_export_dummy::SelectRunDataSet(IParameters* parameters) const
{
    return parameters != nullptr ? parameters->GetDataSet(DATA_SET_OFFLINE) : nullptr;
}

void CMethod_export_dummy::RunSteps(CParameterFactory&)
{
    m_commandCounter = 0;
    m_commandTotal = kFixedCommands;
    m_outcomes.clear();
    Notify(kStarted, _bstr_t(L""));

    IParameters* parameters = GetEnvironment() != nullptr ? GetEnvironment()->GetParameters() : nullptr;
    if (parameters == nullptr) {
        Notify(kFailed, GetLanguageText(_bstr_t(L"EXPORT_DATA_SET_INTO_FILE_FAILED_UNKNOWN")));
        return;
    }

    // Taken before the first command, because the answers overwrite the offline values.
    COfflineDataSetSnapshot snapshot(*parameters);
    CBaseException failure;
    // Becomes true only when the commands and the summary have both finished. After an exception
    // it stays false, so no file is written, but the data set is still restored and the failure
    // notified.
    bool read = false;
    try {
        parameters->SetActiveDataSet(DATA_SET_OFFLINE);
        SendCommands();
        ShowSummary();
        read = true;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMethod_export_dummy::DoExecute", failure)

    if (read)
        WriteFile(*parameters);

    // Nothing of the device's answers stays in the user's offline configuration.
    snapshot.Restore();
    try {
        parameters->SetActiveDataSet(DATA_SET_ONLINE);
    } catch (...) {
        // The online data set exists as long as the parameter set does.
    }
    if (!read)
        Notify(kFailed, GetLanguageText(_bstr_t(L"EXPORT_DATA_SET_INTO_FILE_FAILED_UNKNOWN")));
}

void CMethod_export_dummy::SendCommands()
{
    SendExportCommand(50);
    // Command 54 is sent once for each of the device variables 1 to 3, with the variable code put
    // into the data set beforehand.
    for (LONG variable = 1; variable <= 3; ++variable) {
        {
            // The request is built from the committed value, the answers land in the current buffer.
            CAutoLock lock(GetDataSet()->GetLock());
            // Byte offset of the code within the buffers; the same offset is used for the main and
            // the current buffer.
            const DWORD position = Parameter(kDeviceVariableCode).GetValueWrapper()->GetPosition();
            for (bool current : {false, true})
                GetDataSet()->GetBuffer(current)->GetData()[position] = static_cast<BYTE>(variable);
        }
        SendExportCommand(54);
    }
    SendExportCommand(520);
    SendExportCommand(523, 0);
    SendExportCommand(523, 1);
    SendExportCommand(180);

    // The table's point count as the device has just reported it decides its transactions.
    BYTE points = 0;
    {
        CAutoLock lock(GetDataSet()->GetLock());
        points = Parameter(kPointsInUse).GetValueWrapper()->GetUInt8();
    }
    // The total has to be raised before the next send, since each send computes its percentage
    // from it. With 20 points, transactions 1 and 2 are added (20 > 8 and 20 > 16, but not 24),
    // giving 31 commands; with 8 points none is added. The sending loop below must use the same
    // condition.
    for (BYTE transaction = 1; transaction <= 3; ++transaction) {
        if (points > transaction * kPointsPerTransaction)
            ++m_commandTotal;
    }
    SendExportCommand(183, 0);
    for (BYTE transaction = 1; transaction <= 3; ++transaction) {
        if (points > transaction * kPointsPerTransaction)
            SendExportCommand(183, transaction);
    }

    for (WORD command : {190, 130, 140, 150, 151, 152, 156, 165, 172, 0})
        SendExportCommand(command);
    SendExportCommand(9, 1);
    for (WORD command : {7, 14, 15, 12, 13, 16, 20, 90, 95})
        SendExportCommand(command);
}

// Sends one command and records its outcome whatever the code is. A response code therefore does
// not stop the run; it only shows up in the summary.
void CMethod_export_dummy::SendExportCommand(WORD command, BYTE transaction)
{
    Library().ShowInfo(GetCommandDescription(command, transaction));
    const Status status = Send(command, transaction);
    m_outcomes.push_back(CommandOutcome{status.responseCode, status.deviceStatus, command, transaction});
    ++m_commandCounter;
    // The cast to double avoids integer division, and the result is cut to whole percent: 1 of 29
    // gives 3, 29 of 29 gives 100.
    const auto progress = static_cast<unsigned>(static_cast<double>(m_commandCounter) / m_commandTotal * 100.0);
    Notify(kProgress, _bstr_t(std::to_wstring(progress).c_str()));
}

// Lists only the commands with a nonzero code, in sending order. If there are none, a separate
// text says so instead of a title without entries.
_bstr_t CMethod_export_dummy::BuildSummaryText()
{
    _bstr_t entries(L"");
    bool anyCode = false;
    for (const CommandOutcome& outcome : m_outcomes) {
        if (outcome.code == 0)
            continue;
        anyCode = true;
        entries += FormatLanguageText(_bstr_t(L"COMMUNICATION_SUMMARY_ENTRY"),
                                      {GetCommandDescription(outcome.command, outcome.transaction),
                                       GetResponseCode(outcome.command, outcome.transaction, outcome.code)});
    }
    if (!anyCode)
        return GetLanguageText(_bstr_t(L"EXPORT_COMM_SUMMARY_NO_RESPONSE_CODES"));
    return GetLanguageText(_bstr_t(L"COMMUNICATION_SUMMARY_TITLE")) + entries;
}

void CMethod_export_dummy::SetSummaryText(const _bstr_t& text)
{
    // The cast yields null when there is no UI service or when it is not a menu builder; the
    // summary entry then keeps its text.
    auto* menus = GetEnvironment() != nullptr ? dynamic_cast<IMenuBuilder*>(GetEnvironment()->GetUIService()) : nullptr;
    if (menus == nullptr)
        return;
    menus->SetEntryText(kSummaryEntry, text);
}

// The text must be set before the menu is displayed, as the menu shows it through its entry.
void CMethod_export_dummy::ShowSummary()
{
    SetSummaryText(BuildSummaryText());
    ULONG pressed = 0;
    Library().MenuDisplay(kSummaryMenu, GetLanguageText(_bstr_t(L"COMMUNICATION_SUMMARY_OPTIONS")), pressed);
}

void CMethod_export_dummy::WriteFile(IParameters& parameters)
{
    CBaseException failure;
    try {
        {
            // The answers are in the current buffer (the working copy while there is one); the
            // file is written from the main buffer, which the snapshot puts back afterwards.
            CAutoLock lock(parameters.GetLock());
            IVirtualMemory* dataSet = parameters.GetDataSet(DATA_SET_OFFLINE);
            CBinaryBuffer* main = dataSet != nullptr ? dataSet->GetBuffer(false) : nullptr;
            const CBinaryBuffer* current = dataSet != nullptr ? dataSet->GetBuffer(true) : nullptr;
            // If both pointers name the same buffer, the answers are already where the file is
            // read from. The sizes must agree because the copy writes as many bytes as the current
            // buffer has.
            if (main != nullptr && current != nullptr && main != current && main->GetSize() == current->GetSize() &&
                main->GetSize() != 0)
                std::copy_n(current->GetData(), current->GetSize(), main->GetData());
        }
        m_file.Write(parameters, m_filePath);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CMethod_export_dummy::DoExecute", failure)
    if (failure.IsSet())
        Notify(kFailed, GetLanguageText(_bstr_t(L"EXPORT_DATA_SET_INTO_FILE_FAILED_SAVE")));
    else
        Notify(kSucceeded, FormatLanguageText(_bstr_t(L"EXPORT_SUCCESS"),
                                              {_bstr_t(platform::DisplayPath(m_filePath.wstr()).c_str())}));
}

void CMethod_export_dummy::Notify(LONG code, const _bstr_t& text)
{
    NotifyMethodUI(GetEnvironment(), _bstr_t(kOnlineUICtrlProgId), code, text);
}
