/*
 * Reads a value array out of ControlData into a flat list of text triples, with the array's two
 * type names beside it. The constructor starts the reading through the base class, and each later
 * reading replaces the list.
 */
#include "uiframework/editmodel/FFValueArrayParameterDescriptor.h"

#include "platform/com/ComError.h"
#include "uiframework/shell/UIHelpers.h"

CFFValueArrayParameterDescriptor::CFFValueArrayParameterDescriptor(LONG uiKind, ULONG parameterId,
                                                                   IZelkParameterAccess* access,
                                                                   const _bstr_t& controlData)
    : CParameterDescriptor(parameterId, access), m_controlData(controlData), m_uiKind(uiKind)
{
    // Runs in this body so that virtual calls made by the base reach the ReadOwnData below.
    Initialize(uiKind, controlData);
}

void CFFValueArrayParameterDescriptor::ReadOwnData(IXMLDOMNode* controlData)
{
    m_elements.clear();
    // The array of this element, not of another element of the same text.
    CComPtr<IXMLDOMNode> array;
    // The leading dot keeps the search below this element; a plain // would start at the
    // document's root.
    HRESULT hr = controlData->selectSingleNode(_bstr_t(L".//FFValueArray").GetBSTR(), &array);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!array)
        return;
    m_elementType = GetNodeValueByXPath(array, L"./@elementType", L"");
    m_arrayValueType = GetNodeValueByXPath(array, L"./@valueType", L"");
    CComPtr<IXMLDOMNodeList> elements;
    // Direct children only, so elements nested deeper are not mixed in.
    hr = array->selectNodes(_bstr_t(L"./ArrayElement").GetBSTR(), &elements);
    if (FAILED(hr))
        _com_issue_error(hr);
    for (CComPtr<IXMLDOMNode> element; elements->nextNode(&element) == S_OK && element;)
        m_elements.push_back({GetNodeValueByXPath(element, L"./@index", L""),
                              GetNodeValueByXPath(element, L"./@value", L""),
                              GetNodeValueByXPath(element, L"./@description", L"")});
}
