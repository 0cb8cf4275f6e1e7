/*
 * Takes elements and attributes out of three kinds of XML document and, in the functions document,
 * turns some standard functions into ordinary ones. Each public filter method loads the text,
 * applies its edits to the DOM, writes the text back and passes it on to the same method of the
 * next filter. The edits go through helpers that log what they changed under the DTM's tag. Device
 * type elements get the same treatment in the parameter and the information document.
 */
#include "dtmframework/documents/XMLTagFilter.h"

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <algorithm>
#include <vector>

using documents_detail::SelectAll;
using documents_detail::SelectFirst;

namespace {

// These names appear only in log messages; the queries below name the elements themselves.
const wchar_t* const kParameterDocument = L"ParameterDocument";
const wchar_t* const kInformationDocument = L"InformationDocument";
const wchar_t* const kFunctionsDocument = L"FunctionsDocument";
const wchar_t* const kDeviceTypeDocument = L"fdt:DtmDeviceType";

// Used twice for functions documents: to choose the standard elements that are converted, and to
// choose the id elements that are removed from functions.
const wchar_t* const kApplicationIds_1_2_1[] = {L"fdtIdentify", L"fdtCalibration", L"fdtMainOperation",
                                                L"fdtNetworkManagement"};

const wchar_t* const kClassifications_1_2_1[] = {
    L"universal",
    L"analyser",
    L"remoteIO",
    L"analogCombinedIO",
    L"digitalCombinedIO",
    L"recorder",
    L"controller",
    L"angle",
    L"limitSwitch",
    L"converter",
    L"motor",
    L"switchboard",
    L"circuitBreaker",
    L"powerMonitoring",
    L"distributionPanel",
    L"contactor",
    L"protectionStarter",
    L"softStarter",
    L"drive",
    L"axisControl",
    L"motorControlCenter",
    L"controlValve",
    L"electrical",
    L"density",
    L"quality",
    L"speedOrRotaryFrequency",
    L"radiation",
    L"weightMass",
    L"distanceOrPositionPresence",
    L"pushButton",
    L"joystick",
    L"keypad",
    L"pilotLight",
    L"stackLight",
    L"display",
    L"combinedButtonsAndLights",
    L"operatorStation",
    L"generalInput",
    L"generalOutput",
    L"combinedInputOutput",
    L"relay",
    L"timer",
    L"scanner",
    L"programmableController",
};

// An empty value matches neither list, so an element without an id or classification counts as not
// listed.
template <std::size_t N> bool IsOneOf(const _bstr_t& value, const wchar_t* const (&set)[N])
{
    return std::any_of(std::begin(set), std::end(set), [&](const wchar_t* entry) { return value == entry; });
}

_bstr_t NodeName(IXMLDOMNode* node)
{
    _bstr_t name;
    // A null node or a failed call gives an empty name, so a log message can be built either way.
    if (node)
        node->get_nodeName(name.GetAddress());
    return name;
}

// The applicationId of the element's appId:ApplicationId child; empty when either is missing.
_bstr_t ApplicationIdOf(IXMLDOMNode* element)
{
    // Only a direct child counts; the ids of functions nested in a group are not taken for the
    // group's own.
    CComPtr<IXMLDOMNode> child = SelectFirst(element, L"./appId:ApplicationId");
    if (!child)
        return L"";
    return CXMLUtilities::GetAttributeValue(child, L"", L"applicationId", false);
}

} // namespace

_bstr_t CXMLTagFilterBase::GetTag()
{
    return m_pStatus ? m_pStatus->GetTag() : _bstr_t(L"");
}

void CXMLTagFilterBase::RemoveXMLAttribute(IXMLDOMNode* element, const _bstr_t& attributeName,
                                           const _bstr_t& documentName, LONG level)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CXMLTagFilterBase::RemoveXMLAttribute");
    try {
        // The removal comes before the message, so one that throws is not reported as done.
        CXMLUtilities::RemoveXMLAttribute(element, attributeName);
        GetLogger().Log(static_cast<LogLevel>(level), GetTag(), location,
                        L"Removed attribute \"" + attributeName + L"\" from node \"" + NodeName(element) + L"\" in " +
                            documentName,
                        L"");
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CXMLTagFilterBase::RemoveXMLAttribute", GetTag())
}

