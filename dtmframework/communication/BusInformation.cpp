#include "dtmframework/communication/BusInformation.h"

#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/Profibus/MasterSlaveBusInfo.h"
#include "dtmframework/communication/UserDefinedBusInfos.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"

namespace {
constexpr const wchar_t* kHartProtocol = L"036D1498-387B-11D4-86E1-00E0987270B9";
constexpr const wchar_t* kProfibusDpProtocol = L"036D1499-387B-11D4-86E1-00E0987270B9";
} // namespace

void CBusInformation::ReadFromXML(const _bstr_t& text)
{
    Parse(text);
    m_bIsDirty = false;
}

_bstr_t CBusInformation::WriteToXML()
{
    return BuildXML();
}

CComPtr<IXMLDOMNode> CBusInformation::ClonedNodeOf(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> element;
    HRESULT hr = document->selectSingleNode(_bstr_t(L"//BusInformation").GetBSTR(), &element);
    if (FAILED(hr) || !element)
        _com_issue_error(FAILED(hr) ? hr : E_FAIL);
    CComPtr<IXMLDOMNode> copy;
    hr = element->cloneNode(VARIANT_TRUE, &copy);
    if (FAILED(hr))
        _com_issue_error(hr);
    return copy;
}

CBusInformation* CreateBusInformationForProtocols(const _bstr_t& protocolId)
{
    if (CStringUtilities::Equals(protocolId, kProfibusDpProtocol, true))
        return new CMasterSlaveBusInfo();
    if (CStringUtilities::Equals(protocolId, kHartProtocol, true))
        return new CSlaveAddressInfo();
    CBusInformation* prototype = CUserDefinedBusInfos::GetInstance().Find(protocolId);
    return prototype ? prototype->Clone() : nullptr;
}
