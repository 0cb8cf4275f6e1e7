/*
 * Keeps the DTM's functions in two forms, owned entry objects in a map by function id and elements
 * in the functions document for the frame. The Add methods write the element through Write and
 * register the entry. The document is built when Document is first called; writes made earlier
 * wait and are then replayed in order. GetXML copies the entries' current marks into the elements
 * before it returns the text. A function call from the frame is reduced to an id, checked against
 * the document and passed to the entry or the callback. Initialize comes first, because entries
 * receive the pointers it stores.
 */
#include "dtmframework/documents/FunctionManagerImpl.h"

#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/FunctionActiveX.h"
#include "dtmframework/documents/FunctionBase.h"
#include "dtmframework/documents/FunctionDocument.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"

#include <string>
#include <vector>

using documents_detail::NodeXml;
using documents_detail::Rethrowing;
using documents_detail::SelectFirst;
using dom_calls::Check;

namespace {

constexpr FrameworkErrorCode kInvalidKey = 523;
constexpr FrameworkErrorCode kInvalidXmlFormat = 526;
constexpr FrameworkErrorCode kFunctionNotFound = 530;
constexpr FrameworkErrorCode kInvalidProgId = 535;

// Has to equal the default namespace of Template, since AppendFunctionElement creates its elements
// in it; with another value they would not belong to the same vocabulary as their parent.
const wchar_t* const kFunctionsNamespace = L"x-schema:DTMFunctionsSchema.xml";
const wchar_t* const kApplicationIdNamespace = L"x-schema:FDTApplicationIdSchema.xml";
const wchar_t* const kFunctionCallNamespace = L"x-schema:DTMFunctionCallSchema.xml";
const wchar_t* const kOperationPhaseNamespace = L"x-schema:FDTOperationPhaseSchema.xml";

_bstr_t Decimal(LONG value)
{
    return CConversions::to_string(static_cast<int>(value));
}

_bstr_t Flag(bool value)
{
    return _bstr_t(value ? L"1" : L"0");
}

void SetAttribute(IXMLDOMNode* element, const wchar_t* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(element, L"", name, value);
}

// Every element that carries the function id (the id is a number, so the query stays fixed).
std::vector<CComPtr<IXMLDOMNode>> ElementsOfFunction(IXMLDOMNode* document, LONG functionId)
{
    const _bstr_t query = _bstr_t(L"//*[@functionId='") + Decimal(functionId) + L"']";
    return documents_detail::SelectAll(document, query);
}

// The appId:ApplicationId element of the application id, inserted nowhere.
CComPtr<IXMLDOMNode> CreateApplicationIdElement(IXMLDOMDocument* document, LONG applicationId)
{
    CComPtr<IXMLDOMNode> element =
        documents_detail::CreateElementNS(document, L"appId:ApplicationId", kApplicationIdNamespace);
    if (!element)
        _com_issue_error(E_FAIL);
    SetAttribute(element, L"applicationId", FdtApplicationIdToText(applicationId));
    return element;
}

} // namespace

CFunctionManagerImpl::~CFunctionManagerImpl()
{
    Clear();
}

// Supplies the empty Functions element under which AppendFunctionElement places new entries, and
// declares the fdt and appId prefixes that the appended elements and attributes use.
const wchar_t* CFunctionManagerImpl::Template()
{
    return L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
           L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml' >\t"
           L"<Functions label='{dtmFunctions}' fdt:name='' help=''>\t"
           L"</Functions></FDT>";
}

// Both attributes are present but empty, so that BuildFunctionCall can address them by path and
// fill in their values.
const wchar_t* CFunctionManagerImpl::FunctionCallTemplate()
{
    return L"<?xml version='1.0'?>         "
           L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml' "
           L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml' xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' >"
           L"         <FDTFunctionCall func:functionId='' ops:operationPhase='' />         </FDT>";
}

