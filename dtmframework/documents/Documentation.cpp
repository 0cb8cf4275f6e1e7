/*
 * Grows a DOM tree from a small template, using two cursors: the current group, which receives new
 * groups, variables and graphic references, and the current element, which receives units and
 * ranges. One of the two initialising methods must run first, because it loads the template and
 * sets the group cursor. Adding a variable or graphic reference moves the element cursor to it,
 * while opening or closing a group clears that cursor. Taking the XML first translates the key
 * attributes in the tree itself and then serialises it.
 */
#include "dtmframework/documents/Documentation.h"

#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

namespace {

constexpr const wchar_t* kDocumentationNamespace = L"x-schema:DTMDocumentationSchema.xml";
constexpr const wchar_t* kFdtNamespace = L"x-schema:FDTDataTypesSchema.xml";

// Holds every node that Initialize addresses by path, so that method only has to fill in
// attributes and creates no elements.
const wchar_t* const kTemplate = L"<?xml version='1.0'?>"
                                 L"\t\t<FDT xmlns='x-schema:DTMDocumentationSchema.xml' "
                                 L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                                 L"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' title=''>"
                                 L"\t\t<fdt:VersionInformation name='' vendor='' version='' date=''/>"
                                 L"\t\t<DocumentVariables fdt:name=''/>"
                                 L"\t\t</FDT>";

const wchar_t* const kTemplateWithoutVersion = L"<?xml version='1.0' encoding='UTF-16'?>"
                                               L"\t\t <FDT xmlns='x-schema:DTMDocumentationSchema.xml' "
                                               L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                                               L"xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' title=''>"
                                               L"\t\t <fdt:VersionInformation name=''/>"
                                               L"\t\t <DocumentVariables fdt:name=''/>"
                                               L"\t\t </FDT>";

using dom_calls::Check;

void SetAttribute(IXMLDOMNode* node, const wchar_t* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(node, L"", name, value);
}

[[noreturn]] void NotInitialized(const wchar_t* method)
{
    throw CBaseException(FRAMEWORK_LOCATION(method), FrameworkError::ClassNotInitialized, L"");
}

// Compares the name without its prefix. The type test comes first because a parent can also be the
// document node, which is no element.
bool IsGroup(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    Check(node->get_nodeType(&type));
    if (type != NODE_ELEMENT)
        return false;
    CComBSTR name;
    Check(node->get_baseName(&name));
    return platform::ToWString(name.m_str) == L"DocumentVariables";
}

} // namespace

// Releases the two node cursors before the document they point into.
CDocumentation::~CDocumentation()
{
    m_currentElement = nullptr;
    m_currentGroup = nullptr;
    m_document = nullptr;
}

void CDocumentation::Load(const _bstr_t& xml, bool validate)
{
    // Loading into a local first means that an exception here leaves all three members as they
    // were.
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, validate, &g_FdtCommonNamespaceManager);
    m_document = document;
    // Both cursors would otherwise still point into the previous document, and later additions
    // would go to a tree that is no longer serialised.
    m_currentGroup = nullptr;
    m_currentElement = nullptr;
}

// Needs a loaded document. The query searches at any depth and takes the first match in document
// order, so an outer group is found before the groups nested in it.
CComPtr<IXMLDOMNode> CDocumentation::TopGroup()
{
    CComPtr<IXMLDOMNode> group;
    Check(m_document->selectSingleNode(_bstr_t(L"//DocumentVariables").GetBSTR(), &group));
    return group;
}

void CDocumentation::Initialize(const _bstr_t& title, const _bstr_t& name, const _bstr_t& vendor,
                                const _bstr_t& version, const _bstr_t& date, const _bstr_t& groupName)
{
    // Validation sees the template with its empty attributes; the texts written below come after
    // it and are not covered by it.
    Load(kTemplate, true);
    CXMLUtilities::SetAttributeValue(m_document, L"/FDT", L"title", title);
    const wchar_t* information = L"/FDT/fdt:VersionInformation";
    CXMLUtilities::SetAttributeValue(m_document, information, L"name", name);
    CXMLUtilities::SetAttributeValue(m_document, information, L"vendor", vendor);
    CXMLUtilities::SetAttributeValue(m_document, information, L"version", version);
    CXMLUtilities::SetAttributeValue(m_document, information, L"date", date);
    CXMLUtilities::SetAttributeValue(m_document, L"/FDT/DocumentVariables", L"fdt:name", groupName);
    // Set last: if one of the steps above throws after the load, there is a new document but no
    // current group, and AddDocumentVariable and AddGraphicReference raise 528.
    m_currentGroup = TopGroup();
}

