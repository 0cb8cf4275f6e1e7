/*
 * Cuts the command list down to command 0, clearing it first so that repeated downloads do not
 * pile up entries.
 */
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoDownloadService.h"

CZelkPeltoDownloadService::CZelkPeltoDownloadService(CUpDownLoadEnvironment environment)
    : CHARTDownloadService(environment)
{
}

CZelkPeltoDownloadService::~CZelkPeltoDownloadService() = default;

void CZelkPeltoDownloadService::QueuePostDownloadCommands()
{
    ClearCommands();
    AddCommand(0, 0);
}