// Entries registered before a repeated call stay in the map with the status and UI manager they
// were given, while the waiting writes are dropped, so the new document starts without their
// elements.
void CFunctionManagerImpl::Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                                      IDTMBaseCallback* callback)
{
    m_pStatus = status;
    m_pNotification = notification;
    m_pUIManager = uiManager;
    m_pCallback = callback;
    m_pDocument = nullptr;
    // Most instances never show their functions: the document is made when first needed.
    m_pendingSteps.clear();
    // Pending with a null document means "build on demand"; not pending with a null document means
    // not initialized or cleared, and Document then returns null.
    m_documentPending = true;
}

IXMLDOMDocument2* CFunctionManagerImpl::Document()
{
    // If the template fails to load, the flag and the waiting steps are untouched and the next
    // call tries again.
    if (m_documentPending) {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(_bstr_t(Template()), false, &g_NullNamespaceManager);
        m_pDocument = document;
        // Must be cleared, and the document stored, before the steps run: they call Document
        // themselves and would otherwise load the template again without end.
        m_documentPending = false;
        // The steps are moved out first, so the loop runs over a list that nothing else can
        // change; a Write made during the replay is executed at once because the flag is already
        // down.
        const std::vector<std::function<void()>> steps = std::move(m_pendingSteps);
        m_pendingSteps.clear();
        for (const std::function<void()>& step : steps)
            step();
    }
    return m_pDocument;
}

// Runs the step now or queues it behind the earlier ones, so elements appear in the order of the
// Add calls either way. A queued step outlives its caller, so it must capture its arguments by
// value.
void CFunctionManagerImpl::Write(std::function<void()> step)
{
    if (m_documentPending)
        m_pendingSteps.push_back(std::move(step));
    else
        step();
}

void CFunctionManagerImpl::Clear()
{
    // The map holds raw owning pointers, so the entries are deleted by hand. Pointers returned by
    // the Add methods are invalid from here on.
    for (auto& entry : m_functions)
        delete entry.second;
    m_functions.clear();
    m_pDocument = nullptr;
    m_pendingSteps.clear();
    m_documentPending = false;
}

LONG CFunctionManagerImpl::GetOperationPhase(const _bstr_t& operationState)
{
    return Rethrowing(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::GetOperationPhase"), [&] {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(operationState, false, &g_FdtCommonNamespaceManager);
        // The text is loaded without validation, unlike a function call, so this check on the
        // namespace comes before the phase is read.
        GetXMLLoader()->CheckNamespace(document, kOperationPhaseNamespace);
        return ParseFdtOperationPhase(CXMLUtilities::GetNodeValue(document, L"//@operationPhase", false));
    });
}

LONG CFunctionManagerImpl::GetFunctionId(const _bstr_t& functionCall)
{
    return Rethrowing(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::GetFunctionId"), [&]() -> LONG {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(functionCall, true, &g_FdtCommonNamespaceManager);
        GetXMLLoader()->CheckNamespace(document, kFunctionCallNamespace);
        CComPtr<IXMLDOMNode> id = SelectFirst(document, L"//@func:functionId");
        // A call without a function id yields 0, which the callers then look up like any other id
        // and normally fail to find.
        if (!id)
            return 0;
        CComBSTR text;
        Check(id->get_text(&text));
        _variant_t value(_bstr_t(platform::ToWString(text.m_str).c_str()));
        VARIANT number;
        VariantInit(&number);
        // Turns the text into a number, "251" into 251. Text that is no number fails the
        // conversion and Check raises the error. The result is a plain VT_I4, so the variant needs
        // no clearing.
        Check(VariantChangeType(&number, &value, 0, VT_I4));
        return number.lVal;
    });
}

IFunction* CFunctionManagerImpl::FindFunction(LONG functionId)
{
    auto it = m_functions.find(functionId);
    return it == m_functions.end() ? nullptr : it->second;
}

