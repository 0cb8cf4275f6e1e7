// The upload of this transmitter: reads the complete configuration into the offline data set with a
// fixed list of 29 read commands, plus one read of the linearisation table for every further eight
// points in use.
#pragma once

#include "DeviceModel/services/HartUploadService.h"

class CZelkPeltoUploadService : public CHartUploadService {
public:
    static constexpr BYTE kUploadCommandCount = 29;
    // Request item of command 54: the device variable whose information is read.
    static constexpr LONG kDeviceVariableCode = 538;
    // The number of linearisation points in use, read by command 180.
    static constexpr LONG kNumPointsToUse = 303;

    explicit CZelkPeltoUploadService(CUpDownLoadEnvironment environment);
    ~CZelkPeltoUploadService() override;

    // True when every command was sent without error and the upload was not cancelled.
    bool PerformUploadFromDevice(bool& cancelled) override;

    BYTE GetUploadStep() const { return m_uploadStep; }
    BYTE GetUploadStepCount() const { return m_uploadStepCount; }

protected:
    void SendUploadCommands();
    // Sends one read command; skipped while the cancel flag is set. A failure is logged and thrown on.
    void SendCommand(int commandNumber, int transactionNumber);
    // Command 54 of the device variable: sets the request item in the offline data set and commits it.
    void SendDeviceVariableCommand(BYTE deviceVariableCode);

    BYTE m_uploadStep = 0;
    BYTE m_uploadStepCount = kUploadCommandCount;
};
