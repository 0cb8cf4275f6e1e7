// The factory of the controls of the second control library. The edit model owns it and hands it
// to the controller, which passes it on to the layout description parser.
#pragma once

#include "platform/xml/XmlDom.h"

class IApplicationView;
class IFdtControl;
class IUIController;

class ICustomFdtControlFactory {
public:
    virtual ~ICustomFdtControlFactory() = default;
    // A new control owned by the caller, or none for a name this factory does not know.
    virtual IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller) = 0;
};