IFunction* CFunctionManagerImpl::FindFunctionForCall(const _bstr_t& functionCall)
{
    return FindFunction(GetFunctionId(functionCall));
}

_bstr_t CFunctionManagerImpl::GetXML(const _bstr_t& operationState)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CFunctionManagerImpl::GetXML");
    return Rethrowing(location, [&] {
        if (!Document())
            throw CBaseException(location, FrameworkError::ClassNotInitialized, L"");
        const LONG phase = GetOperationPhase(operationState);
        UpdateFunctions(phase);
        // The callback comes after the entries' marks are written and before the text is taken, so
        // what it changes in the document overrides the entries and reaches the frame.
        if (m_pCallback)
            m_pCallback->Callback_GetFunctionInfo(Document(), phase);
        return NodeXml(Document());
    });
}

void CFunctionManagerImpl::UpdateFunctions(LONG operationPhase)
{
    for (auto& [id, entry] : m_functions) {
        // Document functions are separated by type, because their elements are matched by node id
        // and have texts to refresh but no Status marks.
        if (auto* document = dynamic_cast<CFunctionDocument*>(entry))
            UpdateDocumentNode(document);
        else
            UpdateFunctionNode(entry, operationPhase);
    }
}

// Writes the marks into each element that carries the entry's id, and does nothing when a loaded
// template has no such element.
void CFunctionManagerImpl::UpdateFunctionNode(IFunction* entry, LONG operationPhase)
{
    if (!Document())
        _com_issue_error(E_POINTER);
    for (const CComPtr<IXMLDOMNode>& element : ElementsOfFunction(Document(), entry->GetId())) {
        CXMLUtilities::SetNodeValue(element, L"Status/@enabled", Flag(entry->IsEnabled(operationPhase)));
        CXMLUtilities::SetNodeValue(element, L"Status/@visible", Flag(entry->IsVisible(operationPhase)));
        CXMLUtilities::SetNodeValue(element, L"Status/@checked", Flag(entry->IsChecked(operationPhase)));
        // AppendFunction leaves the label empty, so the text shown to the user arrives here.
        // Standard functions get no label key and are skipped.
        if (entry->HasLabel())
            CXMLUtilities::SetNodeValue(element, L"./@label", entry->GetLabel());
        if (entry->HasName())
            CXMLUtilities::SetNodeValue(element, L"./@fdt:name", entry->GetName());
    }
}

// Walks the Document elements, passes over those without a node id or with a different one, and
// updates each match. The texts are fetched in the current language and replace the keys that
// AppendDocument wrote.
void CFunctionManagerImpl::UpdateDocumentNode(CFunctionDocument* entry)
{
    if (!Document())
        _com_issue_error(E_POINTER);
    const _bstr_t nodeId = entry->GetNodeId();
    for (const CComPtr<IXMLDOMNode>& element : documents_detail::SelectAll(Document(), L"//Document")) {
        // The node id is compared as a value, never built into a query.
        if (!SelectFirst(element, L"@fdt:nodeId") ||
            CXMLUtilities::GetNodeValue(element, L"@fdt:nodeId", false) != nodeId)
            continue;
        CXMLUtilities::SetNodeValue(element, L"@label", entry->GetLabel());
        CXMLUtilities::SetNodeValue(element, L"@help", entry->GetHelp());
        CXMLUtilities::SetNodeValue(element, L"@path", entry->GetPath());
        CXMLUtilities::SetNodeValue(element, L"./OpenWith/@programName", entry->GetProgramName());
    }
}

