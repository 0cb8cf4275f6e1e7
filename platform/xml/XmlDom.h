// The XML document object model: documents, nodes, node lists, attribute maps, the parse-error
// record and the schema collection, as COM interfaces. libxml2 parses; the tree, the selection
// engine and the schema validation are our own.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

struct IXMLDOMDocument;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;

struct IXMLDOMNode : IDispatch {
    PLATFORM_INTERFACE_ID("c8b4e6eb-2abc-471a-99e0-0d740e863b2c")
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    // Attributes, texts, comments, CDATA and processing instructions give a string; elements,
    // documents and fragments give VT_NULL (S_FALSE).
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT put_nodeValue(VARIANT value) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
    // refChild: a node (VT_UNKNOWN or VT_DISPATCH), or VT_EMPTY/VT_NULL to append.
    virtual HRESULT insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** inserted) = 0;
    virtual HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** replaced) = 0;
    virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) = 0;
    virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** appended) = 0;
    virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
    virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
    virtual HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
    virtual HRESULT get_nodeTypeString(BSTR* text) = 0;
    virtual HRESULT get_text(BSTR* text) = 0;
    virtual HRESULT put_text(BSTR text) = 0;
    // The node's markup; never an XML declaration for a node other than the document.
    virtual HRESULT get_xml(BSTR* xml) = 0;
    virtual HRESULT selectNodes(BSTR query, IXMLDOMNodeList** nodes) = 0;
    // S_FALSE and null when nothing matches; E_FAIL for a query that does not compile.
    virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;
    virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
    virtual HRESULT get_prefix(BSTR* prefix) = 0;
    virtual HRESULT get_baseName(BSTR* name) = 0;
};

struct IXMLDOMNodeList : IDispatch {
    PLATFORM_INTERFACE_ID("10ac6307-c7c3-49db-9b48-33fc1bed4c47")
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
    // S_FALSE and null after the last node.
    virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
    virtual HRESULT reset() = 0;
};

struct IXMLDOMNamedNodeMap : IDispatch {
    PLATFORM_INTERFACE_ID("3d98d2aa-8aea-41b7-bb8c-0e08a358b378")
    virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) = 0;
    virtual HRESULT setNamedItem(IXMLDOMNode* node, IXMLDOMNode** set) = 0;
    virtual HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) = 0;
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
    virtual HRESULT getQualifiedItem(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** node) = 0;
    virtual HRESULT removeQualifiedItem(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** removed) = 0;
    virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
    virtual HRESULT reset() = 0;
};

struct IXMLDOMAttribute : IXMLDOMNode {
    PLATFORM_INTERFACE_ID("79ae53b9-1591-4352-bba3-0fb8cffdfda2")
    virtual HRESULT get_name(BSTR* name) = 0;
    virtual HRESULT get_value(VARIANT* value) = 0;
    virtual HRESULT put_value(VARIANT value) = 0;
};

struct IXMLDOMElement : IXMLDOMNode {
    PLATFORM_INTERFACE_ID("eb4daf98-4a16-4534-a363-40a189988ed7")
    virtual HRESULT get_tagName(BSTR* name) = 0;
    // S_FALSE and VT_NULL when the element has no such attribute.
    virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
    // The value is stored as its text form. "xmlns" and "xmlns:p" declare namespaces.
    virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
    virtual HRESULT removeAttribute(BSTR name) = 0;
    virtual HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
    virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) = 0;
    virtual HRESULT removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) = 0;
    virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes) = 0;
};

struct IXMLDOMCharacterData : IXMLDOMNode {
    PLATFORM_INTERFACE_ID("7c8710b1-3a73-47ba-98e1-8256d2e20dd9")
    virtual HRESULT get_data(BSTR* data) = 0;
    virtual HRESULT put_data(BSTR data) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
};

struct IXMLDOMText : IXMLDOMCharacterData {
    PLATFORM_INTERFACE_ID("7cdfc053-244c-456a-9068-08c109b0f21d")
};

struct IXMLDOMCDATASection : IXMLDOMText {
    PLATFORM_INTERFACE_ID("5751a2f0-d053-4be2-b287-1b21a17d433e")
};

struct IXMLDOMComment : IXMLDOMCharacterData {
    PLATFORM_INTERFACE_ID("0dceda03-b78f-4048-bae6-be5944024277")
};

struct IXMLDOMProcessingInstruction : IXMLDOMNode {
    PLATFORM_INTERFACE_ID("1a9959a5-216f-41b4-88a4-5cba1fc89c8d")
    virtual HRESULT get_target(BSTR* target) = 0;
    virtual HRESULT get_data(BSTR* data) = 0;
    virtual HRESULT put_data(BSTR data) = 0;
};

struct IXMLDOMDocumentFragment : IXMLDOMNode {
    PLATFORM_INTERFACE_ID("786266be-fd07-40d0-ba83-7b58add0faac")
};

struct IXMLDOMParseError : IDispatch {
    PLATFORM_INTERFACE_ID("be6617ec-b431-47af-9942-0c053521729c")
    virtual HRESULT get_errorCode(LONG* code) = 0;
    virtual HRESULT get_url(BSTR* url) = 0;
    virtual HRESULT get_reason(BSTR* reason) = 0;
    virtual HRESULT get_srcText(BSTR* text) = 0;
    virtual HRESULT get_line(LONG* line) = 0;
    virtual HRESULT get_linepos(LONG* position) = 0;
    virtual HRESULT get_filepos(LONG* position) = 0;
};

