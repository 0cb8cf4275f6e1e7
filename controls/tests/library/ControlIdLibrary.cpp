// A library of the control-id tests, built twice under two names and linked as the control libraries
// are (the framework inside, hidden): each copy gives the control id that the framework's factory
// reads from a control description, so that a test sees whose counter a description without an id
// draws from.
#include "platform/xml/XmlDom.h"
#include "uiframework/shell/FdtControlFactory.h"

#define CONTROL_ID_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))

// The id of the control that the description (one element) describes; -1 when it is no XML.
CONTROL_ID_LIBRARY_EXPORT long ZelkControlIdLibraryReadControlId(const wchar_t* description)
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(platform::xml::CreateDOMDocument(&document)))
        return -1;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    CComPtr<IXMLDOMElement> element;
    if (FAILED(document->loadXML(_bstr_t(description), &loaded)) || loaded != VARIANT_TRUE ||
        FAILED(document->get_documentElement(&element)) || !element)
        return -1;
    return CFdtControlFactory::ReadControlId(element);
}
