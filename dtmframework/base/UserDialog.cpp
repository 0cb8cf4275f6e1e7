#include "dtmframework/base/UserDialog.h"

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/documents/FdtEnumerationTexts.h"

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

} // namespace

CUserDialog::CUserDialog(IContainerServices* containerServices) : m_pContainerServices(containerServices) {}

CUserDialog::~CUserDialog() = default;

_bstr_t CUserDialog::BuildUserMessage(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons,
                                      LONG defaultButton)
{
    std::wstring xml = L"<UserMessage xmlns=\"x-schema:FDTUserMessageSchema.xml\" messageType=\"";
    xml += FdtMessageTypeToText(messageType).wstr();
    xml += L"\" messageButtons=\"";
    xml += FdtMessageButtonsToText(buttons).wstr();
    xml += L"\" messageDefault=\"";
    // A default button the enumeration does not name is OK.
    const _bstr_t defaultName = FdtMessageButtonToText(defaultButton);
    xml += defaultName.length() ? defaultName.wstr() : std::wstring(L"buttonOk");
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