void CDocumentation::InitializeWithoutVersion(const _bstr_t& title, const _bstr_t& groupName)
{
    Load(kTemplateWithoutVersion, false);
    CXMLUtilities::SetAttributeValue(m_document, L"/FDT", L"title", title);
    CXMLUtilities::SetAttributeValue(m_document, L"/FDT/DocumentVariables", L"fdt:name", groupName);
    m_currentGroup = TopGroup();
}

// Turns the helper's null result into an error, so callers can use the new element without testing
// it.
CComPtr<IXMLDOMNode> CDocumentation::CreateElement(const wchar_t* name, const wchar_t* namespaceUri)
{
    CComPtr<IXMLDOMNode> element = documents_detail::CreateElementNS(m_document, name, namespaceUri);
    if (!element)
        _com_issue_error(E_OUTOFMEMORY);
    return element;
}

CComPtr<IXMLDOMNode> CDocumentation::CreateLimit(const wchar_t* name, const _bstr_t& number)
{
    CComPtr<IXMLDOMNode> limit = CreateElement(name, kFdtNamespace);
    CComPtr<IXMLDOMNode> data = CreateElement(L"fdt:NumberData", kFdtNamespace);
    SetAttribute(data, L"number", number);
    CXMLUtilities::AppendChild(limit, data, false, false);
    return limit;
}

// Needs only a document, not a current group; without one the new group goes directly under the
// root.
void CDocumentation::PushVariableList(const _bstr_t& name)
{
    if (!m_document)
        NotInitialized(L"CDocumentation::PushVariableList");
    CComPtr<IXMLDOMNode> group = CreateElement(L"DocumentVariables", kDocumentationNamespace);
    SetAttribute(group, L"fdt:name", name);
    if (m_currentGroup) {
        // The list names the siblings that stay in front. In a group holding group A and variable
        // V, a new group B lands between them, giving A, B, V.
        CXMLUtilities::InsertChildInOrder(m_currentGroup, group, {L"DocumentVariables"});
    } else {
        CComPtr<IXMLDOMNode> root;
        Check(m_document->selectSingleNode(_bstr_t(L"/FDT").GetBSTR(), &root));
        CXMLUtilities::InsertChildInOrder(root, group,
                                          {L"fdt:VersionInformation", L"fdt:ClassificationIds", L"DocumentVariables"});
    }
    m_currentGroup = group;
    // The new group has no variable yet, so AddUnit and AddRange raise 528 until one is added,
    // rather than changing a variable of the outer group.
    m_currentElement = nullptr;
}

// With group B inside top group A, the first call moves from B to its parent A. A second call
// finds the FDT root as parent, which is no group, and so falls back to TopGroup, which gives A
// again. Surplus calls are therefore harmless to the group cursor.
void CDocumentation::PopVariableList()
{
    if (m_currentGroup) {
        CComPtr<IXMLDOMNode> parent;
        Check(m_currentGroup->get_parentNode(&parent));
        if (parent && IsGroup(parent))
            m_currentGroup = parent;
        else
            m_currentGroup = TopGroup();
    }
    m_currentElement = nullptr;
}

void CDocumentation::AddDocumentVariable(const _bstr_t& name, const _bstr_t& display, LONG status)
{
    if (!m_currentGroup)
        NotInitialized(L"CDocumentation::AddDocumentVariable");
    CComPtr<IXMLDOMNode> variable = CreateElement(L"DocumentVariable", kDocumentationNamespace);
    SetAttribute(variable, L"fdt:name", name);
    SetAttribute(variable, L"fdt:display", display);
    CXMLUtilities::AppendChild(m_currentGroup, variable, false, false);
    m_currentElement = variable;
    // The variable is already in the tree here, so an error while writing the flag leaves it there
    // without one.
    if (status != 0)
        SetAttribute(variable, L"fdt:statusFlag", FdtStatusFlagToText(status));
}

