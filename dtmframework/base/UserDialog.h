// Messages to the user through the frame's dialog service.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

class IContainerServices;

class CUserDialog {
public:
    // Message types.
    enum { MessageExclamation = 0, MessageInformation = 1, MessageQuestion = 2, MessageStop = 3 };
    // Button sets.
    enum {
        ButtonsAbortRetryIgnore = 0,
        ButtonsOk = 1,
        ButtonsOkCancel = 2,
        ButtonsRetryCancel = 3,
        ButtonsYesNo = 4,
        ButtonsYesNoCancel = 5
    };
    // Buttons.
    enum {
        ButtonAbort = 0,
        ButtonRetry = 1,
        ButtonIgnore = 2,
        ButtonOk = 3,
        ButtonCancel = 4,
        ButtonYes = 5,
        ButtonNo = 6
    };

    explicit CUserDialog(IContainerServices* containerServices);
    virtual ~CUserDialog();

    // Shows the message and answers the pressed button; without container services nothing is
    // shown and the default button is the answer.
    LONG ShowDialog(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons, LONG defaultButton);

    // The FDT user message document for the arguments.
    static _bstr_t BuildUserMessage(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons,
                                    LONG defaultButton);

private:
    IContainerServices* m_pContainerServices;
};