// A collection keyed by namespace URI: the schema cache, and a document's list of the
// namespaces it uses (which holds no schemas and refuses additions).
struct IXMLDOMSchemaCollection : IDispatch {
    PLATFORM_INTERFACE_ID("4964721b-2ffd-4264-89a2-70dc7feda29d")
    // Adds the schema of a file path (VT_BSTR) or of a loaded document (VT_UNKNOWN/VT_DISPATCH)
    // under the namespace, replacing one held before. E_FAIL when it is no XDR schema.
    virtual HRESULT add(BSTR namespaceURI, VARIANT schema) = 0;
    // The root node of the schema held for the namespace; S_FALSE and null when there is none.
    virtual HRESULT get(BSTR namespaceURI, IXMLDOMNode** schema) = 0;
    virtual HRESULT remove(BSTR namespaceURI) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
    virtual HRESULT get_namespaceURI(LONG index, BSTR* uri) = 0;
    virtual HRESULT addCollection(IXMLDOMSchemaCollection* other) = 0;
};

struct IXMLDOMDocument : IXMLDOMNode {
    PLATFORM_INTERFACE_ID("4715f411-4878-4a9e-8722-c4ee75b2fcad")
    virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
    virtual HRESULT createElement(BSTR name, IXMLDOMElement** element) = 0;
    virtual HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
    virtual HRESULT createTextNode(BSTR data, IXMLDOMText** text) = 0;
    virtual HRESULT createComment(BSTR data, IXMLDOMComment** comment) = 0;
    virtual HRESULT createCDATASection(BSTR data, IXMLDOMCDATASection** section) = 0;
    virtual HRESULT createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) = 0;
    virtual HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
    // type: a node type number (VT_I4 and the other integers) or its name ("element", ...).
    virtual HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) = 0;
    virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes) = 0;
    virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
    virtual HRESULT get_url(BSTR* url) = 0;
    virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
    // Loads are always synchronous; the flag is kept for callers that read it back.
    virtual HRESULT put_async(VARIANT_BOOL async) = 0;
    // source: a file path (VT_BSTR). S_FALSE and VARIANT_FALSE when it does not parse.
    virtual HRESULT load(VARIANT source, VARIANT_BOOL* ok) = 0;
    virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* ok) = 0;
    // destination: a file path (VT_BSTR); the file is written in UTF-8.
    virtual HRESULT save(VARIANT destination) = 0;
    virtual HRESULT get_validateOnParse(VARIANT_BOOL* validate) = 0;
    virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
    // Kept for callers that read it back: external entities and DTDs are never loaded.
    virtual HRESULT get_resolveExternals(VARIANT_BOOL* resolve) = 0;
    virtual HRESULT put_resolveExternals(VARIANT_BOOL resolve) = 0;
    virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
    virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
};

struct IXMLDOMDocument2 : IXMLDOMDocument {
    PLATFORM_INTERFACE_ID("3d95962a-d71c-4190-b29e-031435d7a516")
    virtual HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaces) = 0;
    virtual HRESULT get_schemas(VARIANT* schemas) = 0;
    // schemas: the schema collection as VT_UNKNOWN/VT_DISPATCH, or VT_EMPTY/VT_NULL for none.
    virtual HRESULT putref_schemas(VARIANT schemas) = 0;
    // Validates the loaded document against the schemas; S_FALSE and the error when invalid.
    virtual HRESULT validate(IXMLDOMParseError** error) = 0;
    // "SelectionNamespaces" (declarations "xmlns:p='uri' ...") and "SelectionLanguage"
    // ("XSLPattern", the default, or "XPath"). E_FAIL for a refused value.
    virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;
};

// {F5078F32-C551-11D3-89B9-0000F81FE221}
inline constexpr CLSID CLSID_DOMDocument30 = ::platform::make_guid("F5078F32-C551-11D3-89B9-0000F81FE221");
// {F5078F34-C551-11D3-89B9-0000F81FE221}
inline constexpr CLSID CLSID_XMLSchemaCache30 = ::platform::make_guid("F5078F34-C551-11D3-89B9-0000F81FE221");

namespace platform::xml {

// A new, empty document: async true, validateOnParse true, resolveExternals false,
// preserveWhiteSpace false, no selection namespaces.
HRESULT CreateDOMDocument(IXMLDOMDocument2** document);
// A new, empty schema cache.
HRESULT CreateSchemaCache(IXMLDOMSchemaCollection** cache);
// Creation by class id: the two classes above; REGDB_E_CLASSNOTREG for any other.
HRESULT CreateXmlObject(REFCLSID clsid, REFIID iid, void** object);

// The node's markup with each element on a line of its own, indented by two blanks per level;
// elements whose content is text stay on one line.
HRESULT GetIndentedXml(IXMLDOMNode* node, BSTR* xml);

namespace Testing {
// While set, CreateDOMDocument and CreateSchemaCache fail with E_OUTOFMEMORY.
void SetCreationFails(bool fails);
// The nodes that the document of a node keeps (in its tree, held, or not yet freed).
std::size_t NodeCount(IXMLDOMNode* node);
// The nodes that the "//" steps of the selections on this thread have looked at so far: in walks
// over subtrees, or as candidates of a name from a document's name index.
std::size_t SelectionNodesVisited();
// The fewest nodes of a document whose tree the selection indexes by name (4096 unless set).
void SetNameIndexThreshold(std::size_t nodes);
} // namespace Testing

} // namespace platform::xml
