/*
 * Runs a queued list of HART commands as the data step of the inherited upload, so the commands
 * have to be added before PerformUploadFromDevice is called.
 */
#include "DeviceModel/services/HartUploadService.h"

CHartUploadService::CHartUploadService(CUpDownLoadEnvironment environment) : CUploadService(environment) {}

CHartUploadService::~CHartUploadService() = default;

void CHartUploadService::AddCommand(int commandNumber, int transactionNumber)
{
    m_commands.Add(commandNumber, transactionNumber);
}

void CHartUploadService::ClearCommands()
{
    m_commands.Clear();
}

bool CHartUploadService::PerformUploadFromDevice(bool& cancelled)
{
    return RunUpload(
        cancelled, L"CHartUploadService::PerformUploadFromDevice",
        [this] {
            const DWORD count = m_commands.Count();
            // Parameters count towards the progress total although only commands run here: 40
            // parameter ids and 10 commands give a count of 10 and a total of 50.
            ProcessCommandList(count, static_cast<DWORD>(m_parameters.Ids().size()) + count);
        },
        false);
}

void CHartUploadService::ProcessCommandList(DWORD count, DWORD total)
{
    // The placeholders of the second text must keep their order and types: command text, command
    // number, transaction number.
    static const CHARTCommandList::Texts texts{
        L"CHartUploadService::ProcessCommandList",
        L"Error executing the read command '%s' with command number:\t%d, transaction number:\t%d.",
        L"Error during upload"};
    m_commands.Process(count, total, m_cancel, m_pCommunication, m_pCommonServices, texts,
                       [this](WORD percent) { SetProgress(percent); });
}
