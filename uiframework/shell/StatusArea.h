// The status bar of a control, as the shell, the controller and the edit model set its panes.
#pragma once

#include "platform/com/Bstr.h"

class IStatusArea {
public:
    virtual ~IStatusArea() = default;
    virtual void SetMessageText(const _bstr_t& text) = 0;
    virtual void SetOnlineState(int state) = 0;
    virtual void SetDataSetState(int state) = 0;
    virtual void SetDataSource(int source) = 0;
    virtual void SetDeviceStatus(int status) = 0;
    virtual void SetDeviceStatusClickable(bool clickable) = 0;
    virtual void SetCommunicating(bool communicating) = 0;
    virtual void Reserved() = 0;
    virtual void SetDirectMode(bool directMode) = 0;
    virtual void SetValueStatus(int status) = 0;
    virtual void SetUserLevel(int level) = 0;
    virtual void ShowProgress(bool show) = 0;
    virtual void HideDataSetState() = 0;
    virtual void SetProgressRange(short low, short high) = 0;
    virtual int SetProgressPos(int position) = 0;
    virtual int OffsetProgressPos(int offset) = 0;
    virtual int SetProgressStep(int step) = 0;
};
