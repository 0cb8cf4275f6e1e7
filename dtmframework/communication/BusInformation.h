// The bus information of a DTM (for HART the slave address), as the parameter document
// exchanges it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class CBusInformation {
public:
    virtual ~CBusInformation() = default;
    // Reads the object's values out of the BusInformation element of a parameter document text.
    virtual void Parse(const _bstr_t& parameterDocument) = 0;
    // A deep copy of the object's BusInformation element, inserted nowhere.
    virtual CComPtr<IXMLDOMNode> GetClonedNode() = 0;
};