void CXMLTagFilterBase::RemoveXMLElement(IXMLDOMNode* element, const _bstr_t& documentName, LONG level)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CXMLTagFilterBase::RemoveXMLElement");
    try {
        // The caller's pointer keeps the detached node alive, so its name can still be read for
        // the message.
        CXMLUtilities::RemoveXMLElement(element);
        GetLogger().Log(static_cast<LogLevel>(level), GetTag(), location,
                        L"Removed element \"" + NodeName(element) + L"\" from " + documentName, L"");
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CXMLTagFilterBase::RemoveXMLElement", GetTag())
}

void CXMLTagFilterBase::ReplaceXMLElement(IXMLDOMNode* element, IXMLDOMNode* newElement, const _bstr_t& documentName,
                                          LONG level)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CXMLTagFilterBase::ReplaceXMLElement");
    try {
        CXMLUtilities::ReplaceXMLElement(element, newElement);
        GetLogger().Log(static_cast<LogLevel>(level), GetTag(), location,
                        L"Replaced element \"" + NodeName(element) + L"\" with \"" + NodeName(newElement) +
                            L"\" from " + documentName,
                        L"");
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CXMLTagFilterBase::ReplaceXMLElement", GetTag())
}

// The common course of the three filter methods: edits changes the loaded document and next passes
// the text on. The caller's text is overwritten only after the edited document has been
// serialised, so a failure before that leaves it as it was, and the next filter is then not
// called.
template <class Edits, class Next>
void CXMLTagFilter_1_2::FilterDocument(_bstr_t& xml, const wchar_t* method, Edits edits, Next next)
{
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
        edits(document.p);
        _bstr_t filtered;
        dom_calls::Check(document->get_xml(filtered.GetAddress()));
        xml = filtered;
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(method), GetTag());
        return;
    }
    // Stands outside the try block: a failure in the next filter is not logged here as this one's,
    // and it does not undo the text already stored.
    next(xml);
}

void CXMLTagFilter_1_2::FilterParameterDocument(_bstr_t& xml)
{
    FilterDocument(
        xml, L"CXMLTagFilter_1_2::FilterParameterDocument",
        [this](IXMLDOMDocument2* document) { EditParameterDocument(document); },
        [this](_bstr_t& text) { m_next.FilterParameterDocument(text); });
}

void CXMLTagFilter_1_2::FilterInformationDocument(_bstr_t& xml)
{
    FilterDocument(
        xml, L"CXMLTagFilter_1_2::FilterInformationDocument",
        [this](IXMLDOMDocument2* document) { EditInformationDocument(document); },
        [this](_bstr_t& text) { m_next.FilterInformationDocument(text); });
}

void CXMLTagFilter_1_2::FilterFunctionsDocument(_bstr_t& xml)
{
    FilterDocument(
        xml, L"CXMLTagFilter_1_2::FilterFunctionsDocument",
        [this](IXMLDOMDocument2* document) { EditFunctionsDocument(document); },
        [this](_bstr_t& text) { m_next.FilterFunctionsDocument(text); });
}

// The matches are collected before the first removal, so taking nodes out does not upset the walk.
void CXMLTagFilter_1_2::RemoveEach(IXMLDOMNode* context, const wchar_t* query, const _bstr_t& documentName, LONG level)
{
    for (const CComPtr<IXMLDOMNode>& node : SelectAll(context, query))
        RemoveXMLElement(node, documentName, level);
}

void CXMLTagFilter_1_2::RemoveFirst(IXMLDOMNode* context, const wchar_t* query, const _bstr_t& documentName, LONG level)
{
    // No match is a normal case and leaves the document alone, without a log message.
    CComPtr<IXMLDOMNode> node = SelectFirst(context, query);
    if (node)
        RemoveXMLElement(node, documentName, level);
}

void CXMLTagFilter_1_2::KeepFirst(IXMLDOMNode* context, const wchar_t* query, const _bstr_t& documentName, LONG level)
{
    const std::vector<CComPtr<IXMLDOMNode>> nodes = SelectAll(context, query);
    // Starts at the second match: of three nodes, 1 and 2 go and 0 stays; with one node or none
    // nothing changes.
    for (std::size_t i = 1; i < nodes.size(); ++i)
        RemoveXMLElement(nodes[i], documentName, level);
}

