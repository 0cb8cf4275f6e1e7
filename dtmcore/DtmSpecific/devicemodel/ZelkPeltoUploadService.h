// The upload of this transmitter: reads the complete configuration into the offline data set with a
// fixed list of 29 read commands, plus one read of the linearisation table for every further eight
// points in use.
#pragma once

#include "DeviceModel/services/HartUploadService.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"

#include <utility>
#include <vector>

class CZelkPeltoUploadService : public CHartUploadService {
public:
    static constexpr BYTE kUploadCommandCount = 29;
    // Request item of command 54: the device variable whose information is read.
    static constexpr LONG kDeviceVariableCode = device_parameters::kDeviceVariableCode;
    // The number of linearisation points in use, read by command 180.
    static constexpr LONG kNumPointsToUse = 303;

    explicit CZelkPeltoUploadService(CUpDownLoadEnvironment environment);
    ~CZelkPeltoUploadService() override;

    // True when every command was sent and answered without error and the upload was not
    // cancelled. A command that the device answers with an error response code, or busy beyond
    // the retries, does not stop the list; the upload then ends as failed, names those commands to
    // the frame and leaves the offline data set as the preparation found it.
    bool PerformUploadFromDevice(bool& cancelled) override;

    BYTE GetUploadStep() const { return m_uploadStep; }
    BYTE GetUploadStepCount() const { return m_uploadStepCount; }

protected:
    void SendUploadCommands();
    // Sends one read command; skipped while the cancel flag is set. A failure is logged and thrown on;
    // an answer that is not a success is logged and kept for the end of the list.
    void SendCommand(int commandNumber, int transactionNumber);
    // Command 54 of the device variable: sets the request item in the offline data set and commits it.
    void SendDeviceVariableCommand(BYTE deviceVariableCode);
    // After the list, unless cancelled: when a command was not answered with success, tells the frame
    // which ones and throws, so that the upload ends as failed.
    void FailWhenCommandsWereRefused();

    BYTE m_uploadStep = 0;
    BYTE m_uploadStepCount = kUploadCommandCount;
    // The commands of the running upload (number, transaction) that the device did not answer with
    // success.
    std::vector<std::pair<int, int>> m_refusedCommands;
};
