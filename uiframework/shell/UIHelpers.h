// The XML helpers through which the controls read layout, view and control data.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

// A new document loaded from the text, without validation; null when no document can be created
// or the text is not well-formed XML. Documents never load a DTD, an external entity or a network
// resource, so a text from outside cannot reach a file. A failure to switch validation or external
// resolution off raises a _com_error with its result.
CComPtr<IXMLDOMDocument2> LoadXmlDocument(const _bstr_t& xml);

// The value of the first node that the query selects below the node, in document order, or the
// default text when it selects nothing. A present but empty attribute gives the empty text, an
// element the empty text. A null node raises a _com_error with E_POINTER, a query that does not
// compile (or any other failure of the document model) a _com_error with its result.
_bstr_t GetNodeValueByXPath(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& defaultValue);
