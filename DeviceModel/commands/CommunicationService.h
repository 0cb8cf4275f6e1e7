// The one object through which the rest of the DTM reads parameters from the device and writes them
// to it, by parameter id. Derived services run the commands; this base decides whether a parameter
// is transmitted at all, chooses its command, runs the parameter actions around commands, re-reads
// dependents after a write and turns failures into one report to the log and the frame.
#pragma once

#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationRequest.h"
#include "DeviceModel/commands/Transaction.h"
#include "dtmframework/base/UserDialog.h"

#include "platform/com/Bstr.h"

#include <memory>
#include <set>
#include <vector>

class CBaseException;
class CBaseLibraryInterfaces;
class CCommand;
class CCommandAssembler;
class CCommandSelector;
class CUIManager;
class ICommonServices;
class ICommunicationOptimizer;
class IContainerServices;
class IDTMNotification;
class IOperations;
class IParameters;
class IVirtualMemory;

class CCommunicationService : public ICommunication, public ICommandBasedCommunication {
public:
    CCommunicationService(ICommonServices* commonServices, IParameters* parameters, IDTMNotification* notification,
                          IContainerServices* containerServices, CUIManager* uiManager);
    CCommunicationService(const CCommunicationService&) = delete;
    CCommunicationService& operator=(const CCommunicationService&) = delete;
    ~CCommunicationService() override;

    // ICommunication
    void ReadParameter(int parameterId) override;
    void WriteParameter(int parameterId, bool readDependents) override;
    void HandleCommunicationRequest(const CommunicationRequest* request) override;
    ICommunicationOptimizer* GetOptimizer() override { return m_pOptimizer; }
    void SetOptimizer(ICommunicationOptimizer* optimizer) override;
    virtual void SetBaseLibraryInterfaces(CBaseLibraryInterfaces* interfaces) = 0;
    virtual void SetOperations(IOperations* operations);

    // ICommandBasedCommunication
    CCommandAssembler* GetCommandAssembler() override { return m_pCommandAssembler; }
    CCommandSelector* GetCommandSelector() override { return m_pCommandSelector; }
    CCommandIdentifier GetCommandIdentifierForParameterRead(int parameterId) override;
    CCommandIdentifier GetCommandIdentifierForParameterWrite(int parameterId) override;

    // Announces to every control whether communication is under way; never throws.
    void SetIsCommunicating(bool communicating);
    bool IsCommunicating() const { return m_communicating; }
    // Reports a failure of the HART synchroniser and throws a new framework exception.
    [[noreturn]] void SignalSyncronizerCommunicationError(CBaseException& error);
    void ReadDependentParameters(int parameterId);

    // Parameter actions around commands. The single ones answer false when the action failed.
    bool ExecutePreReadAction(int parameterId);
    bool ExecutePreWriteAction(int parameterId);
    bool ExecutePostReadAction(int parameterId);
    bool ExecutePostWriteAction(int parameterId);
    // The walks over one transaction throw the framework exception "Error executing action" when an
    // action fails; the read or write then fails with a report.
    void ExecutePossiblePreReadActions(CCommand& command, int transactionNumber);
    void ExecutePossiblePreWriteActions(CCommand& command, int transactionNumber);
    void ExecutePossiblePostReadActions(CCommand& command, int transactionNumber);
    void ExecutePossiblePostWriteActions(CCommand& command, int transactionNumber);
    std::set<int> CollectUnitParameterIds(const TransactionItemRefs& items);
    void ReadUnitParameters(TransactionItemRefs items);

protected:
    enum class Action { PreRead, PreWrite, PostRead, PostWrite };
    bool ExecuteAction(int parameterId, Action action);
    void ExecuteActionsOfTransaction(CCommand& command, int transactionNumber, Action action);
    bool IsParameterVisible(IVirtualMemory* dataSet, int parameterId);
    void ReportFailure(int parameterId, const wchar_t* key, const wchar_t* logMessage);
    void LogDeviceModel(int level, const _bstr_t& message, const _bstr_t& context);

    IParameters* m_pParameters;
    IDTMNotification* m_pDTMNotification;
    CUserDialog m_userDialog;
    CCommandSelector* m_pCommandSelector;
    CCommandAssembler* m_pCommandAssembler = nullptr;
    ICommonServices* m_pCommonServices;
    ICommunicationOptimizer* m_pOptimizer = nullptr;
    CUIManager* m_pUIManager;
    bool m_announce = true;
    bool m_communicating = false;
    IOperations* m_pOperations = nullptr;
    bool m_readingDependents = false;
};
