// Status analysis after every HART command: communication errors and the response-code reports to
// the controls and the user, then the additional device status (command 48).
#include "DeviceModel/commands/HARTCommunicationService.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/commands/HARTCommand.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/win32/NumberText.h"

#include <cwchar>

namespace {

const wchar_t* const kSource = L"HARTCommunicationService";
// This bit of the device status byte is what asks for command 48: a status of 0x50 has it set,
// 0x40 does not.
constexpr BYTE kMoreStatusAvailable = 0x10;

} // namespace

void CHARTCommunicationService::AnalyseDataExchangeStatus(const CDataExchangeStatus& status,
                                                          const CCommandIdentifier& identifier)
{
    // The command's own status is reported before the additional status is read, so that a failing
    // read of command 48 cannot hide it; and a failing report does not keep command 48 from being read.
    try {
        // A status carries either a communication error or a response code. With m_isResponseCode
        // 0, m_code is the communication status, and 0 there means nothing to report.
        // ReportResponseCode takes the other case, so one status cannot raise both notification
        // 550 and a response-code report.
        if (status.m_isResponseCode == 0 && status.m_code != 0 && m_pUIManager) {
            m_pUIManager->NotifyAll(550, CConversions::to_string(static_cast<int>(status.m_code)));
        }
        if (!m_responseCodeReportsSuppressed) {
            ReportResponseCode(identifier, status);
        }
    } catch (...) {
        LogCurrentException(FormatLocation(L"CHARTCommunicationService::AnalyseDataExchangeStatus", kSource, 395),
                            _bstr_t(L"CHARTCommunicationService::AnalyseDataExchangeStatus"));
    }
    try {
        ReadAdditionalStatus(status, identifier);
    } catch (...) {
        LogCurrentException(FormatLocation(L"CHARTCommunicationService::AnalyseDataExchangeStatus", kSource, 395),
                            _bstr_t(L"CHARTCommunicationService::AnalyseDataExchangeStatus"));
    }
}

void CHARTCommunicationService::ReadAdditionalStatus(const CDataExchangeStatus& status,
                                                     const CCommandIdentifier& identifier)
{
    // The command number test ends the recursion. Command 48 is run through ExecuteCommand as
    // well, and its own answer can still have the more-status bit set, so without this test its
    // analysis would request command 48 over and over. A device model that defines no command 48
    // skips the read quietly.
    if (identifier.m_commandNumber == kAdditionalStatusCommand || (status.m_deviceStatus & kMoreStatusAvailable) == 0 ||
        !m_readAdditionalStatus || !m_pCommandAssembler->GetCommand(kAdditionalStatusCommand)) {
        return;
    }
    CCommandIdentifier additional(kAdditionalStatusCommand, 0);
    // The returned status is not used here, because the analysis of command 48 reports it. An
    // exception travels up to the second handler of AnalyseDataExchangeStatus.
    static_cast<IHARTCommunication*>(this)->ExecuteCommand(additional);
}

