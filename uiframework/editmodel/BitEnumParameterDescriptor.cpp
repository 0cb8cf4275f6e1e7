/*
 * Turns the BitEnumeratorList of a control's ControlData into three views of the same bits: labels
 * by mask, tooltips by mask and a list in document order. ReadOwnData empties and refills all
 * three from the node it is given, so they describe the same reading.
 */
#include "uiframework/editmodel/BitEnumParameterDescriptor.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/com/ComError.h"
#include "uiframework/shell/UIHelpers.h"

CBitEnumParameterDescriptor::CBitEnumParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                                         const _bstr_t& controlData)
    : CParameterDescriptor(parameterId, access)
{
    // Started from this body because an override of this class cannot be reached while the base
    // constructor still runs.
    Initialize(uiKind, controlData);
}

void CBitEnumParameterDescriptor::ReadOwnData(IXMLDOMNode* controlData)
{
    m_labels.clear();
    m_tooltips.clear();
    m_bitEnumerators.clear();
    // The bits of this element, not of another element of the same text.
    CComPtr<IXMLDOMNode> list;
    HRESULT hr = controlData->selectSingleNode(_bstr_t(L".//BitEnumeratorList").GetBSTR(), &list);
    if (FAILED(hr))
        _com_issue_error(hr);
    // No match is S_FALSE with a null node, not a failure: the descriptor then has no bits.
    if (!list)
        return;
    CComPtr<IXMLDOMNodeList> bits;
    hr = list->selectNodes(_bstr_t(L"./BitEnumerator").GetBSTR(), &bits);
    if (FAILED(hr))
        _com_issue_error(hr);
    for (CComPtr<IXMLDOMNode> bit; bits->nextNode(&bit) == S_OK && bit;) {
        const _bstr_t label = GetNodeValueByXPath(bit, L"./@label", L"");
        const _bstr_t tooltip = GetNodeValueByXPath(bit, L"./@tooltip", L"");
        // Converted before the three stores, so a bit whose value is refused enters none of them.
        const ULONG mask = CConversions::to_ulong(GetNodeValueByXPath(bit, L"./@value", L"").c_str(), 10);
        // Two bits of value 4 leave one entry in each map but two in the list.
        m_labels[mask] = label;
        m_tooltips[mask] = tooltip;
        m_bitEnumerators.emplace_back(label, tooltip, mask);
    }
}
