/*
 * Builds an FDT user message as XML and has the container services show it. Both ShowDialog
 * overloads fill a template through BuildUserMessage and pass the text to the XML loader for
 * validation before they look at the services. They differ in failure: the overload without
 * buttons lets exceptions reach its caller, while the one with buttons logs them and returns
 * ResultNoButton.
 */
#include "dtmframework/base/UserDialog.h"

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

namespace {

// The button attributes are already complete here; only type, title and text are filled in. In the
// second template the two button attributes are empty as well and must be set.
constexpr const wchar_t* OkTemplate =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTUserMessageSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTUserMessage messageType='' messageButtons='buttonsOk' "
    L"messageDefault='buttonOk' title='' ><TextLine fdt:string=''/></FDTUserMessage></FDT>";
constexpr const wchar_t* ButtonsTemplate =
    L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTUserMessageSchema.xml' "
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTUserMessage messageType='' messageButtons='' "
    L"messageDefault='' title='' ><TextLine fdt:string=''/></FDTUserMessage></FDT>";

_bstr_t Location(int line)
{
    return FormatLocation(L"CUserDialog::ShowDialog", L"UserDialog", line);
}

// The validated document text.
_bstr_t ValidatedMessage(LONG messageType, const _bstr_t& title, const _bstr_t& text, bool withButtons, LONG buttons,
                         LONG defaultButton, int line)
{
    const _bstr_t xml = CUserDialog::BuildUserMessage(messageType, title, text, withButtons, buttons, defaultButton);
    // The line comes from the calling overload, so a reported location tells which of the two
    // asked for the message.
    GetXMLLoader()->Validate(Location(line), xml, true);
    return xml;
}

} // namespace

CUserDialog::CUserDialog(IContainerServices* containerServices) : m_pContainerServices(containerServices) {}

CUserDialog::~CUserDialog() = default;

_bstr_t CUserDialog::BuildUserMessage(LONG messageType, const _bstr_t& title, const _bstr_t& text, bool withButtons,
                                      LONG buttons, LONG defaultButton)
{
    CFdtCommonNamespaceManager namespaces;
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(_bstr_t(withButtons ? ButtonsTemplate : OkTemplate), false, &namespaces);
    if (!document)
        _com_issue_error(E_POINTER);
    // The values are set on the parsed document and not pasted into the template, so a text such
    // as "a<b" is escaped in the resulting XML and cannot break its structure.
    CXMLUtilities::SetNodeValue(document, L"//TextLine/@fdt:string", text);
    CXMLUtilities::SetNodeValue(document, L"//FDTUserMessage/@title", title);
    CXMLUtilities::SetNodeValue(document, L"//FDTUserMessage/@messageType", FdtMessageTypeToText(messageType));
    // Without this step buttons and defaultButton are ignored, and the template's single OK button
    // stands.
    if (withButtons) {
        CXMLUtilities::SetNodeValue(document, L"//FDTUserMessage/@messageButtons", FdtMessageButtonsToText(buttons));
        CXMLUtilities::SetNodeValue(document, L"//FDTUserMessage/@messageDefault",
                                    FdtMessageButtonToText(defaultButton));
    }
    BSTR xml = nullptr;
    const HRESULT hr = document->get_xml(&xml);
    // Owns the BSTR before the result is checked, so it is freed when the error is raised.
    _bstr_t result(xml, false);
    if (FAILED(hr))
        _com_issue_error(hr);
    return result;
}

void CUserDialog::ShowDialog(LONG messageType, const _bstr_t& title, const _bstr_t& text)
{
    const _bstr_t xml = ValidatedMessage(messageType, title, text, false, ButtonsOk, ButtonOk, __LINE__);
    if (!m_pContainerServices)
        throw CBaseException(Location(__LINE__), FrameworkError::ClassNotInitialized, L"IContainerServices");
    // Required by the call but not read: with a single button there is no choice to report.
    _bstr_t answer;
    m_pContainerServices->UserDialog(answer, xml);
}

LONG CUserDialog::ShowDialog(LONG messageType, const _bstr_t& title, const _bstr_t& text, LONG buttons,
                             LONG defaultButton)
{
    // Covers building, validation and display alike, so no exception reaches the caller, not even
    // the one for missing services.
    try {
        const _bstr_t xml = ValidatedMessage(messageType, title, text, true, buttons, defaultButton, __LINE__);
        if (!m_pContainerServices)
            throw CBaseException(Location(__LINE__), FrameworkError::ClassNotInitialized, L"IContainerServices");
        // The container services show the document and read "//@resultMessage" of the answer.
        return m_pContainerServices->ShowUserMessage(xml);
    } catch (...) {
        ::LogCurrentException(Location(__LINE__));
    }
    // Reached only after a logged failure; callers must treat this value as no answer from the
    // user.
    return ResultNoButton;
}
