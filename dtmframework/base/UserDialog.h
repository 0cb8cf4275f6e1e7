// Messages and questions to the user through the frame's dialog service: an FDT user message
// document, validated against the frame's schemas, and the button the user pressed.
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
    // Default buttons.
    enum {
        ButtonAbort = 0,
        ButtonRetry = 1,
        ButtonIgnore = 2,
        ButtonOk = 3,
        ButtonCancel = 4,
        ButtonYes = 5,
        ButtonNo = 6
    };
    // The pressed button, one higher than the default-button numbering; 0 for none.
    enum {
        ResultNoButton = 0,
        ResultAbort = 1,
        ResultRetry = 2,
        ResultIgnore = 3,
        ResultOk = 4,
        ResultCancel = 5,
        ResultYes = 6,
        ResultNo = 7
    };

    explicit CUserDialog(IContainerServices* containerServices);
    virtual ~CUserDialog();

    // Shows a message with an OK button. Raises 526 when the document does not validate and
    // 528 without container services; the frame's answer is not read.
    void ShowDialog(LONG messageType, const _bstr_t& title, const _bstr_t& text);
    // Shows the message with the buttons through the container services' ShowUserMessage and
    // answers the pressed button (Result...); every failure, a frame without a dialog service
    // included, is logged and answers 0.
    LONG ShowDialog(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons, LONG defaultButton);

    // The FDT user message document: the OK form, or with buttons when withButtons is true. The
    // texts are attribute values set through the DOM, never spliced into the template.
    static _bstr_t BuildUserMessage(LONG messageType, const _bstr_t& title, const _bstr_t& text, bool withButtons,
                                    LONG buttons, LONG defaultButton);

private:
    IContainerServices* m_pContainerServices;
};
