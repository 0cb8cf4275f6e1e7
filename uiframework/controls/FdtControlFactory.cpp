#include "uiframework/shell/FdtControlFactory.h"

#include "uiframework/shell/CustomFdtControlFactory.h"

CFdtControlFactory& CFdtControlFactory::GetInstance()
{
    static CFdtControlFactory factory;
    return factory;
}

IFdtControl* CFdtControlFactory::CreateControl(IXMLDOMNode* description, IApplicationView* view,
                                               IUIController* controller, ICustomFdtControlFactory* customFactory)
{
    if (!description)
        return nullptr;
    DOMNodeType type = NODE_INVALID;
    if (FAILED(description->get_nodeType(&type)) || type != NODE_ELEMENT)
        return nullptr;
    // The control types of this library come with the controls; every other name is the custom
    // factory's.
    if (!customFactory)
        return nullptr;
    return customFactory->CreateControl(description, view, controller);
}