void CDocumentation::AddUnit(const _bstr_t& unit)
{
    // Tested before the empty text, so even an empty unit raises 528 when there is no current
    // element.
    if (!m_currentElement)
        NotInitialized(L"CDocumentation::AddUnit");
    if (unit.length() == 0)
        return;
    // The unit text sits four levels down: for "bar" the result is fdt:Unit,
    // fdt:EnumeratorVariable, fdt:Variable and an fdt:EnumeratorEntry with index 1 and name "bar".
    // The branch is assembled detached and inserted last, so a failure on the way leaves the
    // variable unchanged.
    CComPtr<IXMLDOMNode> unitElement = CreateElement(L"fdt:Unit", kFdtNamespace);
    CComPtr<IXMLDOMNode> enumerator = CreateElement(L"fdt:EnumeratorVariable", kFdtNamespace);
    CComPtr<IXMLDOMNode> variable = CreateElement(L"fdt:Variable", kFdtNamespace);
    CComPtr<IXMLDOMNode> entry = CreateElement(L"fdt:EnumeratorEntry", kFdtNamespace);
    SetAttribute(entry, L"index", L"1");
    SetAttribute(entry, L"name", unit);
    CXMLUtilities::AppendChild(variable, entry, false, false);
    CXMLUtilities::AppendChild(enumerator, variable, false, false);
    CXMLUtilities::AppendChild(unitElement, enumerator, false, false);
    // No predecessors are named, so the unit goes in front of any ranges already present.
    CXMLUtilities::InsertChildInOrder(m_currentElement, unitElement, {});
}

void CDocumentation::AddRange(const _bstr_t& lower, const _bstr_t& upper)
{
    if (!m_currentElement)
        NotInitialized(L"CDocumentation::AddRange");
    // One given bound is enough: an empty lower and "100" as upper still write both limits, the
    // lower one with an empty number.
    if (lower.length() == 0 && upper.length() == 0)
        return;
    CComPtr<IXMLDOMNode> range = CreateElement(L"fdt:Range", kFdtNamespace);
    CXMLUtilities::AppendChild(range, CreateLimit(L"fdt:LowerRange", lower), false, false);
    CXMLUtilities::AppendChild(range, CreateLimit(L"fdt:UpperRange", upper), false, false);
    // The ranges of a variable are one list, in the order they were added.
    CComPtr<IXMLDOMNode> ranges;
    // Adding 0 to 10 and then 20 to 30 gives one fdt:Ranges with two fdt:Range children: the first
    // call creates the list, the second finds it here.
    Check(m_currentElement->selectSingleNode(_bstr_t(L"./fdt:Ranges").GetBSTR(), &ranges));
    if (ranges) {
        CXMLUtilities::AppendChild(ranges, range, false, false);
        return;
    }
    ranges = CreateElement(L"fdt:Ranges", kFdtNamespace);
    CXMLUtilities::AppendChild(ranges, range, false, false);
    // Together with the placement in AddUnit this keeps the unit before the ranges, whichever of
    // the two is added first.
    CXMLUtilities::InsertChildInOrder(m_currentElement, ranges, {L"fdt:Unit"});
}

void CDocumentation::AddGraphicReference(const _bstr_t& title, const _bstr_t& path)
{
    if (!m_currentGroup)
        NotInitialized(L"CDocumentation::AddGraphicReference");
    CComPtr<IXMLDOMNode> reference = CreateElement(L"GraphicReference", kDocumentationNamespace);
    SetAttribute(reference, L"title", title);
    SetAttribute(reference, L"path", path);
    CXMLUtilities::AppendChild(m_currentGroup, reference, false, false);
    // A following AddUnit or AddRange now applies to this reference and no longer to the variable
    // before it.
    m_currentElement = reference;
}

void CDocumentation::Translate()
{
    try {
        // The keys are the titles and the names of groups and variables; what a variable
        // displays, its unit and the version information are the device's and the user's texts.
        CTranslator translator({L"title", L"fdt:name"});
        // The prefix matters: a unit's entry and the version information carry a plain "name",
        // which differs from the "fdt:name" listed here.
        translator.TranslateAttributeValues(m_document);
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CDocumentation::Translate"));
    }
}

_bstr_t CDocumentation::GetXml()
{
    // The translation replaces the keys in the held document, so elements added after this call
    // still carry untranslated keys until the next one.
    Translate();
    if (!m_document)
        return _bstr_t(L"");
    return documents_detail::NodeXml(m_document);
}
