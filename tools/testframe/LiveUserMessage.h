// The frame's answer to a DTM's user message when a person sits at the frame: the FDT user message
// document shown as a dialog of its title, text lines and buttons, on the calling thread, and the
// button pressed as the FDT answer document.
#pragma once

#include "platform/win32/Window.h"

#include <string>
#include <vector>

namespace testframe {

class CLiveUserMessage {
public:
    // What a user message document asks.
    struct Message {
        std::wstring title;
        std::wstring text;                 // the text lines, one a line
        std::vector<std::wstring> buttons; // the answer names ("buttonOk", "buttonYes", ...) in order
        std::wstring defaultButton;        // one of buttons
    };

    // Reads a user message document; false when it is not well-formed or holds no FDTUserMessage.
    static bool Read(const std::wstring& document, Message* message);
    // The answer document that names the pressed button ("nobutton" for none).
    static std::wstring AnswerDocument(const std::wstring& button);

    // Shows the message as a modal dialog over owner (null: centred on the screen) and answers the
    // pressed button's name. Closing the dialog (also by destroying its X window) presses Cancel
    // where it has one, OK where that is its only button, and nothing otherwise. "nobutton" when the
    // dialog cannot be made; once the live display's connection broke, the answer of its closing or
    // "nobutton".
    static std::wstring Ask(const Message& message, HWND owner);
    // The answer document to the user message document; a document that cannot be read is
    // answered "nobutton" without a dialog.
    static std::wstring Answer(const std::wstring& document, HWND owner);

    // The dialog while it is shown (on its thread), for tests; null when none.
    static HWND Shown();
};

} // namespace testframe
