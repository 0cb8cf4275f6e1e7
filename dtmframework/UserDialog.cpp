/*
 * Shows a message box through the frame application. ShowDialog has BuildUserMessage turn the
 * numeric message type, button set and default button into the names of the FDT user message
 * schema, puts the escaped title and text into the document, and passes it to the container
 * services, whose answer is the pressed button. The three name tables hold the values that differ
 * from the fallback names.
 */
#include "dtmframework/UserDialog.h"

#include "dtmframework/ContainerServices.h"

#include <cstddef>
#include <string>

namespace {

// Works character by character, so an ampersand that it has written itself is not escaped again:
// a<b&c becomes a&lt;b&amp;c. The result fits both an attribute value and element text.
std::wstring Escape(const _bstr_t& text)
{
    std::wstring out;
    for (wchar_t c : text.wstr()) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&apos;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// One row of a table that maps a dialog constant to its schema name; the names are literals, so
// the pointers stay valid.
struct NamedValue {
    LONG value;
    const wchar_t* name;
};

// The name the table gives the value; the fallback for a value it does not name.
template <std::size_t N> const wchar_t* NameOf(const NamedValue (&table)[N], LONG value, const wchar_t* fallback)
{
    // The first matching row decides. With the button table, ButtonsYesNo gives "buttonsYesNo",
    // while a value without a row gives the caller's "buttonsOk".
    for (const NamedValue& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return fallback;
}

// Any other message type is shown as information.
constexpr NamedValue messageTypeNames[] = {
    {CUserDialog::MessageExclamation, L"messageExclamation"},
    {CUserDialog::MessageQuestion, L"messageQuestion"},
    {CUserDialog::MessageStop, L"messageStop"},
};

// Any other button set is an OK button alone.
constexpr NamedValue buttonsNames[] = {
    {CUserDialog::ButtonsAbortRetryIgnore, L"buttonsAbortRetryIgnore"},
    {CUserDialog::ButtonsOkCancel, L"buttonsOkCancel"},
    {CUserDialog::ButtonsRetryCancel, L"buttonsRetryCancel"},
    {CUserDialog::ButtonsYesNo, L"buttonsYesNo"},
    {CUserDialog::ButtonsYesNoCancel, L"buttonsYesNoCancel"},
};

// Any other default button is OK.
constexpr NamedValue defaultButtonNames[] = {
    {CUserDialog::ButtonAbort, L"buttonAbort"},   {CUserDialog::ButtonRetry, L"buttonRetry"},
    {CUserDialog::ButtonIgnore, L"buttonIgnore"}, {CUserDialog::ButtonCancel, L"buttonCancel"},
    {CUserDialog::ButtonYes, L"buttonYes"},       {CUserDialog::ButtonNo, L"buttonNo"},
};

} // namespace

CUserDialog::CUserDialog(IContainerServices* containerServices) : m_pContainerServices(containerServices) {}

CUserDialog::~CUserDialog() = default;

_bstr_t CUserDialog::BuildUserMessage(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons,
                                      LONG defaultButton)
{
    // The three names come from fixed tables or literals and need no escaping; the title and the
    // text come from the caller and do.
    std::wstring xml = L"<UserMessage xmlns=\"x-schema:FDTUserMessageSchema.xml\" messageType=\"";
    xml += NameOf(messageTypeNames, messageType, L"messageInformation");
    xml += L"\" messageButtons=\"";
    xml += NameOf(buttonsNames, buttons, L"buttonsOk");
    xml += L"\" messageDefault=\"";
    xml += NameOf(defaultButtonNames, defaultButton, L"buttonOk");
    xml += L"\" title=\"";
    xml += Escape(title);
    xml += L"\"><TextLine>";
    xml += Escape(text);
    xml += L"</TextLine></UserMessage>";
    return _bstr_t(xml);
}

LONG CUserDialog::ShowDialog(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons,
                             LONG defaultButton)
{
    // Without container services nothing can be shown, so the call answers as if the user had
    // accepted the default button.
    if (!m_pContainerServices) {
        return defaultButton;
    }
    return m_pContainerServices->ShowUserMessage(BuildUserMessage(messageType, title, text, buttons, defaultButton));
}
