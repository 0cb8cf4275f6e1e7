/*
 * Shows an FDT user message as a modal dialog and hands back the pressed button's name as an
 * answer document. Read turns the document into a Message, Ask lays that out in dialog units and
 * runs its own message loop on the calling thread, and AnswerDocument wraps the result. The dialog
 * procedure and the loop share an Asking on Ask's stack, and its done flag ends the loop. A
 * button's control id is kFirstButtonId plus its index in the message's buttons, which ties
 * layout, focus and the procedure together.
 */
#include "tools/testframe/LiveUserMessage.h"

#include "platform/controls/ButtonControl.h"
#include "platform/controls/StaticControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/LiveDisplay.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowMessages.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"
#include "platform/xml/XmlDom.h"

#include <algorithm>
#include <utility>

namespace testframe {

namespace {

using platform::ui::ChildItem;

constexpr int kTextId = 100;
// Well above IDOK and IDCANCEL, so a press of the message's own buttons cannot be mistaken for the
// IDCANCEL that Escape sends.
constexpr int kFirstButtonId = 200;
// Dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
// Wide enough for the widest row in kButtonSets: three buttons take 3 * 50 + 2 * 4 = 158 units.
constexpr int kMinTextWidth = 180;
constexpr int kMaxTextWidth = 320;
constexpr int kLineHeight = 8;

// The buttons of each button set, in order.
const std::pair<const wchar_t*, std::vector<std::wstring>> kButtonSets[] = {
    {L"buttonsAbortRetryIgnore", {L"buttonAbort", L"buttonRetry", L"buttonIgnore"}},
    {L"buttonsOk", {L"buttonOk"}},
    {L"buttonsOkCancel", {L"buttonOk", L"buttonCancel"}},
    {L"buttonsRetryCancel", {L"buttonRetry", L"buttonCancel"}},
    {L"buttonsYesNo", {L"buttonYes", L"buttonNo"}},
    {L"buttonsYesNoCancel", {L"buttonYes", L"buttonNo", L"buttonCancel"}},
};

// The ampersand marks the letter that presses the button from the keyboard. A name outside the
// table is labelled OK, though its own name is still what the dialog answers.
const wchar_t* Label(const std::wstring& button)
{
    static const std::pair<const wchar_t*, const wchar_t*> labels[] = {
        {L"buttonAbort", L"&Abort"},  {L"buttonRetry", L"&Retry"}, {L"buttonIgnore", L"&Ignore"}, {L"buttonOk", L"OK"},
        {L"buttonCancel", L"Cancel"}, {L"buttonYes", L"&Yes"},     {L"buttonNo", L"&No"},
    };
    for (const auto& [name, label] : labels)
        if (button == name)
            return label;
    return L"OK";
}

// A missing node, a failed read and an empty text all come out as an empty string, so callers
// cannot tell them apart.
std::wstring Text(IXMLDOMNode* node)
{
    _bstr_t text;
    if (!node || FAILED(node->get_text(text.GetAddress())))
        return {};
    return text.length() ? text.wstr() : std::wstring();
}

std::wstring SelectText(IXMLDOMNode* root, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> node;
    // A query without a match answers S_FALSE, which is a success code, so the test is against
    // S_OK.
    if (root->selectSingleNode(_bstr_t(query), &node) != S_OK)
        return {};
    return Text(node);
}

// The state of the dialog while it is shown.
struct Asking {
    const CLiveUserMessage::Message* message = nullptr;
    // Stands when the dialog window goes away or a quit arrives before anything was pressed.
    std::wstring answer = L"nobutton";
    bool done = false;
};

// Ask sets this and puts the former value back, so a dialog opened from within another one's
// message loop leaves the outer one shown again.
HWND g_shown = nullptr;

// What closing the dialog answers: Cancel, or OK when that is the only button; empty otherwise.
std::wstring CloseAnswer(const std::vector<std::wstring>& buttons)
{
    if (std::find(buttons.begin(), buttons.end(), L"buttonCancel") != buttons.end())
        return L"buttonCancel";
    if (buttons.size() == 1 && buttons[0] == L"buttonOk")
        return L"buttonOk";
    return {};
}

INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Links the window to Ask's state. Messages that arrive before WM_INITDIALOG find a null
        // pointer below and get the default handling.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    auto* asking = reinterpret_cast<Asking*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message != WM_COMMAND || !asking)
        return FALSE;
    const int id = LOWORD(static_cast<DWORD>(wParam));
    const std::vector<std::wstring>& buttons = asking->message->buttons;
    // The id's offset picks the name: in a Yes/No message id 201 is index 1, buttonNo.
    if (id >= kFirstButtonId && id < kFirstButtonId + static_cast<int>(buttons.size())) {
        asking->answer = buttons[static_cast<std::size_t>(id - kFirstButtonId)];
        asking->done = true;
        return TRUE;
    }
    if (id == IDCANCEL) {
        // Escape or closing the window: Cancel, or OK when that is the only button.
        if (const std::wstring answer = CloseAnswer(buttons); !answer.empty()) {
            asking->answer = answer;
            asking->done = true;
        }
        // Without a close answer, as with Yes/No, the command is swallowed with done still false,
        // so the dialog stays open until a button is pressed.
        return TRUE;
    }
    return FALSE;
}

// The number of lines the text takes at the width (dialog units, about 4 a character).
int Lines(const std::wstring& text, int width)
{
    const int perLine = std::max(1, width / 4);
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        // Rounds up, and an empty line still takes one. At width 180 a line holds 45 characters,
        // so 100 characters take (100 + 44) / 45 = 3 lines.
        lines += std::max<int>(1, (static_cast<int>(end - start) + perLine - 1) / perLine);
        if (end >= text.size())
            return lines;
        start = end + 1;
    }
}

} // namespace

