// The validators of a control library for the validator types the framework does not know.
#pragma once

#include "platform/xml/XmlDom.h"

class ITextResource;
class IValidator;

class ICustomValidatorFactory {
public:
    virtual ~ICustomValidatorFactory() = default;
    // A new validator for the ControlData node, owned by the caller, or null.
    virtual IValidator* CreateValidator(IXMLDOMNode* controlData, ITextResource* textResource) = 0;
};
