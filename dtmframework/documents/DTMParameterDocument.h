// The DTM's FDT parameter document as its users reach it.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/xml/XmlDom.h"

class CDTMParameterDocument {
public:
    virtual ~CDTMParameterDocument() = default;
    // The document's DOM; may be null.
    virtual CComPtr<IXMLDOMDocument2> GetDocument() = 0;
};
