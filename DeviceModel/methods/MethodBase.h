// The base of every device method: the run of one method (its start screen, its body, the
// outcome of the body's exceptions, the abort methods of a run that did not end normally and the
// notification of its end), the method-local variable store of a run, the user's answers and
// cancels, and the texts and flags the user interface reads.
#pragma once

#include "DeviceModel/methods/Method.h"
#include "dtmframework/foundation/CriticalSection.h"

#include <atomic>
#include <memory>
#include <vector>

class CBinaryBuffer;
class CBuiltInLibraryBase;
class CMethodEnvironment;
class CMethodRun;
class CMethodVariableVM;
class CVirtualMemory;
class IBuiltInMasks;
class ICommonServices;
class IInitializer;
class IOperations;
class IParameters;
class IVirtualMemory;

class CMethodBase : public IMethod {
public:
    static constexpr LONG kMaximumAbortMethods = 20;
    static constexpr LONG kAbortMethodListFull = 3;

    // Empty UI id, icon and button text; available, enabled and showing the start screen. No
    // built-in library: the derived class sets it.
    CMethodBase(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                const _bstr_t& help, bool useWorkingCopy);
    ~CMethodBase() override;
    CMethodBase(const CMethodBase&) = delete;
    CMethodBase& operator=(const CMethodBase&) = delete;

    // One run: value-age limit off (the limit found comes back at the end), the data set, the
    // method-local store (wiped at the end), the start screen, the body, the abort methods of a
    // body that did not end normally, notification 5001 at the end of a top-level run with a UI
    // id. A run started as abort method shares its caller's user interface.
    _bstr_t Execute(const _bstr_t& argument, const _bstr_t& uiId, IMethod* caller) override;
    // Counts only while a run is under way, for that run; it does not reach an abort method the
    // run is running.
    void Cancel() override;
    IMethod* GetCaller() const override;
    IMethod* GetNestedMethod() const override { return m_nestedMethod.load(); }
    // To the abort method being run, or else to the library's waiting page.
    void Response(const _bstr_t& answer) override;
    LONG GetId() const override { return m_id; }
    _bstr_t GetName() const override;
    _bstr_t GetLabel() const override;
    // Also the library's page title.
    void SetLabel(const _bstr_t& label) override;
    _bstr_t GetHelp() const override;
    void SetHelp(const _bstr_t& help) override;
    LONG AddAbortMethod(IMethod* method) override;
    bool HasAbortMethods() const override;
    bool IsAvailable() const override { return m_available.load(); }
    void SetAvailable(bool available) override { m_available.store(available); }
    _bstr_t GetUIId() const override;
    bool IsAbortMethod() const override { return m_abortMethod.load(); }
    void SetAbortMethod(bool abortMethod) override { m_abortMethod.store(abortMethod); }
    bool HasIcon() const override { return m_hasIcon.load(); }
    _bstr_t GetIcon() const override;
    void SetIcon(const _bstr_t& icon) override;
    void SetButtonText(const _bstr_t& text) override;
    _bstr_t GetButtonText() const override;
    bool HasButtonText() const override;
    void SetShowStartScreen(bool show) override { m_showStartScreen.store(show); }
    bool ShowsStartScreen() const override { return m_showStartScreen.load(); }
    void SetEnabled(bool enabled) override { m_enabled.store(enabled); }
    bool IsEnabled() const override { return m_enabled.load(); }
    void EndWaits() override;

    // Removes the first registered abort method of the id; failures are logged.
    void RemoveAbortMethod(LONG id);
    void RemoveAllAbortMethods();
    // The method-abort built-in: ends the body as aborted.
    [[noreturn]] void MethodAbort();
    // Runs the registered abort methods in their order, each as abort method with this method as
    // caller; an exception that leaves one ends the list and is logged.
    void RunAbortMethods();

    // The run this method takes part in (its own, or its caller's); null between runs.
    std::shared_ptr<CMethodRun> GetRun() const;
    CMethodEnvironment* GetEnvironment() const { return m_pEnvironment; }
    CBuiltInLibraryBase* GetBuiltInLibrary() const { return m_pBuiltInLibrary; }
    // The data set the run works on; null between runs.
    IVirtualMemory* GetDataSet() const { return m_pDataSet; }
    // The run's method-local variables, in which bodies create their variables; null between runs.
    CMethodVariableVM* GetLocalVariableStore() const { return m_pLocalVariables.get(); }

protected:
    // The bytes of the method-local store: the run's values during a run, zeros after it.
    const CBinaryBuffer* GetLocalVariableBuffer() const { return m_pLocalBuffer.get(); }
    void SetBuiltInLibrary(CBuiltInLibraryBase* library);
    void SetMasks(IBuiltInMasks* masks) { m_pMasks = masks; }
    IBuiltInMasks* GetMasks() const { return m_pMasks; }
    // The parameter definition that fills a working copy of the data set; none here, so that a
    // method with working copy fails its run.
    virtual std::unique_ptr<IInitializer>
    NewWorkingCopyInitializer(CVirtualMemory* copy, ICommonServices* commonServices, IOperations* operations);
    // The data set a run works on (or copies): the active one.
    virtual IVirtualMemory* SelectRunDataSet(IParameters* parameters) const;

private:
    void ShowStartScreen();
    void CreateWorkingVM(IVirtualMemory* source, const _bstr_t& uiId);
    void Log(LONG level, const _bstr_t& message, const _bstr_t& details) const noexcept;

    std::atomic<IMethod*> m_nestedMethod{nullptr};
    IMethod* m_pCaller = nullptr;
    CMethodEnvironment* m_pEnvironment;
    _bstr_t m_name;
    _bstr_t m_label;
    _bstr_t m_help;
    LONG m_id;
    IVirtualMemory* m_pDataSet = nullptr;
    bool m_useWorkingCopy;
    IVirtualMemory* m_pSourceDataSet = nullptr;
    std::vector<IMethod*> m_abortMethods;
    std::atomic<bool> m_available{true};
    CBuiltInLibraryBase* m_pBuiltInLibrary = nullptr;
    _bstr_t m_uiId;
    IBuiltInMasks* m_pMasks = nullptr;
    // Guards the texts, the caller, the UI id, the run and the running flag.
    mutable Threading::CCriticalSection m_lock;
    std::unique_ptr<CBinaryBuffer> m_pLocalBuffer;
    std::unique_ptr<CMethodVariableVM> m_pLocalVariables;
    std::atomic<bool> m_abortMethod{false};
    std::atomic<bool> m_hasIcon{false};
    _bstr_t m_icon;
    _bstr_t m_buttonText;
    std::atomic<bool> m_showStartScreen{true};
    std::atomic<bool> m_enabled{true};
    std::shared_ptr<CMethodRun> m_run;
    bool m_running = false;
    // A working copy left over from the last run, with its buffer and services.
    std::unique_ptr<CBinaryBuffer> m_pWorkingBuffer;
    std::unique_ptr<ICommonServices> m_pWorkingServices;
    std::unique_ptr<CVirtualMemory> m_pWorkingVM;
};
