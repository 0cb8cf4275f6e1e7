// The HART download: the generic download whose data step runs an ordered list of HART command uses
// instead of writing parameter by parameter. With data set 1 active, each command's request items
// take their values from the offline data set.
#pragma once

#include "DeviceModel/services/DownloadService.h"
#include "DeviceModel/services/HARTCommandList.h"

class CHARTDownloadService : public CDownloadService {
public:
    explicit CHARTDownloadService(CUpDownLoadEnvironment environment);
    ~CHARTDownloadService() override;

    bool PerformDownloadToDevice(bool& cancelled) override;

    void AddCommand(int commandNumber, int transactionNumber);
    void ClearCommands();
    const CHARTCommandList& GetCommands() const { return m_commands; }

protected:
    // Runs the first count commands; total is the progress total (parameters plus commands).
    void ProcessCommandList(DWORD count, DWORD total);

    CHARTCommandList m_commands;
};
