// The row of image buttons below the identification area, as the controller hands it out.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/controls/ToolTips.h"

class IToolbarArea {
public:
    virtual ~IToolbarArea() = default;
    virtual void AddButton(long id, HICON icon, int kind, const _bstr_t& label) = 0;
    virtual void AddButtonFromResource(long id, WORD bitmapResourceId, int kind, const _bstr_t& label) = 0;
    virtual void AddButtonFromFile(long id, const _bstr_t& bitmapPath, int kind, const _bstr_t& label) = 0;
    virtual void DeleteButton(long id) = 0;
    virtual void EnableButton(long id, bool enable) = 0;
    virtual void AddSeparator() = 0;
    // The answer to the toolbar tooltip's TTN_GETDISPINFOW.
    virtual int GetToolTipText(UINT_PTR id, NMTTDISPINFOW* info) = 0;
};