// The result is built in a local Message and moved out at the end, so on false the caller's
// message is untouched.
bool CLiveUserMessage::Read(const std::wstring& document, Message* message)
{
    CComPtr<IXMLDOMDocument2> parsed;
    if (FAILED(platform::xml::CreateDOMDocument(&parsed)))
        return false;
    parsed->put_validateOnParse(VARIANT_FALSE);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(parsed->loadXML(_bstr_t(document.c_str()), &loaded)) || loaded != VARIANT_TRUE)
        return false;
    CComPtr<IXMLDOMNode> root;
    if (parsed->selectSingleNode(_bstr_t(L"//FDTUserMessage"), &root) != S_OK || !root)
        return false;
    Message read;
    read.title = SelectText(root, L"@title");
    CComPtr<IXMLDOMNodeList> lines;
    LONG count = 0;
    if (SUCCEEDED(root->selectNodes(_bstr_t(L"TextLine/@fdt:string"), &lines)) && lines)
        lines->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> line;
        // The break goes in front of each line but the first, so empty text lines survive as blank
        // lines in the dialog.
        if (lines->get_item(i, &line) == S_OK)
            read.text += (i ? L"\n" : L"") + Text(line);
    }
    const std::wstring set = SelectText(root, L"@messageButtons");
    // Stays in force when the button set is missing or unknown, so a message that was read has at
    // least one button.
    read.buttons = {L"buttonOk"};
    for (const auto& [name, buttons] : kButtonSets)
        if (set == name)
            read.buttons = buttons;
    const std::wstring wanted = SelectText(root, L"@messageDefault");
    // Ask finds the button to focus by this name, so a default that the set does not contain is
    // replaced by the first button.
    read.defaultButton = std::find(read.buttons.begin(), read.buttons.end(), wanted) != read.buttons.end()
                             ? wanted
                             : read.buttons.front();
    *message = std::move(read);
    return true;
}

std::wstring CLiveUserMessage::AnswerDocument(const std::wstring& button)
{
    return L"<FDT xmlns=\"x-schema:FDTUserMessageSchema.xml\"><FDTUserMessageAnswer resultMessage=\"" + button +
           L"\"/></FDT>";
}