void CFunctionManagerImpl::RegisterFunction(IFunction* entry)
{
    if (!entry)
        _com_issue_error(E_POINTER);
    LONG id = 0;
    // GetId belongs inside the block because it can throw: a document function whose node id holds
    // no number fails there, and the entry still has to be deleted.
    try {
        id = entry->GetId();
        if (m_functions.count(id))
            throw CBaseException(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::RegisterFunction"), kInvalidKey, L"");
    } catch (...) {
        delete entry; // the manager owns the entry from the call on
        throw;
    }
    // Control functions derive from CFunctionBase and are covered as well; document functions do
    // not depend on the state and get no status.
    if (auto* base = dynamic_cast<CFunctionBase*>(entry))
        base->SetStatus(m_pStatus);
    m_functions[id] = entry;
}

void CFunctionManagerImpl::Load(const _bstr_t& source, bool fromFile)
{
    // Loading comes before any member is changed, so a source that fails to load leaves the former
    // document and the waiting writes in place.
    CComPtr<IXMLDOMDocument2> document =
        fromFile ? GetXMLLoader()->LoadFromFile(source, false, &g_FdtCommonNamespaceManager)
                 : GetXMLLoader()->LoadFromString(source, false, &g_FdtCommonNamespaceManager);
    // The loaded template replaces the document, made or still to be made.
    m_pendingSteps.clear();
    m_documentPending = false;
    // Functions added before this point keep their entries, but have an element in the new
    // document only if the template itself contains one with their id.
    m_pDocument = document;
    Translate();
}

void CFunctionManagerImpl::LoadTemplate(const _bstr_t& xml)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::LoadTemplate"), [&] { Load(xml, false); });
}

void CFunctionManagerImpl::LoadTemplateFromFile(const _bstr_t& path)
{
    Rethrowing(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::LoadTemplateFromFile"), [&] { Load(path, true); });
}

void CFunctionManagerImpl::Translate()
{
    Rethrowing(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::Translate"), [&] {
        CTranslator translator;
        translator.TranslateAttributeValues(m_pDocument);
    });
}

CComPtr<IXMLDOMDocument2> CFunctionManagerImpl::GetDocument()
{
    return Document();
}

// Reads the marks in the document instead of asking the entry, so the answer is as old as the last
// UpdateFunctions. AppendStatus writes enabled as 0, so a newly added function is refused until
// the marks have been refreshed once.
void CFunctionManagerImpl::CheckFunctionAvailable(LONG functionId, bool forPrinting)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CFunctionManagerImpl::CheckFunctionAvailable");
    bool available = false;
    try {
        if (!Document())
            _com_issue_error(E_POINTER);
        const std::vector<CComPtr<IXMLDOMNode>> elements = ElementsOfFunction(Document(), functionId);
        if (!elements.empty()) {
            // When several elements share the id, the first one in the document decides.
            IXMLDOMNode* element = elements.front();
            if (forPrinting)
                available =
                    CXMLUtilities::GetNodeValue(element, L"./@printable", false) == _bstr_t(L"1") ||
                    CXMLUtilities::GetNodeValue(element, L"./@printableStandardFunction", false) == _bstr_t(L"1");
            else
                available = CXMLUtilities::GetNodeValue(element, L"./Status/@enabled", false) == _bstr_t(L"1");
        }
    } catch (...) {
        // Any failure while reading is logged and then treated like a missing mark, so the caller
        // sees the same error 530 in both cases.
        LogCurrentException(location);
        available = false;
    }
    if (!available)
        throw CBaseException(location, kFunctionNotFound, Decimal(functionId));
}

