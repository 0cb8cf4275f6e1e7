// The factory of the controls whose names the control factory does not know itself: the second
// control library's. The edit model owns one and installs it at the controller.
#pragma once

#include "uiframework/shell/CustomFdtControlFactory.h"

class CCustomControlFactory : public ICustomFdtControlFactory {
public:
    // A new control owned by the caller, or none for a node that is no element and for a name
    // (compared exactly) of no control built here. A strict reader's error passes out, and the
    // control under construction is deleted with its windows first; a static control (heading)
    // whose description fails gives none instead.
    IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller) override;

    // "./@enabled": true only for "1".
    static bool ReadEnabled(IXMLDOMNode* node);
    // "./OverwriteLabelLines/@labelLines", strict decimal, 1 when absent.
    static long ReadLabelLines(IXMLDOMNode* node);
    // "./@bitMask", strict unsigned decimal, 0 when absent.
    static unsigned long ReadBitMask(IXMLDOMNode* node);
};
