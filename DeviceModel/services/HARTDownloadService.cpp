/*
 * Downloads by running a fixed list of HART commands: PerformDownloadToDevice passes the command
 * step to RunDownload, and ProcessCommandList gives the cancel flag and progress callback to
 * CHARTCommandList::Process.
 */
#include "DeviceModel/services/HARTDownloadService.h"

CHARTDownloadService::CHARTDownloadService(CUpDownLoadEnvironment environment) : CDownloadService(environment) {}

CHARTDownloadService::~CHARTDownloadService() = default;

void CHARTDownloadService::AddCommand(int commandNumber, int transactionNumber)
{
    m_commands.Add(commandNumber, transactionNumber);
}

void CHARTDownloadService::ClearCommands()
{
    m_commands.Clear();
}

bool CHARTDownloadService::PerformDownloadToDevice(bool& cancelled)
{
    return RunDownload(cancelled, L"CHARTDownloadService::PerformDownloadToDevice", [this] {
        const DWORD count = m_commands.Count();
        // The parameters count as work before the commands: 30 parameters and 10 commands give a
        // total of 40, so this step reports from 75 to 97.
        ProcessCommandList(count, static_cast<DWORD>(m_parameters.Ids().size()) + count);
    });
}

void CHARTDownloadService::ProcessCommandList(DWORD count, DWORD total)
{
    static const CHARTCommandList::Texts texts{
        L"CHARTDownloadService::ProcessCommandList",
        L"Error executing the write command '%s' with command number:\t%d, transaction number:\t%d.",
        L"Error during download"};
    m_commands.Process(count, total, m_cancel, m_pCommunication, m_pCommonServices, texts,
                       [this](WORD percent) { ReportProgress(percent); });
}