void CFunctionManagerImpl::ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall)
{
    const LONG id = GetFunctionId(functionCall);
    CheckFunctionAvailable(id, false);
    IFunction* entry = FindFunction(id);
    // This test has to precede the one for commands: CFunctionActiveX implements both interfaces,
    // and with the order reversed its control would be opened instead of the call being refused.
    if (dynamic_cast<IFunctionActiveXInfo*>(entry))
        throw CBaseException(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::ExecuteFunction"), kFunctionNotFound,
                             Decimal(id) + L" (is user interface!)");
    // The command signals the end of the function itself, so the code below must not run after it.
    // A null entry, possible when only the template knows the id, fails both casts and goes on to
    // the callback.
    if (auto* command = dynamic_cast<IFunctionCommand*>(entry)) {
        command->Execute(invokeId, m_pNotification);
        return;
    }
    bool result = false;
    bool handled = false;
    // Holds an exception from the callback, so that the frame can still be told of the end before
    // the error goes on to the caller.
    CBaseException kept;
    if (m_pCallback) {
        try {
            result = m_pCallback->Callback_ExecuteFunction(id, invokeId, _bstr_t(L""), handled);
        }
        FRAMEWORK_CATCH_CAPTURE(L"CFunctionManagerImpl::ExecuteFunction", kept)
    }
    // With handled set, the event is left to the callback. If the callback throws before setting
    // it, the frame receives false here and the exception follows below.
    if (!handled && m_pNotification)
        m_pNotification->SignalFunctionFinished(invokeId, kept.IsSet() ? false : result);
    if (kept.IsSet())
        kept.Rethrow(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::ExecuteFunction"));
}

_bstr_t CFunctionManagerImpl::FindActiveXProgId(const _bstr_t& functionCall)
{
    // The cast gives null for an unknown id and for a function without a control, so both end in
    // the same error, which carries the whole call text.
    if (auto* info = dynamic_cast<IFunctionActiveXInfo*>(FindFunctionForCall(functionCall)))
        return info->GetProgId();
    throw CBaseException(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::FindActiveXProgId"), kFunctionNotFound,
                         functionCall);
}

_bstr_t CFunctionManagerImpl::FindActiveXClassId(const _bstr_t& functionCall)
{
    const _bstr_t progId = FindActiveXProgId(functionCall);
    CLSID classId{};
    if (FAILED(CLSIDFromProgID(progId.c_str(), &classId)))
        throw CBaseException(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::FindActiveXClassId"), kInvalidProgId, progId);
    wchar_t text[64] = {};
    // The count includes the terminating null: 39 for a GUID in braces. Starting after the first
    // brace and taking 39 - 3 = 36 characters leaves the bare text. A result of 0 would mean that
    // the buffer was too small.
    const int written = StringFromGUID2(classId, text, 64);
    if (written < 3)
        _com_issue_error(E_FAIL);
    // The braced text without its braces.
    return _bstr_t(std::wstring(text + 1, static_cast<std::size_t>(written - 3)).c_str());
}

_bstr_t CFunctionManagerImpl::GetFunctionCall(LONG functionId, bool check, LONG operationPhase, LONG applicationId)
{
    // Without the check a call is built for any id, registered or not.
    if (check)
        CheckFunctionAvailable(functionId, false);
    return BuildFunctionCall(functionId, operationPhase, applicationId);
}

_bstr_t CFunctionManagerImpl::GetPrintFunctionCall(LONG functionId, bool check, LONG operationPhase, LONG applicationId)
{
    // Differs from GetFunctionCall in testing the printable marks, so a disabled function can
    // still be printed.
    if (check)
        CheckFunctionAvailable(functionId, true);
    return BuildFunctionCall(functionId, operationPhase, applicationId);
}

_bstr_t CFunctionManagerImpl::BuildFunctionCall(LONG functionId, LONG operationPhase, LONG applicationId)
{
    // A fresh document is loaded for each call, so the functions document is not touched.
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(_bstr_t(FunctionCallTemplate()), false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> call = SelectFirst(document, L"//FDTFunctionCall");
    if (!call)
        _com_issue_error(E_FAIL);
    CXMLUtilities::SetNodeValue(call, L"@func:functionId", Decimal(functionId));
    CXMLUtilities::SetNodeValue(call, L"@ops:operationPhase", FdtOperationPhaseToText(operationPhase));
    // Application id 0 stands for none and leaves the call without an ApplicationId child.
    if (applicationId != 0)
        CXMLUtilities::AppendChild(call, CreateApplicationIdElement(document, applicationId), false, true);
    return NodeXml(document);
}

_bstr_t CFunctionManagerImpl::GetApplicationIdLabel(LONG applicationId)
{
    if (applicationId == 0)
        return GetLanguageText(L"fdtNotSupported");
    // Ids 1 to 16 have a language text; another number, such as 17, is shown as "17".
    if (applicationId >= 1 && applicationId <= 16)
        return GetLanguageText(FdtApplicationIdToText(applicationId));
    return Decimal(applicationId);
}

// Appends the element first and returns it for the caller to fill in; attributes set afterwards
// land in the document because it is the same node.
CComPtr<IXMLDOMNode> CFunctionManagerImpl::AppendFunctionElement(const wchar_t* name)
{
    if (!Document())
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> functions = SelectFirst(m_pDocument, L"//Functions");
    // Can happen after a template was loaded that has no Functions element; the built-in one
    // contains it.
    if (!functions)
        throw CBaseException(FRAMEWORK_LOCATION(L"CFunctionManagerImpl::AppendFunctionElement"), kInvalidXmlFormat,
                             L"Functions");
    CComPtr<IXMLDOMNode> element = documents_detail::CreateElementNS(m_pDocument, name, kFunctionsNamespace);
    if (!element)
        _com_issue_error(E_FAIL);
    CComPtr<IXMLDOMNode> appended;
    Check(functions->appendChild(element, &appended));
    return element;
}

void CFunctionManagerImpl::AppendStatus(IXMLDOMNode* element)
{
    CComPtr<IXMLDOMNode> status = documents_detail::CreateElementNS(m_pDocument, L"Status", kFunctionsNamespace);
    if (!status)
        _com_issue_error(E_FAIL);
    // The flags begin at 0 and hold that value until UpdateFunctionNode writes the entry's own
    // marks.
    for (const wchar_t* flag : {L"toggle", L"checked", L"hidden", L"enabled", L"separator"})
        SetAttribute(status, flag, L"0");
    CComPtr<IXMLDOMNode> appended;
    Check(element->appendChild(status, &appended));
}

void CFunctionManagerImpl::AppendFunction(LONG functionId, const _bstr_t& label, bool printable, bool hasGui)
{
    CComPtr<IXMLDOMNode> element = AppendFunctionElement(L"Function");
    // The label key serves as the name and stays there, since CFunctionBase reports no name of its
    // own; the label attribute below is filled in by UpdateFunctions.
    SetAttribute(element, L"fdt:name", label);
    SetAttribute(element, L"help", L"");
    SetAttribute(element, L"printable", Flag(printable));
    SetAttribute(element, L"label", L"");
    SetAttribute(element, L"hasGUI", Flag(hasGui));
    if (hasGui)
        SetAttribute(element, L"resizable", L"1");
    SetAttribute(element, L"functionId", Decimal(functionId));
    AppendStatus(element);
}

template <class Entry> Entry* CFunctionManagerImpl::Register(Entry* entry)
{
    // Ownership passes with the call, even if it throws, so callers can hand in a new object
    // directly. The pointer returned is for setting up the entry and must not be deleted.
    RegisterFunction(entry);
    return entry;
}

CFunctionBase* CFunctionManagerImpl::AddFunction(LONG functionId, const _bstr_t& label, LONG availability,
                                                 bool printable)
{
    Write([this, functionId, label, printable] { AppendFunction(functionId, label, printable, false); });

    // The entry is set up after registration and takes effect at the next UpdateFunctions, which
    // reads its availability and label.
    CFunctionBase* entry = Register(new CFunctionBase(functionId));
    entry->SetAvailability(availability);
    entry->SetLabel(label);
    return entry;
}

CFunctionActiveX* CFunctionManagerImpl::AddActiveXFunction(LONG functionId, const _bstr_t& label, const _bstr_t& progId,
                                                           LONG availability, bool printable)
{
    Write([this, functionId, label, printable] { AppendFunction(functionId, label, printable, true); });

    // The UI manager stored at this moment goes into the entry; a later Initialize does not change
    // it there.
    CFunctionActiveX* entry = Register(new CFunctionActiveX(functionId, progId, m_pUIManager));
    entry->SetAvailability(availability);
    entry->SetLabel(label);
    return entry;
}

void CFunctionManagerImpl::AppendStandardFunction(LONG functionId, LONG applicationId, const _bstr_t& name,
                                                  bool printable)
{
    CComPtr<IXMLDOMNode> element = AppendFunctionElement(L"StandardFunction");
    SetAttribute(element, L"fdt:name", name);
    SetAttribute(element, L"help", L"");
    // The print mark has a different attribute name than on a Function element, which is why
    // CheckFunctionAvailable looks at both.
    SetAttribute(element, L"printableStandardFunction", Flag(printable));
    SetAttribute(element, L"functionId", Decimal(functionId));
    AppendStatus(element);
    CComPtr<IXMLDOMNode> appended;
    Check(element->appendChild(CreateApplicationIdElement(Document(), applicationId), &appended));
}

CFunctionActiveX* CFunctionManagerImpl::AddStandardFunction(LONG functionId, LONG applicationId, const _bstr_t& progId,
                                                            LONG availability, bool printable)
{
    // The name in the language of the moment of the call.
    Write([this, functionId, applicationId, name = GetApplicationIdLabel(applicationId), printable] {
        AppendStandardFunction(functionId, applicationId, name, printable);
    });

    CFunctionActiveX* entry = Register(new CFunctionActiveX(functionId, progId, m_pUIManager));
    // No label key is set, so UpdateFunctionNode leaves the label alone and the function is known
    // by the name written with its element.
    entry->SetAvailability(availability);
    return entry;
}

void CFunctionManagerImpl::SetDefaultFunctionId(LONG functionId)
{
    // Tested before Write, because with nothing pending the step would run at once on a null
    // document. While the document is pending, the value waits in the queue like the added
    // elements.
    if (!m_documentPending && !m_pDocument)
        _com_issue_error(E_POINTER);
    Write([this, functionId] {
        CXMLUtilities::SetAttributeValue(Document(), L"//FDT", L"defaultFunctionId", Decimal(functionId));
    });
}

void CFunctionManagerImpl::AppendDocument(const _bstr_t& nodeId, const _bstr_t& label, const _bstr_t& help,
                                          const _bstr_t& path, const _bstr_t& program)
{
    CComPtr<IXMLDOMNode> element = AppendFunctionElement(L"Document");
    // The texts are stored as the keys they were passed as; UpdateDocumentNode later replaces them
    // with language texts and the full path.
    SetAttribute(element, L"label", label);
    SetAttribute(element, L"help", help);
    SetAttribute(element, L"path", path);
    SetAttribute(element, L"fdt:nodeId", nodeId);
    CComPtr<IXMLDOMNode> openWith = documents_detail::CreateElementNS(Document(), L"OpenWith", kFunctionsNamespace);
    if (!openWith)
        _com_issue_error(E_FAIL);
    SetAttribute(openWith, L"programName", program);
    CComPtr<IXMLDOMNode> appended;
    Check(element->appendChild(openWith, &appended));
}

void CFunctionManagerImpl::AddDocumentFunction(const _bstr_t& nodeId, const _bstr_t& label, const _bstr_t& help,
                                               const _bstr_t& path, const _bstr_t& program, const _bstr_t& folder)
{
    Write([this, nodeId, label, help, path, program] { AppendDocument(nodeId, label, help, path, program); });

    // The folder goes to the entry alone, where GetPath joins it with the path text. The id comes
    // from the node id, so "UINT251" takes key 251 in the same map as the other functions and
    // fails with 523 if that key is in use.
    Register(new CFunctionDocument(nodeId, label, help, path, program, folder));
}
