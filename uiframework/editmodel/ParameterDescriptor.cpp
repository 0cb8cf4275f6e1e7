/*
 * Fetches a parameter's ControlData text from the DTM and spreads its attributes over the
 * descriptor's fields. Construction and Update both end in ParseDescription, which finds the
 * element and passes it to ReadDescription; that reads the common attributes, then the value type,
 * then the derived class's part through ReadOwnData. The fields are overwritten one by one, so an
 * error halfway leaves new values beside old ones.
 */
#include "uiframework/editmodel/ParameterDescriptor.h"

#include "platform/com/ComError.h"
#include "uiframework/shell/UIHelpers.h"

namespace {

// Whether the query selects a node below the node (a _com_error as GetNodeValueByXPath raises it).
bool NodeExists(IXMLDOMNode* node, const _bstr_t& xpath)
{
    if (!node)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> selected;
    const HRESULT hr = node->selectSingleNode(xpath.GetBSTR(), &selected);
    if (FAILED(hr))
        _com_issue_error(hr);
    return selected != nullptr;
}

} // namespace

CParameterDescriptor::CParameterDescriptor(ULONG parameterId, IZelkParameterAccess* access)
    : m_access(access), m_parameterId(parameterId)
{
}

_bstr_t CParameterDescriptor::RequestDescription(IZelkParameterAccess* access, LONG uiKind, ULONG parameterId,
                                                 LONG& controlKind)
{
    if (!access)
        _com_issue_error(E_POINTER);
    BSTR text = nullptr;
    // An id above 0x7FFFFFFF arrives negative: 0xFFFFFFFF is passed as -1.
    const HRESULT hr = access->GetParameterDescription(uiKind, 0, static_cast<LONG>(parameterId), &controlKind, &text);
    // Takes ownership without copying, and before the result is checked, so the text is freed on
    // the failure path too.
    _bstr_t answer(text, false);
    if (FAILED(hr))
        _com_issue_errorex(hr, access, IID_IZelkParameterAccess);
    return answer;
}

CComPtr<IXMLDOMNode> CParameterDescriptor::FindControlData(const _bstr_t& text, CComPtr<IXMLDOMDocument2>& document)
{
    document = LoadXmlDocument(text);
    if (!document)
        return nullptr;
    CComPtr<IXMLDOMNode> node;
    const HRESULT hr = document->selectSingleNode(_bstr_t(L"//ControlData").GetBSTR(), &node);
    if (FAILED(hr))
        _com_issue_error(hr);
    return node;
}

void CParameterDescriptor::Initialize(LONG uiKind, const _bstr_t& controlData)
{
    // Calls a virtual method that reaches ReadOwnData, hence only from the constructor of the
    // concrete class.
    if (controlData.length() != 0)
        ParseDescription(controlData);
    else
        Update(uiKind);
}

void CParameterDescriptor::Update(LONG uiKind)
{
    // Required by the call but ignored afterwards: an update never changes the descriptor's class,
    // even if the DTM now answers another kind.
    LONG controlKind = 0;
    ParseDescription(RequestDescription(m_access, uiKind, m_parameterId, controlKind));
}

void CParameterDescriptor::ParseDescription(const _bstr_t& controlData)
{
    CComPtr<IXMLDOMDocument2> document;
    const CComPtr<IXMLDOMNode> node = FindControlData(controlData, document);
    if (node)
        ReadDescription(node);
}

void CParameterDescriptor::ReadDescription(IXMLDOMNode* controlData)
{
    ReadControlData(controlData);
    // Must come before ReadOwnData, since the string descriptor derives its packed ASCII flag from
    // the value type.
    ReadValueType(controlData);
    ReadOwnData(controlData);
}

void CParameterDescriptor::ReadControlData(IXMLDOMNode* controlData)
{
    const _bstr_t none(L"");
    m_label = GetNodeValueByXPath(controlData, L"./@label", none);
    m_unit = GetNodeValueByXPath(controlData, L"./@unit", none);
    m_name = GetNodeValueByXPath(controlData, L"./@name", none);
    m_value = GetNodeValueByXPath(controlData, L"./@value", none);
    m_tooltip = GetNodeValueByXPath(controlData, L"./@tooltip", none);
    // Only "0" makes a value unavailable; a missing attribute gives the empty text.
    m_available = GetNodeValueByXPath(controlData, L"./@available", none) != L"0";
    // Present, even empty, is a semantic error whose text is the attribute's.
    m_semanticError = NodeExists(controlData, L"./@semanticError");
    // Without the attribute the text is emptied, so an error from an earlier read does not linger.
    m_semanticErrorText = m_semanticError ? GetNodeValueByXPath(controlData, L"./@semanticError", none) : none;
    m_refreshing = GetNodeValueByXPath(controlData, L"./@refreshing", none) == L"1";
    m_modified = GetNodeValueByXPath(controlData, L"./@modified", none) == L"1";
}

void CParameterDescriptor::ReadValueType(IXMLDOMNode* controlData)
{
    try {
        // Errors stop here, so a bad type name does not keep ReadOwnData from running.
        m_valueType = ParseValueTypeText(GetNodeValueByXPath(controlData, L"./@valueType", L""));
    } catch (...) {
        m_valueType = EUnknownValueType;
    }
}
