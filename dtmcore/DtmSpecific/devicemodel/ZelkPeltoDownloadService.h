// The download of this transmitter: the HART download whose command list is, at every download,
// command 0 alone.
#pragma once

#include "DeviceModel/services/HARTDownloadService.h"

class CZelkPeltoDownloadService : public CHARTDownloadService {
public:
    explicit CZelkPeltoDownloadService(CUpDownLoadEnvironment environment);
    ~CZelkPeltoDownloadService() override;

    // Empties the command list and appends command 0, transaction 0.
    void QueuePostDownloadCommands() override;
};
