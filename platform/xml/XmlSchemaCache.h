// The XDR schema cache: schemas of the namespace "urn:schemas-microsoft-com:xml-data", keyed by
// the namespace URI of the documents they describe, and validation of documents against them.
//
// Validation covers element types (content "empty", "textOnly", "eltOnly", "mixed"; model
// "open" or "closed"), content models with order "seq", "one" and "many" and minOccurs and
// maxOccurs on elements and groups, attribute types with dt:type and enumerated dt:values,
// required attributes and attribute defaults, which a validating load fills in.
#pragma once

#include "platform/xml/XmlTree.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::xml::detail {

inline constexpr std::string_view kXdrUri = "urn:schemas-microsoft-com:xml-data";
inline constexpr std::string_view kDatatypesUri = "urn:schemas-microsoft-com:datatypes";

struct XdrAttribute {
    std::string name; // as referenced: "name" or "p:name"
    std::string local;
    std::string uri; // empty for an attribute in no namespace
    std::string type;
    std::vector<std::string> values;
    bool hasDefault = false;
    std::string defaultValue;
    bool required = false;
};

struct XdrParticle {
    bool isGroup = false;
    std::string element; // local name of the element type
    std::string order = "seq";
    int minOccurs = 1;
    int maxOccurs = 1; // -1: unbounded
    std::vector<XdrParticle> kids;
};

struct XdrElement {
    std::string name;
    std::string content = "mixed";
    bool closed = false;
    std::string type; // dt:type of the text content
    std::vector<std::string> values;
    std::vector<XdrAttribute> attributes;
    XdrParticle model; // a group holding the declared children
    bool hasElements = false;
};

struct XdrSchema {
    std::map<std::string, XdrElement, std::less<>> elements;
    std::map<std::string, XdrAttribute, std::less<>> attributes; // global attribute types
};

// Compiles the schema whose root element is given; null and a reason when it is no XDR schema.
std::shared_ptr<const XdrSchema> CompileXdrSchema(const Node* root, std::string* reason);

// The schema a collection holds for a namespace (null when none or not a schema cache).
std::shared_ptr<const XdrSchema> FindSchema(IXMLDOMSchemaCollection* collection, const std::string& uri);

// Validates the document's elements that belong to a namespace with a schema in the collection,
// filling in attribute defaults. False with the error filled in when the document is invalid.
bool ValidateDocument(Document& doc, IXMLDOMSchemaCollection* collection, ParseErrorInfo& error);

// A collection listing the namespaces of a document: no schemas, additions refused.
HRESULT CreateNamespaceList(const std::vector<std::string>& uris, IXMLDOMSchemaCollection** out);
HRESULT CreateSchemaCollection(IXMLDOMSchemaCollection** out);

} // namespace platform::xml::detail
