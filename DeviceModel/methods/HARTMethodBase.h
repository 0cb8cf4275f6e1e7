// The base of every HART device method: the HART built-in library and the masks its sends are
// judged by, the run with the HART communication service told that a method runs, and the texts
// of a command and of a response code.
#pragma once

#include "DeviceModel/methods/HARTBuiltInLibrary.h"
#include "DeviceModel/methods/HARTBuiltInMasks.h"
#include "DeviceModel/methods/MethodBase.h"

#include <memory>

class CHARTMethodBase : public CMethodBase {
public:
    // The library (titled with the label) and the masks (defaults, retry limit 3) are the method's.
    CHARTMethodBase(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                    const _bstr_t& help, bool useWorkingCopy);
    ~CHARTMethodBase() override;

    // While a top-level run is under way the HART communication service reports no device
    // response codes to the controls (communication errors still go); the abort methods it runs
    // leave that to it.
    _bstr_t Execute(const _bstr_t& argument, const _bstr_t& uiId, IMethod* caller) override;
    // The language text of the description of the command's transaction; empty for a
    // communication service that is not the HART one and for a command the table does not hold;
    // the formatted "COMMUNICATION_UNKOWN_COMMAND_DESCRIPTION" when looking it up fails.
    virtual _bstr_t GetCommandDescription(WORD command, BYTE transaction);
    // The language text of the response code's description (the command's, else the
    // transaction's); the formatted "COMMUNICATION_UNKOWN_RESPONSE_CODE" for a code neither
    // defines; empty as above.
    virtual _bstr_t GetResponseCode(WORD command, BYTE transaction, BYTE responseCode);

    CHARTBuiltInLibrary& Library() { return *m_pHARTLibrary; }
    CHARTBuiltInMasks& Masks() { return *m_pHARTMasks; }

private:
    std::unique_ptr<CHARTBuiltInLibrary> m_pHARTLibrary;
    std::unique_ptr<CHARTBuiltInMasks> m_pHARTMasks;
};