void CHARTCommunicationService::ReportResponseCode(const CCommandIdentifier& identifier,
                                                   const CDataExchangeStatus& status)
{
    if (status.m_isResponseCode != 1) {
        return;
    }
    // dynamic_cast turns a null pointer into null, so the one check below covers both an unknown
    // command and a command of another class. The transaction lookup relies on the same rule.
    auto* command = dynamic_cast<CHARTCommand*>(m_pCommandAssembler->GetCommand(identifier.m_commandNumber));
    if (!command) {
        return;
    }
    if (!dynamic_cast<CHARTTransaction*>(command->FindTransaction(identifier.m_transactionNumber))) {
        return;
    }
    const int code = status.m_code;
    // A code defined for the transaction wins over the same code defined for the whole command.
    // The command's list is the fallback for codes that the transaction does not define itself.
    CHARTResponseCode* entry = command->FindTransactionResponseCode(code, identifier.m_transactionNumber);
    if (!entry) {
        entry = command->FindResponseCode(code);
    }
    // An undefined code is logged and goes no further: neither the controls nor the user hear of
    // it. This holds for code 0 too. The fixed text takes 74 characters and three 32-bit numbers
    // at most 11 each, so 160 leaves room.
    if (!entry) {
        wchar_t details[160];
        platform::SwPrintF(details, 160,
                           L"No response code defined for Command %d Transaction %d. Command response was: %d",
                           identifier.m_commandNumber, identifier.m_transactionNumber, code);
        LogDeviceModel(1, _bstr_t(L"Unknown response code received"), _bstr_t(details));
        return;
    }

    const _bstr_t description = GetLanguageText(entry->GetDescription());
    // The report goes to the registered controls only: without one it is not built at all.
    if (m_pUIManager && m_pUIManager->HasControls()) {
        // This stands before the test for code 0, so the controls are told about successful
        // answers as well as failures.
        m_pUIManager->NotifyAll(551, ResponseCodeInfo(identifier, code, entry->GetType(), description));
    }

    // Code 0 is success and produces neither a dialog nor a log entry.
    if (code != 0) {
        const _bstr_t transactionText =
            GetLanguageText(command->GetTransactionDescription(identifier.m_transactionNumber));
        // The order of the list matters: the transaction text comes first, the description of the
        // code second.
        const _bstr_t message =
            FillPlaceholders(GetLanguageText(_bstr_t(L"HART_COMMUNICATION_SERVICE_RESPONSE_CODE_MESSAGE_ZELK")),
                             {transactionText, description});
        // Code 32 is the busy answer. It opens no dialog, but the log entry below is still
        // written.
        if (code != 32) {
            ShowResponseCodeMessage(entry->GetType(), message);
        }
        LogDeviceModel(3, message, _bstr_t(L""));
    }
}

// Fills an XML template attribute by attribute instead of joining strings, so markup characters in
// a description are escaped when the document is written out. responseCodeHelp keeps the empty
// value of the template.
_bstr_t CHARTCommunicationService::ResponseCodeInfo(const CCommandIdentifier& identifier, int code, int type,
                                                    const _bstr_t& description)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(
        _bstr_t(L"<ResponseCodeInfo commandNumber='' commandTransaction='' responseCode='' responseCodeType='' "
                L"responseCodeDescription='' responseCodeHelp=''/>"),
        true, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> node;
    _bstr_t query(L"//ResponseCodeInfo");
    document->selectSingleNode(query, &node);
    const _bstr_t self(L".");
    CXMLUtilities::SetAttributeValue(node, self, _bstr_t(L"commandNumber"),
                                     CConversions::to_string(identifier.m_commandNumber));
    CXMLUtilities::SetAttributeValue(node, self, _bstr_t(L"commandTransaction"),
                                     CConversions::to_string(identifier.m_transactionNumber));
    CXMLUtilities::SetAttributeValue(node, self, _bstr_t(L"responseCode"), CConversions::to_string(code));
    CXMLUtilities::SetAttributeValue(node, self, _bstr_t(L"responseCodeType"), CConversions::to_string(type));
    CXMLUtilities::SetAttributeValue(node, self, _bstr_t(L"responseCodeDescription"), description);
    BSTR xml = nullptr;
    document->get_xml(&xml);
    // get_xml hands over a string that the caller must free. Passing false attaches it without a
    // copy, and the _bstr_t releases it.
    return _bstr_t(xml, false);
}

void CHARTCommunicationService::ShowResponseCodeMessage(int type, const _bstr_t& message)
{
    // Just the types 3 to 6 interrupt the user: type 2 passes silently, type 3 opens the stop
    // dialog. The caller writes its log entry in both cases.
    if (type >= 3 && type <= 6) {
        m_userDialog.ShowDialog(CUserDialog::MessageStop, GetLanguageText(_bstr_t(L"RESPONSE_CODE")), message,
                                CUserDialog::ButtonsOk, CUserDialog::ButtonOk);
    }
}
