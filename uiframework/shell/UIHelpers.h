// The helpers through which the controls read and write layout, view and control data, measure
// texts and read the registry.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/ui/Gdi.h"
#include "platform/win32/Registry.h"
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

// Whether the query selects a node below the node: then its value as GetNodeValueByXPath reads it,
// else the empty text, goes into value. Tells an absent attribute from an empty one; raises as
// GetNodeValueByXPath does.
bool GetOptionalNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, _bstr_t& value);

// Sets the value of the first node that the query selects; false when it selects nothing. A null
// node raises a _com_error with E_POINTER.
bool SetNodeValueByXPath(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& value);

// Sets the attribute of the element that the query selects (the node itself for an empty query),
// creating the attribute when the element has none of that name. False for a null node or when
// the query selects nothing.
bool SetXmlAttribute(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name, const _bstr_t& value);

// The text read as an unsigned 32-bit decimal number (leading white space and a sign allowed, a
// minus sign negates modulo 2^32, reading stops at the first other character, a larger magnitude
// saturates at 4294967295), its 32 bits returned as a signed value; an empty text gives 0.
long BstrToLong(const _bstr_t& text);

// The width of the rectangle.
int Width(const RECT& r);
// The bitmap's width and height; 0 x 0 for no bitmap or one whose description cannot be read.
SIZE BitmapSize(HBITMAP bitmap);

// The extent of the text in the window's device context, with the font selected when one is given.
int GetTextWidth(HWND window, const _bstr_t& text, HFONT font);
int GetTextHeight(HWND window, const _bstr_t& text, HFONT font);

// The text value of the key, at most 254 characters; empty when the key or value is missing or
// the value is longer.
_bstr_t ReadRegistryString(HKEY root, const _bstr_t& subKey, const _bstr_t& valueName);
