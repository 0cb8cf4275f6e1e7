/*
 * Reads the device configuration in one pass, with a linearisation part whose length depends on a
 * value read earlier in the same pass. PerformUploadFromDevice resets the counters and the list of
 * refused commands, then hands the command list and the final check to RunUpload. Commands pass
 * through SendCommand, which does nothing once m_cancel is set. An exception ends the list at
 * once, while a refused command is remembered and makes the upload fail after the last command.
 */
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoUploadService.h"

#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/Parameters.h"
#include "dtmcore/DtmSpecific/updaters/DataSetValue.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"

namespace {

const wchar_t* const kSource = L"DtmSpecific\\ZelkPeltoUploadService";
const wchar_t* const kReadFailureFormat =
    L"Error executing the read command '%s' with command number:\t%d, transaction number:\t%d.";

struct UploadCommand {
    int command;
    int transaction;
};

// The commands after the linearisation table, in their order.
constexpr UploadCommand kAfterLinearisation[] = {{190, 0}, {130, 0}, {140, 0}, {150, 0}, {151, 0}, {152, 0}, {156, 0},
                                                 {165, 0}, {172, 0}, {0, 0},   {9, 1},   {7, 0},   {14, 0},  {15, 0},
                                                 {12, 0},  {13, 0},  {16, 0},  {20, 0},  {90, 0},  {95, 0}};

// Command 183 reads eight points per transaction.
constexpr BYTE kPointsPerRead = 8;
// These are the reads after transaction 0, which is always requested. Together the four
// transactions cover 4 * 8 = 32 points.
constexpr int kLinearisationReads = 3;

} // namespace

CZelkPeltoUploadService::CZelkPeltoUploadService(CUpDownLoadEnvironment environment) : CHartUploadService(environment)
{
}

CZelkPeltoUploadService::~CZelkPeltoUploadService() = default;

bool CZelkPeltoUploadService::PerformUploadFromDevice(bool& cancelled)
{
    // The same object serves repeated uploads, and the last one may have raised the step count or
    // left refused commands behind.
    m_uploadStep = 0;
    m_uploadStepCount = kUploadCommandCount;
    m_refusedCommands.clear();
    // A failed command has been logged by SendCommand: the upload writes no record of its own.
    return RunUpload(
        cancelled, L"CZelkPeltoUploadService::PerformUploadFromDevice",
        [this] {
            SendUploadCommands();
            FailWhenCommandsWereRefused();
        },
        false);
}

void CZelkPeltoUploadService::FailWhenCommandsWereRefused()
{
    // After a cancel the list was cut short, and the upload ends as cancelled rather than failed.
    if (m_cancel || m_refusedCommands.empty()) {
        return;
    }
    // The values of these commands are missing or stale: taking the rest as the device's whole
    // configuration would report it loaded.
    _bstr_t commands(L"");
    for (const auto& [number, transaction] : m_refusedCommands) {
        _bstr_t name;
        // A name that cannot be looked up must not hide the report itself. The number stands in
        // for it, so command 130 appears as '130' (130/0).
        try {
            name = HARTCommandName(m_pCommonServices, number);
        } catch (...) {
            name = CConversions::to_string(number);
        }
        if (commands.length() != 0) {
            commands += L", ";
        }
        commands += FillPlaceholders(_bstr_t(L"'%s' (%s/%s)"),
                                     {name, CConversions::to_string(number), CConversions::to_string(transaction)});
    }
    const _bstr_t text = FillPlaceholders(GetLanguageText(L"UPLOAD_SERVICE_COMMANDS_REFUSED"), {commands});
    // The frame is told before the throw, which leaves the method. Without a notification object
    // the upload still fails.
    if (m_pDTMNotification != nullptr) {
        m_pDTMNotification->SignalError(text);
    }
    throw CBaseException(FormatLocation(L"CZelkPeltoUploadService::PerformUploadFromDevice", kSource, __LINE__), 512,
                         text);
}

