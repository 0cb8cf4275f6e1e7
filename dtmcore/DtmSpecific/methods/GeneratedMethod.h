// The base of the transmitter's generated device methods: the body skeleton (the caller kept, a
// parameter factory over the run's local variables, the steps, an empty result) and the vocabulary
// the bodies are written in: language texts, sends with their response and device-status checks,
// the write-protection check, the values of the run's data set and the page and assignment
// built-ins.
//
// Every method runs on the device's data set (id 2), the one the core reads the DTM-local values
// of, whichever data set is active. An entry that a page or an assignment refuses ends the run as
// aborted before anything further is sent: no command goes out with a value the user did not give.
#pragma once

#include "DeviceModel/methods/HARTMethodBase.h"

class CParameterFactory;
class CPrimitiveParameter;

class CGeneratedMethod : public CHARTMethodBase {
public:
    static constexpr LONG kDeviceDataSet = 2;

    // No help, no working copy.
    CGeneratedMethod(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label);

    _bstr_t DoExecute(const _bstr_t& argument, IMethod* caller) override;

    // The three status bytes of a send: response code and field-device status.
    struct Status {
        BYTE responseCode = 0;
        BYTE deviceStatus = 0;
    };

protected:
    // The method's steps; factory creates the run's local variables.
    virtual void RunSteps(CParameterFactory& factory) = 0;

    IVirtualMemory* SelectRunDataSet(IParameters* parameters) const override;

    // The language text of the key.
    static _bstr_t MethodText(const wchar_t* key);
    // The language text cut to n bytes as the dictionary built-in gives it.
    _bstr_t Dict(const wchar_t* key, LONG n);

    Status Send(WORD command, BYTE transaction = 0);
    void SendCommand(WORD command, BYTE transaction = 0);
    // The response-code page when the send answered a code.
    void ResponseCheck(WORD command, const Status& status);
    // The device-status page when the status has bits other than 0x10 and 0x40.
    void DeviceStatusCheck(const Status& status);
    // Command 15; a write-protected device ends the run as aborted after its message.
    void CheckWriteProtectMode();

    // The lock of the run's data set, under which the setters below change values: the frame's
    // thread reads and writes the same data set under it. Null without data set.
    CRITICAL_SECTION* ValuesLock() const;
    // The run's data set and its values; CBaseException for a parameter it does not hold.
    CPrimitiveParameter& Parameter(LONG id) const;
    LONG Integer(LONG id) const;
    float Float(LONG id) const;
    // The setters write through the parameter's value setter (its rules follow) and make the value
    // one of the data set's values, which the next command sends (MethodValue::Commit).
    void SetInteger(LONG id, LONG value);
    void SetFloat(LONG id, float value);
    // Sets a parameter from a text, as a user enters it; false when it refuses the text.
    bool SetText(LONG id, const _bstr_t& text);
    // Copies the bytes of one parameter into another of the same size; no rule runs.
    void Copy(LONG from, LONG to);
    bool Differs(LONG first, LONG second) const;

    // The page and assignment built-ins; a refusal ends the run as aborted.
    void AssignInt(LONG id, LONG value);
    void AssignFloat(LONG id, float value);
    void AssignVar(LONG destination, LONG source);
    void GetDevVarValue(const _bstr_t& prompt, LONG id, const VariableIdList* ids = nullptr);
    void GetLocalVarValue(const _bstr_t& prompt, const wchar_t* variableName);
    // The device menu of the run's control as a page of the run's library, one button per option
    // word of the key's text; the values entered on it are taken over. The pressed option's index;
    // cancel_exception on a cancel.
    ULONG MenuDisplay(LONG menuId, const wchar_t* optionsKey);

    // Logs (without values) and ends the run as aborted.
    [[noreturn]] void EndRefused(const wchar_t* what);
    void LogInfo(const _bstr_t& message) const;
};
