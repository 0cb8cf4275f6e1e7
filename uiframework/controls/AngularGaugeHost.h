// The host of one angular gauge component "isAnalogLibrary.iAngularGaugeX", 280 x 175, with the
// fixed configuration of the gauge display control: green, yellow and red ranges, a needle, 0 to 100.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/win32/Window.h"

class CAngularGaugeHost {
public:
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 175;

    // Creates the host window at (0, 0) of parent and the configured gauge in it; a gauge that
    // cannot be created or configured raises a _com_error.
    explicit CAngularGaugeHost(HWND parent);
    ~CAngularGaugeHost();
    CAngularGaugeHost(const CAngularGaugeHost&) = delete;
    CAngularGaugeHost& operator=(const CAngularGaugeHost&) = delete;

    void Configure();
    // Inside the update bracket: the text, then the needle when the text is a number.
    void SetValue(const _bstr_t& text);
    // The three ranges end at 0.8, 1 and 1.2 times the maximum.
    void SetRangeEnds(double maximum);
    void SetUnit(const _bstr_t& text);
    void SetVisible(bool visible);
    HWND GetHostWindow() const { return m_hostWindow; }
    HWND GetComponentWindow() const;
    IiAngularGaugeX* GetComponent() const { return m_component.p; }

private:
    HWND m_hostWindow = nullptr;
    CComPtr<IiAngularGaugeX> m_component;
};
