#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoUploadService.h"

#include "DeviceModel/parameters/Parameters.h"
#include "dtmcore/DtmSpecific/updaters/DataSetValue.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

const wchar_t* const kSource = L"DtmSpecific\\ZelkPeltoUploadService";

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
constexpr int kLinearisationReads = 3;

} // namespace

CZelkPeltoUploadService::CZelkPeltoUploadService(CUpDownLoadEnvironment environment) : CHartUploadService(environment)
{
}

CZelkPeltoUploadService::~CZelkPeltoUploadService() = default;

bool CZelkPeltoUploadService::PerformUploadFromDevice(bool& cancelled)
{
    m_uploadStep = 0;
    m_uploadStepCount = kUploadCommandCount;
    // A failed command has been logged by SendCommand: the upload writes no record of its own.
    return RunUpload(
        cancelled, L"CZelkPeltoUploadService::PerformUploadFromDevice", [this] { SendUploadCommands(); }, false);
}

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
    if (m_cancel) {
        return;
    }
    IVirtualMemory* offline = m_pParameters->GetDataSet(DATA_SET_OFFLINE);
    const BYTE pointsInUse = DataSetValue::GetUInt8(offline, kNumPointsToUse);
    SendCommand(183, 0);
    for (int read = 1; read <= kLinearisationReads; ++read) {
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
    if (m_cancel) {
        return;
    }
    IVirtualMemory* offline = m_pParameters->GetDataSet(DATA_SET_OFFLINE);
    DataSetValue::SetUInt8(offline, kDeviceVariableCode, deviceVariableCode);
    DataSetValue::CommitValue(offline, kDeviceVariableCode);
    SendCommand(54, 0);
}

void CZelkPeltoUploadService::SendCommand(int commandNumber, int transactionNumber)
{
    if (m_cancel) {
        return;
    }
    CBaseException error;
    try {
        CCommandIdentifier identifier(commandNumber, transactionNumber);
        ExecuteHARTCommand(m_pCommunication, identifier);
    } catch (...) {
        error = CaptureCurrentException(FormatLocation(L"CZelkPeltoUploadService::SendCommand", kSource, __LINE__));
    }
    if (error.IsSet()) {
        LogHARTCommandFailure(m_pCommonServices,
                              L"Error executing the read command '%s' with command number:\t%d, "
                              L"transaction number:\t%d.",
                              L"Error during upload", commandNumber, transactionNumber);
        error.Rethrow(FormatLocation(L"CZelkPeltoUploadService::SendCommand", kSource, __LINE__));
    }
    ++m_uploadStep;
    SetProgress(static_cast<WORD>(static_cast<double>(m_uploadStep) / static_cast<double>(m_uploadStepCount) * 100.0));
}
