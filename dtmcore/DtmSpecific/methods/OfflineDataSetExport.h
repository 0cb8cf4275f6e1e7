// The export of the offline data set: reads the connected transmitter's configuration with a fixed
// command list, shows which commands the device answered with a response code and writes the
// values into an offline data set file at the path the user chose in the online control.
//
// The answers land in the offline data set, which the file is written from; the data set is taken
// as it was before the run and put back exactly when the run ends, so that the user's offline
// configuration is never changed by an export: the file is its only result.
#pragma once

#include "dtmcore/DtmSpecific/methods/FilePathMethod.h"
#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetFile.h"

#include <vector>

class CMethod_export_dummy : public CGeneratedMethod, public IFilePathMethod {
public:
    // The notifications to the online control.
    static constexpr LONG kProgress = 146;
    static constexpr LONG kStarted = 147;
    static constexpr LONG kSucceeded = 148;
    static constexpr LONG kFailed = 150;
    static constexpr LONG kSummaryMenu = 1005110;
    static constexpr LONG kSummaryEntry = 1006045;

    // One command sent: the code the send reported (response code or communication error; 0 is
    // success) and the device status of the answer.
    struct CommandOutcome {
        BYTE code = 0;
        BYTE deviceStatus = 0;
        WORD command = 0;
        BYTE transaction = 0;
    };

    CMethod_export_dummy(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label);

    void SetFilePath(const _bstr_t& path) override;

    // The outcomes of the last run, in sending order.
    const std::vector<CommandOutcome>& GetOutcomes() const { return m_outcomes; }

protected:
    // Every failure ends in a notification; nothing leaves the body.
    void RunSteps(CParameterFactory& factory) override;
    // The run works on the offline data set, which the commands answer into.
    IVirtualMemory* SelectRunDataSet(IParameters* parameters) const override;

private:
    void SendCommands();
    void SendExportCommand(WORD command, BYTE transaction = 0);
    _bstr_t BuildSummaryText();
    void SetSummaryText(const _bstr_t& text);
    void ShowSummary();
    void WriteFile(IParameters& parameters);
    void Notify(LONG code, const _bstr_t& text);

    _bstr_t m_filePath{L""};
    BYTE m_commandTotal = 0;
    BYTE m_commandCounter = 0;
    std::vector<CommandOutcome> m_outcomes;
    COfflineDataSetFile m_file;
};
