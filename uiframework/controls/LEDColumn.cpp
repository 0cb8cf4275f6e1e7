/*
 * Turns the XML of a ControlData element into the list of LEDs that LEDsNeedRebuild and UpdateLEDs
 * work on, and into the element's own number. A null element or a failed query gives an empty
 * list.
 */
#include "uiframework/controls/LEDColumn.h"

#include "dtmframework/foundation/Conversions.h"
#include "uiframework/shell/UIHelpers.h"

std::vector<LEDEnumerator> ReadLEDEnumerators(IXMLDOMNode* controlData)
{
    std::vector<LEDEnumerator> enumerators;
    CComPtr<IXMLDOMNodeList> nodes;
    if (!controlData || FAILED(controlData->selectNodes(_bstr_t(L".//BitEnumerator").GetBSTR(), &nodes)) || !nodes)
        return enumerators;
    LONG count = 0;
    nodes->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> item;
        if (FAILED(nodes->get_item(i, &item)) || !item)
            continue;
        LEDEnumerator e;
        // The value identifies its LED, so it has to be distinct: two enumerators with one value
        // share an LED.
        e.value = CConversions::to_uint(GetNodeValueByXPath(item, L"./@value", L"0").c_str(), 10);
        e.label = GetNodeValueByXPath(item, L"./@label", L"");
        e.status = GetNodeValueByXPath(item, L"./@status", L"");
        _bstr_t tooltip;
        // Without this flag UpdateLEDs leaves the LED's tooltip alone.
        e.hasTooltip = GetOptionalNodeValue(item, L"./@tooltip", tooltip);
        if (e.hasTooltip)
            e.tooltip = tooltip;
        enumerators.push_back(e);
    }
    return enumerators;
}

std::uint32_t ReadLEDValue(IXMLDOMNode* controlData)
{
    return CConversions::to_uint(GetNodeValueByXPath(controlData, L"./@value", L"0").c_str(), 10);
}
