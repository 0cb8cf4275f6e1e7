// Paints a static window as a heading band: a horizontal colour gradient under its text, drawn in
// a bold copy of the window's font. It subclasses the window and takes only WM_PAINT.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "platform/ui/Gdi.h"

class CGradientStaticT : public ATL::CWindowImpl<CGradientStaticT, ATL::CWindow, ATL::CNullTraits> {
public:
    BEGIN_MSG_MAP(CGradientStaticT)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    CGradientStaticT();
    ~CGradientStaticT() override;
    CGradientStaticT(const CGradientStaticT&) = delete;
    CGradientStaticT& operator=(const CGradientStaticT&) = delete;

    void SetTextMargin(int margin) { m_textMargin = margin; }
    void SetStartColor(COLORREF color) { m_startColor = color; }
    void SetEndColor(COLORREF color) { m_endColor = color; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    // 0 left, 1 centred, anything else right.
    void SetAlignment(int alignment) { m_alignment = alignment; }
    COLORREF GetStartColor() const { return m_startColor; }
    COLORREF GetEndColor() const { return m_endColor; }
    // The bold font, once the window has painted.
    HFONT GetBoldFont() const { return m_font; }

    // Paints the band and the text on the device context over the client rectangle.
    void Paint(HDC dc);

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);

    int m_textMargin = 10;
    COLORREF m_startColor;
    COLORREF m_endColor;
    COLORREF m_textColor;
    int m_alignment = 0;
    HFONT m_font = nullptr;
};
