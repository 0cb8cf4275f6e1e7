/*
 * Turns the ControlData of an enumeration parameter into a list of choices and two maps that find
 * a caption or tooltip by the choice's number. Both constructors end in ReadOwnData, one by way of
 * the base class and a text, the other straight from a DOM element. Errors while reading are
 * swallowed on both ways, so a descriptor can hold part of its choices.
 */
#include "uiframework/editmodel/EnumParameterDescriptor.h"

#include "dtmframework/foundation/Conversions.h"
#include "platform/com/ComError.h"
#include "uiframework/shell/UIHelpers.h"

CEnumParameterDescriptor::CEnumParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                                   const _bstr_t& controlData)
    : CParameterDescriptor(parameterId, access), m_controlData(controlData)
{
    // Called from this body and not left to the base constructor: virtual calls made while the
    // base is under construction would not reach the overrides of this class.
    Initialize(uiKind, controlData);
}

CEnumParameterDescriptor::CEnumParameterDescriptor(IXMLDOMNode* controlData) : CParameterDescriptor(0, nullptr)
{
    try {
        // The element itself, else its first ControlData element, as in its text.
        CComPtr<IXMLDOMNode> element = controlData;
        BSTR name = nullptr;
        if (FAILED(controlData->get_nodeName(&name)))
            return;
        if (_bstr_t(name, false) != _bstr_t(L"ControlData")) {
            // Emptied first, so that the out parameter below receives the found element and a
            // search without a match leaves no element to read.
            element = nullptr;
            if (FAILED(controlData->selectSingleNode(_bstr_t(L".//ControlData").GetBSTR(), &element)))
                return;
        }
        if (element)
            ReadDescription(element);
    } catch (...) {
        // As ParseDescription: what was read stays.
    }
}

void CEnumParameterDescriptor::ParseDescription(const _bstr_t& controlData)
{
    try {
        CParameterDescriptor::ParseDescription(controlData);
    } catch (...) {
        // What was read stays; the rest keeps what it held.
    }
}

void CEnumParameterDescriptor::ReadOwnData(IXMLDOMNode* controlData)
{
    m_captions.clear();
    m_tooltips.clear();
    m_choices.clear();
    // Converted after the clearing and before the choices: a bad index therefore leaves no choices
    // at all and the former index.
    m_selectedIndex = CConversions::to_uint(GetNodeValueByXPath(controlData, L"./@selectedIndex", L"0").c_str(), 10);
    // The choices of this element, not of another element of the same text.
    CComPtr<IXMLDOMNode> collection;
    HRESULT hr = controlData->selectSingleNode(_bstr_t(L".//ChoiceCollection").GetBSTR(), &collection);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!collection)
        return;
    CComPtr<IXMLDOMNodeList> choices;
    hr = collection->selectNodes(_bstr_t(L"./Choice").GetBSTR(), &choices);
    if (FAILED(hr))
        _com_issue_error(hr);
    for (CComPtr<IXMLDOMNode> choice; choices->nextNode(&choice) == S_OK && choice;) {
        EnumChoice entry;
        entry.caption = GetNodeValueByXPath(choice, L"./@caption", L"");
        entry.tooltip = GetNodeValueByXPath(choice, L"./@tooltip", L"");
        // The number is converted before anything is stored, so a bad tag leaves no half entry.
        // Tags 1, 2, x, 4 keep the choices 1 and 2.
        entry.value = CConversions::to_ulong(GetNodeValueByXPath(choice, L"./@tag", L"").c_str(), 10);
        m_captions[entry.value] = entry.caption;
        m_tooltips[entry.value] = entry.tooltip;
        m_choices.push_back(std::move(entry));
    }
}

_bstr_t CEnumParameterDescriptor::GetValueCaption() const
{
    // Looks up the value's number, not m_selectedIndex.
    const auto found = m_captions.find(GetDescriptorValueAsUInt(*this));
    return found == m_captions.end() ? _bstr_t(L"") : found->second;
}

UINT GetDescriptorValueAsUInt(const IParameterDescription& descriptor)
{
    return CConversions::to_uint(descriptor.GetValue().c_str(), 10);
}
