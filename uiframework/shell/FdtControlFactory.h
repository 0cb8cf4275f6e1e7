// The process-wide factory of the controls of a view: one control per element of the layout
// description. The views call it here; the control classes it builds live with the controls.
#pragma once

#include "platform/xml/XmlDom.h"

class IApplicationView;
class ICustomFdtControlFactory;
class IFdtControl;
class IUIController;

class CFdtControlFactory {
public:
    virtual ~CFdtControlFactory() = default;
    static CFdtControlFactory& GetInstance();
    // A new control owned by the caller, or none: a node that is no element gives none; a name of
    // no own control type goes to the custom factory when there is one.
    IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller,
                               ICustomFdtControlFactory* customFactory);
};
