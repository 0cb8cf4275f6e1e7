// The placement side of every control of a view, as the layout managers see it.
#pragma once

#include "platform/ui/Rectangles.h"

// What a manager needs to know of a control's class: captions never widen a column.
enum class FdtControlKind { Other, Caption, StaticText, Button, CustomDialog };

class ILayoutItem {
public:
    virtual ~ILayoutItem() = default;
    // The whole control with its label, state icon and unit, in pixels.
    virtual SIZE GetSize() = 0;
    // Top-left corner in the client coordinates of the view window.
    virtual POINT GetPosition() = 0;
    virtual void SetPosition(int x, int y) = 0;
    virtual int GetGroupType() = 0;
    // Called by the managers right after every SetPosition.
    virtual void OnPositioned() {}
    virtual bool GetNewRow() = 0;
    virtual void SetNewRow(bool newRow) = 0;
    virtual int GetColumn() = 0;
    virtual void SetColumn(int column) = 0;
    virtual int GetColumnSpan() = 0;
    // The width granted by the manager.
    virtual void SetLabelWidth(int width) = 0;
    virtual FdtControlKind GetControlKind() = 0;
};