void CXMLTagFilter_1_2::EditParameterDocument(IXMLDOMDocument2* document)
{
    RemoveXMLAttribute(SelectFirst(document, L"//FDT"), L"fdt:modifiedInDevice", kParameterDocument, LOG_LEVEL_INFO);
    FilterDeviceTypeInformation(SelectFirst(document, L"//FDT/fdt:DtmDeviceType"));
    RemoveEach(document, L"//fdt:ChannelInformation", kParameterDocument, LOG_LEVEL_INFO);
    // Counted over the whole document, not for each device. It runs before the loop below, so the
    // loop does not edit elements that are about to go.
    KeepFirst(document, L"//DtmDevice/BusInformation", kParameterDocument, LOG_LEVEL_WARNING);
    for (const CComPtr<IXMLDOMNode>& bus : SelectAll(document, L"//BusInformation")) {
        RemoveXMLAttribute(bus, L"fdt:busCategory", kParameterDocument, LOG_LEVEL_INFO);
        RemoveFirst(bus, L"fdt:BusRedundancy", kParameterDocument, LOG_LEVEL_INFO);
        // The three names are counted together: a bus with a SlaveAddress followed by a
        // UserDefinedBus keeps only the SlaveAddress.
        KeepFirst(bus, L"(SlaveAddress|MasterSlaveBus|UserDefinedBus)", kParameterDocument, LOG_LEVEL_WARNING);
    }
    RemoveEach(document, L"//fdt:SemanticInformation", kParameterDocument, LOG_LEVEL_INFO);
    RemoveEach(document, L"(//fdt:LowerRawValue|//fdt:UpperRawValue)", kParameterDocument, LOG_LEVEL_INFO);
    RemoveEach(document,
               L"(//fdt:LowerRange/fdt:StringData|//fdt:LowerRange/fdt:TimeData|//fdt:UpperRange/fdt:StringData|"
               L"//fdt:UpperRange/fdt:TimeData)",
               kParameterDocument, LOG_LEVEL_INFO);
}

void CXMLTagFilter_1_2::EditInformationDocument(IXMLDOMDocument2* document)
{
    RemoveFirst(document, L"//DtmSchemaPaths", kInformationDocument, LOG_LEVEL_INFO);
    CComPtr<IXMLDOMNode> version = SelectFirst(document, L"//FDTVersion");
    RemoveXMLAttribute(version, L"release", kInformationDocument, LOG_LEVEL_INFO);
    RemoveXMLAttribute(version, L"build", kInformationDocument, LOG_LEVEL_INFO);
    // Each device type is filtered on its own, so the choice of the icon that stays is made for
    // each of them and not once for the document.
    for (const CComPtr<IXMLDOMNode>& deviceType : SelectAll(document, L"//DtmDeviceTypes/fdt:DtmDeviceType"))
        FilterDeviceTypeInformation(deviceType);
}

// Replaces a standard element by one called newName whose label is the application id. For
// example, a StandardFunction with the id fdtIdentify and printableStandardFunction="1" becomes a
// Function with label="fdtIdentify" and printable="1". Elements with an id outside the list, or
// with none, stay as they are.
void CXMLTagFilter_1_2::ConvertStandardElement(IXMLDOMNode* element, const wchar_t* newName, bool renameFlags)
{
    const _bstr_t applicationId = ApplicationIdOf(element);
    if (!IsOneOf(applicationId, kApplicationIds_1_2_1))
        return;
    // An element's name cannot be changed in the DOM, so a renamed copy is edited and then put in
    // its place.
    CComPtr<IXMLDOMElement> copy = CXMLUtilities::CloneNode(element, newName);
    CXMLUtilities::SetAttributeValue(copy, L"", L"label", applicationId);
    RemoveFirst(copy, L"./appId:ApplicationId", kFunctionsDocument, LOG_LEVEL_WARNING);
    if (renameFlags) {
        const struct {
            const wchar_t* from;
            const wchar_t* to;
        } renames[] = {{L"printableStandardFunction", L"printable"}, {L"resizableStandardFunction", L"resizable"}};
        for (const auto& rename : renames) {
            const _bstr_t query = _bstr_t(L"./@") + rename.from;
            // A flag that the element does not carry must not appear under its new name.
            if (!SelectFirst(copy, query))
                continue;
            CXMLUtilities::SetAttributeValue(copy, L"", rename.to,
                                             CXMLUtilities::GetAttributeValue(copy, L"", rename.from, false));
            RemoveXMLAttribute(copy, rename.from, kFunctionsDocument, LOG_LEVEL_WARNING);
        }
    }
    ReplaceXMLElement(element, copy, kFunctionsDocument, LOG_LEVEL_WARNING);
}

