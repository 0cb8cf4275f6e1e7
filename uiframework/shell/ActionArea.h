// The row of action buttons above the status bar, as the controller hands it out.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/GdiText.h"

class IActionArea {
public:
    virtual ~IActionArea() = default;
    virtual void EnableAction(long id, bool enable) = 0;
    virtual void EnableAllActions(bool enable) = 0;
    virtual bool AddAction(long id, const _bstr_t& text, int group, const RECT* rect) = 0;
    virtual bool AddActionAutoWidth(long id, const _bstr_t& text, int group, bool measure) = 0;
    virtual bool RemoveAction(long id) = 0;
    virtual bool SetBackgroundImage(const _bstr_t& path) = 0;
    virtual bool SetTitle(const _bstr_t& text, const LOGFONTW* font, COLORREF colour) = 0;
    virtual void RemoveAllActions() = 0;
    virtual bool SetActionText(const _bstr_t& text, long id) = 0;
    virtual void ShowIcon(bool show) = 0;
};