std::wstring CLiveUserMessage::Ask(const Message& message, HWND owner)
{
    if (message.buttons.empty())
        return L"nobutton";
    const int count = static_cast<int>(message.buttons.size());
    const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    // The widest line at 4 units a character, the same estimate that Lines wraps by.
    const int longest = [&] {
        int width = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = std::min(message.text.find(L'\n', start), message.text.size());
            width = std::max(width, static_cast<int>(end - start) * 4);
            if (end >= message.text.size())
                return width;
            start = end + 1;
        }
    }();
    // A 100-character line would need 400 units and is held to 320; Lines then wraps it at 80
    // characters into two lines, 16 units high.
    const int textWidth = std::clamp(std::max(longest, buttonsWidth), kMinTextWidth, kMaxTextWidth);
    const int textHeight = Lines(message.text, textWidth) * kLineHeight;

    platform::ui::DialogTemplate t = platform::ui::ModalDialogTemplate(
        message.title, textWidth + 2 * kMargin, kMargin + textHeight + kMargin + kButtonHeight + kMargin);
    t.items.push_back(
        ChildItem(kTextId, L"STATIC", message.text, kMargin, kMargin, textWidth, textHeight, SS_LEFT | SS_NOPREFIX));
    // Right-aligns the row. With text width 180 the dialog is 194 wide, so two buttons (104) start
    // at 83 and end at 187, one margin from the edge.
    int x = t.cx - kMargin - buttonsWidth;
    const int y = t.cy - kMargin - kButtonHeight;
    for (int i = 0; i < count; ++i) {
        const std::wstring& button = message.buttons[static_cast<std::size_t>(i)];
        const bool isDefault = button == message.defaultButton;
        t.items.push_back(
            ChildItem(kFirstButtonId + i, L"BUTTON", Label(button), x, y, kButtonWidth, kButtonHeight,
                      (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 0 ? WS_GROUP : 0)));
        x += kButtonWidth + kButtonGap;
    }

    Asking asking;
    asking.message = &message;
    HWND dialog = CreateDialogIndirectParamW(nullptr, &t, owner, &Procedure, reinterpret_cast<LPARAM>(&asking));
    if (!dialog)
        return L"nobutton";
    platform::ui::CentreOnOwner(dialog, owner);
    // Remembers whether the owner was enabled, so that one already disabled by someone else is not
    // enabled when this dialog ends.
    const bool ownerEnabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    HWND previous = g_shown;
    g_shown = dialog;
    ShowWindow(dialog, SW_SHOW);
    const auto found = std::find(message.buttons.begin(), message.buttons.end(), message.defaultButton);
    SetFocus(GetDlgItem(dialog, kFirstButtonId + static_cast<int>(found - message.buttons.begin())));
    bool quit = false;
    int quitCode = 0;
    while (!asking.done && IsWindow(dialog)) {
        MSG msg;
        // Tests done before taking each message, so whatever is queued behind the button press is
        // left for the caller's loop.
        while (!asking.done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            // Gives the dialog its Tab, Enter and Escape handling. Messages for the thread's other
            // windows are dispatched as usual, so those keep painting while the dialog is up.
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (quit)
            break;
        // Without the display's connection nobody can answer: as its closing does, or no button.
        if (!asking.done && platform::ui::LiveDisplay::ConnectionLost()) {
            const std::wstring answer = CloseAnswer(message.buttons);
            asking.answer = answer.empty() ? L"nobutton" : answer;
            break;
        }
        // Sleeps only once the queue is empty. The repeated test matters because the messages just
        // handled may have ended the dialog, and nothing would then wake the wait.
        if (!asking.done && IsWindow(dialog))
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
    g_shown = previous;
    // The owner is enabled before the dialog is destroyed, since otherwise the system could not
    // activate it and would pass activation to another window.
    if (ownerEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // The loop that called us ends in turn.
    if (quit)
        PostQuitMessage(quitCode);
    return asking.answer;
}

std::wstring CLiveUserMessage::Answer(const std::wstring& document, HWND owner)
{
    Message message;
    if (!Read(document, &message))
        return AnswerDocument(L"nobutton");
    return AnswerDocument(Ask(message, owner));
}

HWND CLiveUserMessage::Shown()
{
    return g_shown;
}

} // namespace testframe
