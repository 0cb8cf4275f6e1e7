#include "dtmframework/UserDialog.h"

#include "dtmframework/ContainerServices.h"

#include <string>

namespace {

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

const wchar_t* MessageTypeText(LONG type)
{
    switch (type) {
    case CUserDialog::MessageExclamation:
        return L"messageExclamation";
    case CUserDialog::MessageQuestion:
        return L"messageQuestion";
    case CUserDialog::MessageStop:
        return L"messageStop";
    default:
        return L"messageInformation";
    }
}

const wchar_t* ButtonsText(LONG buttons)
{
    switch (buttons) {
    case CUserDialog::ButtonsAbortRetryIgnore:
        return L"buttonsAbortRetryIgnore";
    case CUserDialog::ButtonsOkCancel:
        return L"buttonsOkCancel";
    case CUserDialog::ButtonsRetryCancel:
        return L"buttonsRetryCancel";
    case CUserDialog::ButtonsYesNo:
        return L"buttonsYesNo";
    case CUserDialog::ButtonsYesNoCancel:
        return L"buttonsYesNoCancel";
    default:
        return L"buttonsOk";
    }
}

const wchar_t* DefaultButtonText(LONG button)
{
    switch (button) {
    case CUserDialog::ButtonAbort:
        return L"buttonAbort";
    case CUserDialog::ButtonRetry:
        return L"buttonRetry";
    case CUserDialog::ButtonIgnore:
        return L"buttonIgnore";
    case CUserDialog::ButtonCancel:
        return L"buttonCancel";
    case CUserDialog::ButtonYes:
        return L"buttonYes";
    case CUserDialog::ButtonNo:
        return L"buttonNo";
    default:
        return L"buttonOk";
    }
}

} // namespace

CUserDialog::CUserDialog(IContainerServices* containerServices) : m_pContainerServices(containerServices) {}

CUserDialog::~CUserDialog() = default;

_bstr_t CUserDialog::BuildUserMessage(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons,
                                      LONG defaultButton)
{
    std::wstring xml = L"<UserMessage xmlns=\"x-schema:FDTUserMessageSchema.xml\" messageType=\"";
    xml += MessageTypeText(messageType);
    xml += L"\" messageButtons=\"";
    xml += ButtonsText(buttons);
    xml += L"\" messageDefault=\"";
    xml += DefaultButtonText(defaultButton);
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
    if (!m_pContainerServices) {
        return defaultButton;
    }
    return m_pContainerServices->ShowUserMessage(BuildUserMessage(messageType, title, text, buttons, defaultButton));
}
