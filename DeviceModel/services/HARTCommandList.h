// The ordered list of HART command uses that a HART transfer runs in place of a parameter list, and
// the run over it: one HART exchange per entry through the HART communication service, so that the
// request and reply items of each command decide which parameters travel.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"
#include "dtmframework/HART/HartAccessSynchron.h"

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ICommonServices;
class ICommunication;

class CHARTCommandList {
public:
    // The texts of a failure record: the location of the running method, the detail format (name,
    // command number, transaction number) and the log message.
    struct Texts {
        const wchar_t* method;
        const wchar_t* detailFormat;
        const wchar_t* logMessage;
    };

    CHARTCommandList() = default;
    CHARTCommandList(const CHARTCommandList&) = delete;
    CHARTCommandList& operator=(const CHARTCommandList&) = delete;
    ~CHARTCommandList();

    // Appends a new use of the command and transaction; any numbers and duplicates are accepted.
    void Add(int commandNumber, int transactionNumber);
    void Clear();
    DWORD Count() const { return static_cast<DWORD>(m_commands.size()); }
    const CCommandIdentifier& At(DWORD index) const { return *m_commands.at(index); }

    // Runs the first count entries in order. An empty run reports 99. Before each entry the cancel
    // flag is tested: when set, the run returns at once and leaves the flag set. After each entry
    // the progress ((index + total - count) / total * 100, truncated) is reported. A failing entry
    // is logged once and its exception leaves with the method's location; later entries are not run.
    void Process(DWORD count, DWORD total, const std::atomic<bool>& cancel, ICommunication* communication,
                 ICommonServices* commonServices, const Texts& texts, const std::function<void(WORD)>& progress);

private:
    std::vector<std::unique_ptr<CCommandIdentifier>> m_commands;
};

// One HART exchange for the identifier through the HART communication service behind the
// communication interface; the status is the service's. Throws CBaseException when the service is
// not the HART communication service, and whatever the exchange throws.
CDataExchangeStatus ExecuteHARTCommand(ICommunication* communication, CCommandIdentifier& identifier);

// The name the name lookup holds for the command number ("No name for " and the number when it has
// none). Throws when there is no lookup.
_bstr_t HARTCommandName(ICommonServices* commonServices, int commandNumber);

// The device-model error record of a failed command: the log message with the detail format filled
// with the command's registered name, its number and the transaction number. Never throws.
void LogHARTCommandFailure(ICommonServices* commonServices, const wchar_t* detailFormat, const wchar_t* logMessage,
                           int commandNumber, int transactionNumber);
