// The built-in library of one method: the operations a method body calls to talk to the user and
// to the parameters, and the exchange of one method page. A page goes to the run's control as
// notification 5000 and, when it waits, the method's thread waits for its answer, a cancel or the
// end of the run's user interface.
//
// Answers are matched to the page they answer: every page sent carries a page id in its Response
// (pageId, decimal, unique in the process), and an answer is taken only by the waiting page whose
// id its Response names, once. A late answer, a second answer and an answer for another page are
// dropped. A cancel counts only for the run during which it arrives.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "dtmframework/foundation/CriticalSection.h"
#include "dtmframework/foundation/Event.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class CBuiltInBasicBase;
class CBuiltinComBase;
class CBuiltInUIBase;
class CMethodEnvironment;
class CMethodRun;
class IBuiltInMasks;
class ILocalVariableAccess;
class IVirtualMemory;

// What a run hands to its library.
struct BuiltInRunContext {
    ILocalVariableAccess* localVariables = nullptr;
    IVirtualMemory* dataSet = nullptr;
    IVirtualMemory* sourceDataSet = nullptr;
    bool workingCopy = false;
    bool abortMethodRun = false;
    _bstr_t uiId;
    CMethodRun* run = nullptr;
};

class CBuiltInLibraryBase {
public:
    // title: the text key of the page title (the method's label).
    CBuiltInLibraryBase(const _bstr_t& title, CMethodEnvironment* environment);
    CBuiltInLibraryBase(const CBuiltInLibraryBase&) = delete;
    CBuiltInLibraryBase& operator=(const CBuiltInLibraryBase&) = delete;
    virtual ~CBuiltInLibraryBase();

    // Called after a body that ended normally; nothing here.
    virtual void OnMethodCompleted() {}
    virtual void SetMasks(IBuiltInMasks* masks) { m_pMasks = masks; }
    // Run a built-in; its exceptions pass through. A basic built-in, and a page's Execute that takes
    // the answer, change the data set under its lock.
    virtual void ExecuteBasicBuiltIn(CBuiltInBasicBase& builtIn);
    virtual void ExecuteComBuiltIn(CBuiltinComBase& builtIn);
    // One page exchange. Raises cancel_exception when the page is cancelled (answer Cancel, a
    // cancel of the run, the run's user interface gone), CBaseException when the wait fails, and
    // passes on the exceptions of the page's Execute.
    virtual void InvokeBuiltIn(CBuiltInUIBase& page);

    // The run's context, from its start to its end.
    void BeginRun(const BuiltInRunContext& context);
    void DetachLocalVariables();
    void EndRun();

    // An answer of the user interface, on its thread; true when the waiting page took it. Text
    // that is not well-formed XML is dropped with a record that does not hold it.
    bool SetResponse(const _bstr_t& answer);
    void SignalCancel();
    // Forgets a cancel that no page took.
    void ResetCancel();

    // Entries for method bodies; ids: the parameter ids of the text's numbered references.
    // 0; cancel_exception when the user cancels.
    LONG Acknowledge(const _bstr_t& message, const VariableIdList* ids = nullptr);
    void ShowInfo(const _bstr_t& text);
    // The page's status: 0 when the parameter of the run's data set took the entered value, else 3.
    LONG GetDevVarValue(const _bstr_t& prompt, const VariableIdList* ids, LONG parameterId);
    // The index of the chosen option.
    ULONG SelectFromList(const _bstr_t& prompt, const VariableIdList* ids, const _bstr_t& options);
    void PutMessage(const _bstr_t& message, const VariableIdList* ids = nullptr);
    void Delay(DWORD seconds, const _bstr_t& message, const VariableIdList* ids = nullptr);
    // Copies the language text of the key into the buffer of size bytes; whether the language
    // holds the key.
    bool GetDictionaryString(const _bstr_t& key, BYTE* buffer, LONG size);
    LONG GetLocalVarValue(const _bstr_t& prompt, const VariableIdList* ids, const _bstr_t& variableName);
    void SetTitle(const _bstr_t& title);
    // 1 when assigned, else 0.
    LONG AssignVar(LONG destinationId, LONG sourceId);
    LONG AssignInt(LONG parameterId, LONG value);
    LONG AssignFloat(LONG parameterId, float value);

    // Shows the device menu of the run's control as a method page with a button per option word
    // (';' between them) and waits for the answer; the values entered are taken over (all or
    // none), the pressed option's index goes to the selection, and the answer's date and time to
    // the last clock date and time. 0; cancel_exception when the user cancels.
    LONG MenuDisplay(LONG menuId, const _bstr_t& options, ULONG& selection);

    _bstr_t GetTitle() const;
    CMethodEnvironment* GetEnvironment() const { return m_pEnvironment; }
    _bstr_t GetUIId() const { return _bstr_t(m_uiId.c_str()); }
    IVirtualMemory* GetDataSet() const { return m_pDataSet; }
    IVirtualMemory* GetSourceDataSet() const { return m_pSourceDataSet; }
    ILocalVariableAccess* GetLocalVariables() const { return m_pLocalVariables; }
    IBuiltInMasks* GetMasks() const { return m_pMasks; }
    bool IsWorkingCopy() const { return m_workingCopy; }
    bool IsAbortMethodRun() const { return m_abortMethodRun; }

protected:
    // The run's end event; null outside a run.
    HANDLE RunEndEvent() const;
    CRITICAL_SECTION* AnswerLock() { return m_lock.Get(); }

private:
    void ClearPending();
    // The lock of the run's data set; null outside a run.
    CRITICAL_SECTION* DataSetLock() const;

    _bstr_t m_title;
    CMethodEnvironment* m_pEnvironment;
    _bstr_t m_uiId;
    IVirtualMemory* m_pDataSet = nullptr;
    IVirtualMemory* m_pSourceDataSet = nullptr;
    ILocalVariableAccess* m_pLocalVariables = nullptr;
    bool m_workingCopy = false;
    bool m_abortMethodRun = false;
    IBuiltInMasks* m_pMasks = nullptr;
    CMethodRun* m_pRun = nullptr;
    Threading::CEvent m_responseEvent{false, false};
    Threading::CEvent m_cancelEvent{false, false};
    // Guards the title, the pending page and the hand-over of an answer into it.
    mutable Threading::CCriticalSection m_lock;
    CBuiltInUIBase* m_pPendingPage = nullptr;
    _bstr_t m_pendingPageId;
    bool m_pendingAnswered = false;
};
