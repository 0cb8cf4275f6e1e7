// The import of an offline data set file: checks the file the user chose in the online control,
// takes its values into the offline data set, asks whether to go on, compares the serial numbers
// of the file and of the connected transmitter, lifts the write protection with the password the
// user types, writes the configuration with a fixed command list and shows which commands the
// device answered with a response code.
//
// A file is outside input: before anything is sent, a file whose values fail their parameters'
// checks, whose point count exceeds what command 184 and the device take, or that claims a factory
// access level is refused. Secret values are never taken from a file. The offline data set keeps
// the file's values only when the import succeeded; every other end puts it back exactly as it was.
// A write protection lifted for the import is switched on again at the end, also after a failure,
// and the typed password is held only until then. Every run ends with notification 145.
#pragma once

#include "dtmcore/DtmSpecific/methods/FilePathMethod.h"
#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetExport.h"
#include "dtmcore/DtmSpecific/methods/OfflineDataSetFile.h"

#include <vector>

class CMethod_import_dummy : public CGeneratedMethod, public IFilePathMethod {
public:
    // The notifications to the online control.
    static constexpr LONG kProgress = 143;
    static constexpr LONG kStarted = 144;
    static constexpr LONG kFinished = 145;
    static constexpr LONG kFailed = 149;
    // The pages: the question menu with its message and question, the summary menu.
    static constexpr LONG kQuestionMenu = 1005111;
    static constexpr LONG kMessageEntry = 1006046;
    static constexpr LONG kQuestionEntry = 1006047;
    static constexpr LONG kSummaryMenu = 1005110;
    static constexpr LONG kSummaryEntry = 1006045;
    // Command 184 writes one point per transaction, of 32 transactions.
    static constexpr BYTE kMaximumPoints = 32;

    using CommandOutcome = CMethod_export_dummy::CommandOutcome;

    CMethod_import_dummy(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label);
    ~CMethod_import_dummy() override;

    void SetFilePath(const _bstr_t& path) override;

    // The outcomes of the last run's write sequence, in sending order.
    const std::vector<CommandOutcome>& GetOutcomes() const { return m_outcomes; }

protected:
    // Every failure ends in the notifications 149 and 145; nothing leaves the body.
    void RunSteps(CParameterFactory& factory) override;

private:
    void RunImport(IParameters& parameters);
    // Reads the file into the offline data set; a refused file shows its page and cancels.
    void LoadFile(IParameters& parameters);
    // The file's values against their parameters; a refused file shows its page and cancels.
    void CheckFileValues(IParameters& parameters);
    // The question page; the first button or a cancel cancels.
    void AskToGoOn(const _bstr_t& message);
    void CompareSerialNumbers(IParameters& parameters);
    bool CheckWriteProtectMode(IParameters& parameters);
    void DisableProtectMode(IParameters& parameters);
    // Switches a protection lifted by this run on again; false when that failed.
    bool EnableProtectMode(IParameters& parameters);
    void WriteDataSetToDevice(IParameters& parameters);
    void SendImportCommand(WORD command, BYTE transaction = 0);
    // v_lin_tab_write_mode of the offline data set, in both of its buffers, then command 181.
    void SendTableWriteMode(IParameters& parameters, BYTE mode);
    ULONG ShowCommunicationSummary();
    void ShowImportError(const _bstr_t& text);
    void SetMenuElementText(LONG id, const _bstr_t& text);
    void Notify(LONG code, const _bstr_t& text);
    void ForgetPassword() noexcept;

    _bstr_t m_filePath{L""};
    BYTE m_commandTotal = 0;
    BYTE m_commandCounter = 0;
    std::vector<CommandOutcome> m_outcomes;
    COfflineDataSetFile m_file;
    // The protection state command 15 reported, and whether this run switched it off.
    LONG m_deviceProtection = 0;
    bool m_protectionLifted = false;
    // The typed password, held from the password page until the protection is on again.
    std::vector<BYTE> m_password;
};
