// The HART upload: the generic upload whose data step runs an ordered list of HART command uses
// instead of reading parameter by parameter. With data set 1 active, each command's reply items
// write into the offline data set.
#pragma once

#include "DeviceModel/services/HARTCommandList.h"
#include "DeviceModel/services/UploadService.h"

class CHartUploadService : public CUploadService {
public:
    explicit CHartUploadService(CUpDownLoadEnvironment environment);
    ~CHartUploadService() override;

    // A failed command has been logged by the list already: the upload writes no record of its own.
    bool PerformUploadFromDevice(bool& cancelled) override;

    void AddCommand(int commandNumber, int transactionNumber);
    void ClearCommands();
    const CHARTCommandList& GetCommands() const { return m_commands; }

protected:
    // Runs the first count commands; total is the progress total (parameters plus commands).
    void ProcessCommandList(DWORD count, DWORD total);

    CHARTCommandList m_commands;
};
