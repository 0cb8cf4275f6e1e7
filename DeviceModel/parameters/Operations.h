// The method layer: runs device methods one at a time and routes the user interface's answers
// and cancel requests to the method that is running.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <atomic>
#include <mutex>

class CMethodEnvironment;
class CMethodStore;
class IMethod;

// Method ids are signed 32-bit; the device's methods use 20000 to 20103.
using MethodId = LONG;

class IOperations {
public:
    virtual ~IOperations() = default;
    // Runs the method; false when it did not run (another method is running, unknown id).
    virtual bool CallMethod(MethodId methodId, const _bstr_t& uiId) = 0;
    virtual bool CallMethodByName(const _bstr_t& methodName, const _bstr_t& uiId) = 0;
    virtual bool Cancel() = 0;
    virtual bool CanCancelDirectly() const = 0;
    virtual bool Response(const _bstr_t& answer) = 0;
    virtual IMethod* GetMethod(MethodId methodId) const = 0;
    virtual IMethod* GetMethodByName(const _bstr_t& methodName) const = 0;
    virtual bool IsMethodRunning() const = 0;
    virtual bool HasMethod(const _bstr_t& methodName) const = 0;
    // The user interface of the running method is gone (the DTM shuts down): every wait of the run
    // for the user ends as cancelled, so that the run ends and frees its thread. Nothing when no
    // method runs.
    virtual void EndWaits() {}
};

class COperations : public IOperations {
public:
    // Creates the method store and enters it into the environment.
    explicit COperations(CMethodEnvironment* environment);
    COperations(const COperations&) = delete;
    COperations& operator=(const COperations&) = delete;
    ~COperations() override;

    bool CallMethod(MethodId methodId, const _bstr_t& uiId) override;
    // An unknown name lets the name lookup's exception out.
    bool CallMethodByName(const _bstr_t& methodName, const _bstr_t& uiId) override;
    bool Cancel() override;
    bool CanCancelDirectly() const override;
    bool Response(const _bstr_t& answer) override;
    IMethod* GetMethod(MethodId methodId) const override;
    // An unknown name lets the name lookup's exception out.
    IMethod* GetMethodByName(const _bstr_t& methodName) const override;
    bool IsMethodRunning() const override;
    bool HasMethod(const _bstr_t& methodName) const override;
    void EndWaits() override;

    CMethodStore* GetMethodStore() const { return m_methodStore; }
    // The environment the device's methods are made with.
    CMethodEnvironment* GetEnvironment() const { return m_environment; }

private:
    void Log(LONG level, const _bstr_t& message, const _bstr_t& context) const noexcept;

    CMethodEnvironment* m_environment;
    CMethodStore* m_methodStore;
    // Written by the worker that runs methods, read by the threads that cancel and answer.
    std::atomic<IMethod*> m_runningMethod{nullptr};
    // Held while the running method is set or cleared and while a cancel, an answer or the end of
    // the waits is handed to it, so that none of them reaches a later run.
    mutable std::mutex m_runLock;
};
