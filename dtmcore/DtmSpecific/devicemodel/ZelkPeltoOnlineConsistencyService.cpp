/*
 * Refreshes the online data set from the connected device in one run.
 * CreateConsistentOnlineDataSet sends the whole command list first, then runs the updaters and
 * commits. SendCommand checks for an abort and advances the step counter that the progress is
 * computed from. An error or an abort leaves through an exception, which the outer method turns
 * into false.
 */
#include "dtmcore/DtmSpecific/devicemodel/ZelkPeltoOnlineConsistencyService.h"

#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "dtmcore/DtmSpecific/updaters/DataSetValue.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"

namespace {

const wchar_t* const kSource = L"DtmSpecific\\ZelkPeltoOnlineConsistencyService";

} // namespace

CZelkPeltoOnlineConsistencyService::CZelkPeltoOnlineConsistencyService(ICommunication* communication,
                                                                       IVirtualMemory* onlineDataSet,
                                                                       CBaseLibraryInterfaces* baseLibraryInterfaces)
    : COnlineConsistencyService(communication, onlineDataSet, baseLibraryInterfaces),
      m_pHARTCommunication(dynamic_cast<CHARTCommunicationService*>(communication))
{
}

CZelkPeltoOnlineConsistencyService::~CZelkPeltoOnlineConsistencyService() = default;

// FinishRun is reached on both paths, because the catch takes every exception and result turns
// true only after the commit.
bool CZelkPeltoOnlineConsistencyService::CreateConsistentOnlineDataSet()
{
    bool result = false;
    CBaseException error;
    try {
        m_totalSteps = kCommandCount;
        m_stepCounter = 0;
        SignalStart();
        SendCommands();
        // The controls read the online data set meanwhile, under the parameter set's lock.
        CAutoLock lock(m_pOnlineDataSet->GetLock());
        // The updaters run before the commit, under the same lock; if one throws, nothing is
        // committed here.
        m_pOnlineDataSet->RunAllUpdaters(true);
        m_pOnlineDataSet->GetBufferAdministration()->CommitWorkingCopy();
        result = true;
    } catch (...) {
        error = CaptureCurrentException(
            FormatLocation(L"CZelkPeltoOnlineConsistencyService::CreateConsistentOnlineDataSet", kSource, __LINE__));
    }
    FinishRun(result);
    return result;
}

// The list must match kCommandCount: six commands, three times command 54, then six more make 15.
// A sixteenth would report 106 percent.
void CZelkPeltoOnlineConsistencyService::SendCommands()
{
    SendCommand(13, 0);
    SendCommand(15, 0);
    SendCommand(20, 0);
    SendCommand(156, 0);
    SendCommand(520, 0);
    SendCommand(50, 0);
    for (BYTE code = 1; code <= 3; ++code) {
        {
            // The inner block gives the lock back before the command is sent, so this method does
            // not hold it during the exchange.
            CAutoLock lock(m_pOnlineDataSet->GetLock());
            DataSetValue::SetUInt8(m_pOnlineDataSet, kDeviceVariableCode, code);
        }
        SendCommand(54, 0);
    }
    SendCommand(48, 0);
    SendCommand(172, 0);
    SendCommand(180, 0);
    SendCommand(190, 0);
    SendCommand(523, 0);
    SendCommand(523, 1);
}

void CZelkPeltoOnlineConsistencyService::SendCommand(int commandNumber, int transactionNumber)
{
    // A failed cast in the constructor first shows here, at the first command of a run.
    if (m_pHARTCommunication == nullptr) {
        throw CBaseException(FormatLocation(L"CZelkPeltoOnlineConsistencyService::SendCommand", kSource, __LINE__), 512,
                             _bstr_t(L"The communication service is not a HART communication service"));
    }
    CCommandIdentifier identifier(commandNumber, transactionNumber);
    m_pHARTCommunication->ExecuteReadCommand(identifier);
    // The abort is looked at after the exchange, so a running command is finished first, and an
    // aborted step is not counted.
    CheckAbort(L"CZelkPeltoOnlineConsistencyService::SendCommand");
    ++m_stepCounter;
    // The division is done in double, as 1 / 15 in integers would be 0. The cast drops the
    // fraction: step 1 of 15 gives 6, step 15 gives 100.
    const auto percent =
        static_cast<WORD>(static_cast<double>(m_stepCounter) / static_cast<double>(m_totalSteps) * 100.0);
    SignalProgress(L"ONLINE_CONSISTENCY_LOADING", percent, true);
    NotifyAll(kNotifyProgress, CConversions::to_string(static_cast<unsigned int>(percent)));
}