// The fixed part is nine commands up to 183, transaction 0, and the 20 of the table, which gives
// kUploadCommandCount; a change to either must change that constant too. Command 180 has to come
// before the point count is used.
void CZelkPeltoUploadService::SendUploadCommands()
{
    SendCommand(50, 0);
    for (BYTE code = 1; code <= 3; ++code) {
        SendDeviceVariableCommand(code);
    }
    SendCommand(520, 0);
    SendCommand(523, 0);
    SendCommand(523, 1);
    SendCommand(180, 0);
    // A cancel may have kept command 180 from being sent, so the point count in the data set could
    // be an old one.
    if (m_cancel) {
        return;
    }
    BYTE pointsInUse = 0;
    {
        CAutoLock lock(m_pParameters->GetLock());
        pointsInUse = DataSetValue::GetUInt8(m_pParameters->GetDataSet(DATA_SET_OFFLINE), kNumPointsToUse);
    }
    SendCommand(183, 0);
    for (int read = 1; read <= kLinearisationReads; ++read) {
        // With 20 points in use, 20 > 8 and 20 > 16 hold but 20 > 24 does not, so transactions 1
        // and 2 are added and the step count becomes 31. With exactly 8 points nothing is added.
        // The count is raised before the send, because SendCommand divides by it.
        if (pointsInUse > read * kPointsPerRead) {
            ++m_uploadStepCount;
            SendCommand(183, read);
        }
    }
    for (const UploadCommand& command : kAfterLinearisation) {
        SendCommand(command.command, command.transaction);
    }
}

void CZelkPeltoUploadService::SendDeviceVariableCommand(BYTE deviceVariableCode)
{
    // Tested here as well as in SendCommand, so that a cancelled upload no longer changes the
    // request item.
    if (m_cancel) {
        return;
    }
    {
        // Setting and committing share one lock, so another holder of it cannot see the code set
        // but not committed. The lock is released before command 54 goes out.
        CAutoLock lock(m_pParameters->GetLock());
        IVirtualMemory* offline = m_pParameters->GetDataSet(DATA_SET_OFFLINE);
        DataSetValue::SetUInt8(offline, kDeviceVariableCode, deviceVariableCode);
        DataSetValue::CommitValue(offline, kDeviceVariableCode);
    }
    SendCommand(54, 0);
}

void CZelkPeltoUploadService::SendCommand(int commandNumber, int transactionNumber)
{
    if (m_cancel) {
        return;
    }
    CBaseException error;
    CDataExchangeStatus status;
    try {
        CCommandIdentifier identifier(commandNumber, transactionNumber);
        status = ExecuteHARTCommand(m_pCommunication, identifier);
    } catch (...) {
        error = CaptureCurrentException(FormatLocation(L"CZelkPeltoUploadService::SendCommand", kSource, __LINE__));
    }
    // A thrown failure is logged and passed on, which ends the list; the step is not counted.
    if (error.IsSet()) {
        LogHARTCommandFailure(m_pCommonServices, kReadFailureFormat, L"Error during upload", commandNumber,
                              transactionNumber);
        error.Rethrow(FormatLocation(L"CZelkPeltoUploadService::SendCommand", kSource, __LINE__));
    }
    if (!CHARTCommunicationService::IsSuccess(commandNumber, status)) {
        // The communication service has reported the answer to the user; its reply was not taken
        // into the data set. The list goes on, and the upload fails at its end.
        LogHARTCommandFailure(m_pCommonServices, kReadFailureFormat, L"Error during upload", commandNumber,
                              transactionNumber);
        m_refusedCommands.emplace_back(commandNumber, transactionNumber);
    }
    // A refused command counts as a step too, so the progress still reaches 100 when the list
    // ends. The fraction is cut off: step 1 of 29 gives 3.
    ++m_uploadStep;
    SetProgress(static_cast<WORD>(static_cast<double>(m_uploadStep) / static_cast<double>(m_uploadStepCount) * 100.0));
}
