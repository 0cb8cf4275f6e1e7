// What the two LED controls share: the BitEnumerators of a ControlData element, the test whether
// their values still match the LEDs, and the placing of the LED column beside the state icon.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowManager.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/controls/FdtControlBase.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

struct LEDEnumerator {
    std::uint32_t value = 0;
    _bstr_t label = L"";
    _bstr_t status = L"";
    bool hasTooltip = false;
    _bstr_t tooltip = L"";
};

// The ".//BitEnumerator" elements in document order; a value that is no unsigned decimal number
// raises the conversion's error.
std::vector<LEDEnumerator> ReadLEDEnumerators(IXMLDOMNode* controlData);
// "./@value" of the element (default "0"), strictly read.
std::uint32_t ReadLEDValue(IXMLDOMNode* controlData);

template <class Item>
bool LEDsNeedRebuild(const std::vector<std::unique_ptr<Item>>& leds, const std::vector<LEDEnumerator>& enumerators)
{
    if (leds.empty() || leds.size() != enumerators.size())
        return true;
    return std::any_of(enumerators.begin(), enumerators.end(), [&](const LEDEnumerator& e) {
        return std::none_of(leds.begin(), leds.end(), [&](const auto& led) { return led->GetValue() == e.value; });
    });
}

template <class Item> Item* FindLED(const std::vector<std::unique_ptr<Item>>& leds, std::uint32_t value)
{
    for (const auto& led : leds)
        if (led->GetValue() == value)
            return led.get();
    return nullptr;
}

// The LEDs of the enumerators: all made anew when the values no longer match, a missing one added,
// each given its label (measured in DEFAULT_GUI_FONT) and its tooltip, and lit by light(led,
// enumerator). True when the column must be arranged again.
template <class Item, class Light>
bool UpdateLEDs(CFdtControlBase& control, HWND parent, std::vector<std::unique_ptr<Item>>& leds,
                const std::vector<LEDEnumerator>& enumerators, Light light)
{
    bool rearrange = false;
    if (LEDsNeedRebuild(leds, enumerators)) {
        leds.clear();
        rearrange = true;
    }
    for (const LEDEnumerator& e : enumerators) {
        Item* led = FindLED(leds, e.value);
        if (!led) {
            leds.push_back(std::make_unique<Item>(parent, e.value));
            led = leds.back().get();
            rearrange = true;
        }
        led->SetLabel(e.label,
                      control.MeasureTextWidth(e.label, static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
        light(*led, e);
        if (e.hasTooltip)
            control.ShowTooltipOn({led->GetControlWindow(), led->GetLabelWindow()}, e.tooltip);
    }
    return rearrange;
}

// The LEDs one below the other, 25 pixels apart, from 16 + gap right of the state icon's left edge.
template <class Item> void ArrangeLEDColumn(const std::vector<std::unique_ptr<Item>>& leds, HWND stateIcon, int gap)
{
    if (!stateIcon || !::IsWindow(stateIcon))
        return;
    const RECT place = controls::PlaceInParent(stateIcon);
    const int x = place.left + 16 + gap;
    int y = place.top;
    for (const auto& led : leds) {
        led->MoveTo(x, y);
        y += 25;
    }
}

template <class Item> int WidestLED(const std::vector<std::unique_ptr<Item>>& leds)
{
    int w = 0;
    for (const auto& led : leds)
        w = std::max(w, led->GetWidth());
    return w;
}