void CXMLTagFilter_1_2::EditFunctionsDocument(IXMLDOMDocument2* document)
{
    RemoveXMLAttribute(SelectFirst(document, L"//FDT"), L"defaultFunctionId", kFunctionsDocument, LOG_LEVEL_INFO);
    for (const CComPtr<IXMLDOMNode>& list : SelectAll(document, L"(//Functions|//StandardFunctions)"))
        RemoveXMLAttribute(list, L"moduleId", kFunctionsDocument, LOG_LEVEL_INFO);
    // The functions are queried only after the groups have been replaced, so that query sees the
    // document's current elements and not ones that are already detached.
    for (const CComPtr<IXMLDOMNode>& group : SelectAll(document, L"//StandardFunctions"))
        ConvertStandardElement(group, L"Functions", false);
    for (const CComPtr<IXMLDOMNode>& function : SelectAll(document, L"//StandardFunction"))
        ConvertStandardElement(function, L"Function", true);
    // Runs after the conversion, so it also covers the new Function elements. Ids outside the list
    // stay.
    for (const CComPtr<IXMLDOMNode>& id :
         SelectAll(document, L"//Function/appId:FDTApplicationIds/appId:ApplicationId"))
        if (IsOneOf(CXMLUtilities::GetAttributeValue(id, L"", L"applicationId", false), kApplicationIds_1_2_1))
            RemoveXMLElement(id, kFunctionsDocument, LOG_LEVEL_WARNING);
}

// The steps share one try block: an exception that reaches it skips the rest of this device type's
// edits.
void CXMLTagFilter_1_2::FilterDeviceTypeInformation(IXMLDOMNode* deviceType)
{
    if (!deviceType)
        return;
    try {
        RemoveXMLAttribute(deviceType, L"deviceTypeInformationPath", kDeviceTypeDocument, LOG_LEVEL_INFO);
        if (IsOneOf(CXMLUtilities::GetAttributeValue(deviceType, L"", L"classificationId", false),
                    kClassifications_1_2_1))
            RemoveXMLAttribute(deviceType, L"classificationId", kDeviceTypeDocument, LOG_LEVEL_INFO);
        RemoveXMLAttribute(deviceType, L"dtmDevTypeID", kDeviceTypeDocument, LOG_LEVEL_INFO);
        RemoveXMLAttribute(deviceType, L"dtmDevTypeIDVersion", kDeviceTypeDocument, LOG_LEVEL_INFO);
        // The point in ".//" keeps the search inside this device type; "//" would start at the
        // document's root and reach the others too.
        RemoveEach(deviceType, L".//fdt:BusCategories/fdt:BusCategory/fdt:PhysicalLayer", kDeviceTypeDocument,
                   LOG_LEVEL_INFO);

        // One icon stays: the first without a graphic state, else the first one without its state.
        const std::vector<CComPtr<IXMLDOMNode>> icons = SelectAll(deviceType, L".//fdt:DeviceIcon");
        // Must be known before the loop: an icon with a state may go only if a plain one exists,
        // and that one can come later.
        const bool hasPlainIcon = SelectFirst(deviceType, L".//fdt:DeviceIcon[not(@deviceGraphicState)]") != nullptr;
        bool kept = false;
        for (const CComPtr<IXMLDOMNode>& icon : icons) {
            const bool plain = SelectFirst(icon, L"@deviceGraphicState") == nullptr;
            // With the states x, none, none the second icon stays and the others go. With x, y the
            // first stays but loses its state, and the second goes.
            if (!kept && (plain || !hasPlainIcon)) {
                if (!hasPlainIcon)
                    RemoveXMLAttribute(icon, L"deviceGraphicState", kDeviceTypeDocument, LOG_LEVEL_INFO);
                kept = true;
                continue;
            }
            RemoveXMLElement(icon, kDeviceTypeDocument, LOG_LEVEL_INFO);
        }

        RemoveFirst(deviceType, L".//fdt:DtmDocuments", kDeviceTypeDocument, LOG_LEVEL_INFO);
        RemoveEach(deviceType, L".//fdt:DeviceBitmap", kDeviceTypeDocument, LOG_LEVEL_INFO);
        RemoveFirst(deviceType, L".//fdt:ClassificationIds", kDeviceTypeDocument, LOG_LEVEL_INFO);
        RemoveFirst(deviceType, L".//fdt:DataSetFormats", kDeviceTypeDocument, LOG_LEVEL_INFO);
        // Matches come in document order, so a DeviceTypeVariants element is found before the
        // variants inside it and takes them along.
        RemoveFirst(deviceType, L"(.//fdt:DeviceTypeVariants|.//fdt:DeviceTypeVariant)", kDeviceTypeDocument,
                    LOG_LEVEL_INFO);
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CXMLTagFilter_1_2::FilterDeviceTypeInformation", GetTag())
}
