/*
 * Reads the command and transaction number of a CommandIdentifier element into the two members, or
 * throws if the element is missing.
 */
#include "DeviceModel/commands/CommandIdentifierHelper.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

void CCommandIdentifierHelper::Parse(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, true, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> node;
    _bstr_t query(L"CommandIdentifier");
    document->selectSingleNode(query, &node);
    if (!node) {
        throw CBaseException(FormatLocation(L"CCommandIdentifierHelper::Parse", L"CommandIdentifierHelper", __LINE__),
                             _bstr_t(L"The document names no command: a CommandIdentifier element is missing"), xml);
    }
    // Both numbers are converted into locals before a member is assigned, so a failure in either
    // one leaves the helper with its previous numbers. The BYTE type also limits the result to
    // 255, which excludes extended commands.
    const BYTE command =
        CConversions::to_byte(CXMLUtilities::GetNodeValue(node, _bstr_t(L"./@commandNumber"), true), 10);
    const BYTE transaction =
        CConversions::to_byte(CXMLUtilities::GetNodeValue(node, _bstr_t(L"./@commandTransaction"), true), 10);
    m_commandNumber = command;
    m_transactionNumber = transaction;
}
