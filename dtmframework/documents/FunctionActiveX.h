// A DTM function whose user interface is a control: disabled while its control is registered,
// executed by asking the frame to open the control.
#pragma once

#include "dtmframework/documents/FunctionBase.h"

class CUIManager;

class CFunctionActiveX : public CFunctionBase, public IFunctionActiveXInfo, public IFunctionCommand {
public:
    // The UI manager is borrowed and may be null (then no control is ever registered or opened).
    CFunctionActiveX(LONG functionId, const _bstr_t& progId, CUIManager* uiManager);

    bool IsEnabled(LONG operationPhase) override;
    _bstr_t GetProgId() override;
    // Asks the frame to open the control; reports the answer as the end of the invoked function.
    bool Execute(const _bstr_t& invokeId, IDTMNotification* notification) override;

private:
    _bstr_t m_progId;
    CUIManager* m_pUIManager;
};
