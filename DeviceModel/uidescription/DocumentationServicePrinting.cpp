// User-interface documentations: a control's print layout documented screen by screen, every
// navigation entry a nested group and every parameter of its view a document variable, the
// parameters of each screen read from the device first when the frame prints online.
#include "DeviceModel/commands/CommandBasedCommunication.h"
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/CommandSelector.h"
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/TabContainerMenuItem.h"
#include "DeviceModel/uidescription/UIServiceBase.h"
#include "dtmframework/base/DTMBase.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/Documentation.h"
#include "dtmframework/documents/FunctionManager.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/ProgressTicker.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <stdexcept>
#include <string>

using namespace layout_xml;

namespace {

// Layouts use plain element names, so they are parsed with the null namespace manager, unlike the
// FDT documents. A text that does not load throws.
CComPtr<IXMLDOMDocument2> LoadLayout(const _bstr_t& text)
{
    return GetXMLLoader()->LoadFromString(text, false, &g_NullNamespaceManager);
}

// A tag that names a parameter: its unsigned decimal number (a negative id is written as its two's
// complement). Method buttons carry their method's name and pictures an empty tag: no id.
bool ParameterIdOfTag(const std::wstring& tag, LONG& id)
{
    // The explicit empty test is needed because all_of is true for an empty range. Signs, spaces
    // and letters are refused here too, so a tag such as "Reset1" does not reach the conversion.
    if (tag.empty() || !std::all_of(tag.begin(), tag.end(), [](wchar_t c) { return std::iswdigit(c) != 0; }))
        return false;
    try {
        // Going through unsigned long lets in the upper half of the range: "4294967295" becomes
        // -1. If the conversion throws, the tag counts as no id.
        id = static_cast<LONG>(CConversions::to_ulong(tag.c_str(), 10));
        return true;
    } catch (...) {
        return false;
    }
}

// The parameter ids of the tags, each once, in document order.
void CollectParameterTags(IXMLDOMNode* view, std::vector<LONG>& ids)
{
    // The path expects a document whose root is GenericView and takes that element's direct
    // children only. Tags 7, 3, 7 yield the ids 7, 3.
    ForEach(view, L"./GenericView/*/@tag", [&](IXMLDOMNode* tag) {
        CComBSTR text;
        Check(tag->get_text(&text));
        LONG id = 0;
        if (ParameterIdOfTag(_bstr_t(text).wstr(), id) && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    });
}

// The item of a printed view in the layout's own tree: menus that share a bit with the mask, and
// the pages of tab containers, whose views the documentation also walks.
IMenuItem* FindPrintedItem(IMenuItem* item, LONG viewId, DWORD userMask)
{
    if (!item)
        return nullptr;
    // A tab page is accepted whatever its mask; for other items one common bit is enough, so mask
    // 6 matches user mask 2. The mask decides on a match only: the search also goes down through
    // items it rejects.
    const bool page = dynamic_cast<CTabContainerMenuItem*>(item->GetParent()) != nullptr;
    if (item->GetId() == viewId && (page || (item->GetUserMask() & userMask) != 0))
        return item;
    if (auto* container = dynamic_cast<CTabContainerMenuItem*>(item)) {
        for (LONG i = 0; i < container->GetTabPageCount(); ++i)
            if (IMenuItem* found = FindPrintedItem(container->GetTabPage(i), viewId, userMask))
                return found;
    }
    for (LONG i = 0; i < item->GetChildCount(); ++i)
        if (IMenuItem* found = FindPrintedItem(item->GetChild(i), viewId, userMask))
            return found;
    return nullptr;
}

// Stops and deletes the ticker however the documentation ends.
class TickerScope {
public:
    explicit TickerScope(CProgressTicker* ticker) : m_ticker(ticker) {}
    TickerScope(const TickerScope&) = delete;
    TickerScope& operator=(const TickerScope&) = delete;
    // Can run during stack unwinding, where an escaping exception would end the program, so
    // everything thrown while stopping is swallowed. The unique_ptr deletes the ticker after this
    // body, once it has been stopped.
    ~TickerScope()
    {
        if (!m_ticker)
            return;
        try {
            m_ticker->StopProgress(true);
            m_ticker->Terminate();
        } catch (...) {
        }
    }

private:
    std::unique_ptr<CProgressTicker> m_ticker;
};

} // namespace

// Resolves the control that the function opens, fetches its layout and writes one group per
// navigation entry into the document. Missing collaborators become exceptions, which are captured
// so that the ticker is stopped first, and then rethrown for GetDocumentation to log and signal.
_bstr_t CDocumentationService::GetDocumentationForUserInterface(LONG functionId, CDocumentation& document,
                                                                bool readFromDevice)
{
    LONG uiKind = 0;
    GetUIKind(functionId, uiKind);
    const bool online = IsOnlineUIKind(uiKind);
    // Reading applies only to the online data set; for other kinds a request to read is ignored.
    // The flag is a member because DocumentNavigationEntry switches it off after a failed read.
    m_bReadFromDevice = readFromDevice && online;
    // Each command is read once per documentation, whatever earlier reads left marked.
    m_readCommands.clear();
    m_readParameters.clear();
    CBaseException error;
    {
        CProgressTicker* ticker = m_pDTMNotification ? CProgressTicker::Create() : nullptr;
        TickerScope scope(ticker);
        try {
            if (!m_pParameters)
                throw std::logic_error("There are no data sets to document");
            IVirtualMemory* dataSet = m_pParameters->GetDataSet(online ? 2 : 1);
            if (!m_pFunctionManager)
                throw std::logic_error("There is no function manager for the control of the documentation");
            if (!m_pUIService)
                throw std::logic_error("There is no UI service for the layouts of the documentation");
            const _bstr_t functionCall = m_pFunctionManager->GetFunctionCall(functionId, false, 0, 0);
            const _bstr_t progId = m_pFunctionManager->FindActiveXProgId(functionCall);
            if (ticker && ticker->Initialize(m_pDTMNotification, nullptr, true))
                ticker->RunProgress(1500, static_cast<SHORT>(1),
                                    GetLanguageText(L"DOCUMENTATION_PREPARE_DOCUMENTATION_PROGRESS_TITLE"));
            CUserInfo* userInfo = m_pDTMBase ? m_pDTMBase->GetUserInfo() : nullptr;
            CComPtr<IXMLDOMDocument2> layout =
                LoadLayout(m_pUIService->GetLayoutDescription(userInfo, progId, online ? 2 : 1));
            // The path selects just the top entries. DocumentNavigationEntry descends to their
            // children itself, so selecting deeper ones here would print them twice.
            std::vector<CComPtr<IXMLDOMNode>> entries;
            ForEach(layout, L"//NavigationArea/Entry", [&](IXMLDOMNode* entry) { entries.emplace_back(entry); });
            for (const CComPtr<IXMLDOMNode>& entry : entries)
                DocumentNavigationEntry(entry, document, dataSet, uiKind, progId, userInfo);
        }
        FRAMEWORK_CATCH_CAPTURE(L"CDocumentationService::GetDocumentationForUserInterface", error)
    }
    if (error.IsSet())
        error.Rethrow(FRAMEWORK_LOCATION(L"CDocumentationService::GetDocumentationForUserInterface"));
    return document.GetXml();
}

// Recursive over child entries and tab pages. Both normal exits pop the group pushed here, which
// keeps the nesting balanced; after an exception the group stays open, but GetDocumentation then
// abandons the document.
void CDocumentationService::DocumentNavigationEntry(IXMLDOMNode* entry, CDocumentation& document,
                                                    IVirtualMemory* dataSet, LONG uiKind, const _bstr_t& progId,
                                                    CUserInfo* userInfo)
{
    const _bstr_t label = Attribute(entry, L"label");
    _bstr_t viewId(L"0");
    bool entryIsView = false;
    // An assigned application view takes precedence, and its view is sought in the menu layout.
    // With a plain viewId, as tab pages carry, the view is sought in the entry's own document.
    // With neither, view 0 is used.
    if (HasAttribute(entry, L"assignedApplicationViewId")) {
        viewId = Attribute(entry, L"assignedApplicationViewId");
    } else if (HasAttribute(entry, L"viewId")) {
        viewId = Attribute(entry, L"viewId");
        entryIsView = true;
    }
    document.PushVariableList(label);
    const LONG source = IsOnlineUIKind(uiKind) ? 2 : 1;
    const LONG menuId = static_cast<LONG>(CConversions::to_ulong(viewId.GetBSTR(), 10));
    CComPtr<IXMLDOMDocument2> menuLayout =
        LoadLayout(m_pUIService->GetMenuLayoutDescription(userInfo, progId, source, menuId));

    const std::wstring id = viewId.wstr();
    // No parameters are taken from a tabbed container directly: each page goes through this method
    // as an entry of its own and becomes a nested group under this label.
    if (CComPtr<IXMLDOMNode> tabs = Select(menuLayout, L"//ApplicationArea/TabbedContainer[@viewId='" + id + L"']")) {
        std::vector<CComPtr<IXMLDOMNode>> pages;
        ForEach(tabs, L"./GenericView", [&](IXMLDOMNode* page) { pages.emplace_back(page); });
        for (const CComPtr<IXMLDOMNode>& page : pages)
            DocumentNavigationEntry(page, document, dataSet, uiKind, progId, userInfo);
        document.PopVariableList();
        return;
    }

    CComPtr<IXMLDOMNode> view;
    if (entryIsView) {
        CComPtr<IXMLDOMDocument> owner;
        Check(entry->get_ownerDocument(&owner));
        view = Select(owner, L"//GenericView[@viewId='" + id + L"']");
    } else {
        view = Select(menuLayout, L"//ApplicationArea/GenericView[@viewId='" + id + L"']");
    }
    // Ends the whole documentation, not just this entry, in contrast to a missing menu further
    // down, which is logged and passed over.
    if (!view)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDocumentationService::DocumentNavigationEntry"), 558,
                             _bstr_t((L"There is no view " + id + L" to document").c_str()));
    // The view is reloaded as its own document, making GenericView the root that
    // CollectParameterTags expects.
    CComPtr<IXMLDOMDocument2> viewDocument = LoadLayout(Xml(view));
    std::vector<LONG> ids;
    CollectParameterTags(viewDocument, ids);

    // Reads come before the variables are written, so that fresh values can be printed. A failed
    // read clears the flag for the following screens, which then print what the data set holds; a
    // missing connection merely skips this screen's reads and leaves the flag set.
    if (m_bReadFromDevice && m_pDTMBase && IsCommunicationSetState(m_pDTMBase->GetState()))
        m_bReadFromDevice = UploadParametersForOnlinePrinting(ids, dataSet);

    // The XML supplied the ids to read; the variables themselves come from the entries of the menu
    // builder's item tree.
    if (auto* menus = dynamic_cast<CMenuBuilder*>(m_pUIService)) {
        const DWORD userMask = CMenuBuilder::UserLevelMaskOf(userInfo);
        if (IMenuItem* item = FindPrintedItem(menus->GetLayoutRoot(progId), menuId, userMask)) {
            // The values of one screen are printed as one picture of the data set.
            CAutoLock lock(dataSet->GetLock());
            for (LONG i = 0; i < item->GetEntryCount(); ++i)
                if (const MenuEntry* menuEntry = item->GetEntry(i))
                    InsertDocumentVariable(dataSet, document, *menuEntry);
        } else {
            LogError(L"CDocumentationService::DocumentNavigationEntry - the print layout has no menu of the view",
                     viewId);
        }
    } else {
        LogError(L"CDocumentationService::DocumentNavigationEntry - the UI service is no menu builder; the view "
                 L"prints no variables",
                 viewId);
    }

    std::vector<CComPtr<IXMLDOMNode>> children;
    ForEach(entry, L"./Entry", [&](IXMLDOMNode* child) { children.emplace_back(child); });
    for (const CComPtr<IXMLDOMNode>& child : children)
        DocumentNavigationEntry(child, document, dataSet, uiKind, progId, userInfo);
    document.PopVariableList();
}

// Not a pure query: true also records the command or parameter as read, so a second call with the
// same id gives false. Call it only when the read follows at once.
bool CDocumentationService::NeedsReadForPrinting(IVirtualMemory* dataSet, LONG parameterId)
{
    if (!dataSet->HasParameter(parameterId))
        return false;
    // Pictures and collections have no value to read; DTM-local values do not come from the device.
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(dataSet->LookupParameter(parameterId));
    if (!primitive || !primitive->IsDeviceParameter())
        return false;
    auto* commands = dynamic_cast<ICommandBasedCommunication*>(m_pCommunication);
    // Without a command selector the command is unknown, so the parameter id is remembered instead
    // and read once.
    if (!commands || !commands->GetCommandSelector())
        return m_readParameters.insert(parameterId).second;
    if (!commands->GetCommandSelector()->HasReadCommand(parameterId))
        return false;
    // The read sends nothing for these; their command is not taken as read.
    const LONG handling = primitive->GetHandling();
    // Returning before the insert matters: a recorded key would keep another parameter of the same
    // command from triggering the read.
    if (!primitive->IsVisible() || (handling != PARAMETER_HANDLING_READ && handling != PARAMETER_HANDLING_READ_WRITE))
        return false;
    const CCommandIdentifier identifier = commands->GetCommandIdentifierForParameterRead(parameterId);
    std::vector<std::pair<int, int>> presets;
    for (const auto& preset : identifier.m_readPresets)
        if (preset)
            presets.push_back(*preset);
    // If parameters 5 and 9 share command, transaction, index and presets, the insert succeeds for
    // 5 and fails for 9, so one read is requested for both.
    return m_readCommands
        .insert(ReadKey(identifier.m_commandNumber, identifier.m_transactionNumber, identifier.m_indexParameterId,
                        identifier.m_indexValue, presets))
        .second;
}

// Stops at the first failure and reports it to the log and the frame without throwing, so printing
// goes on. With no communication or data set it returns true: nothing failed, and the caller's
// flag stays set.
bool CDocumentationService::UploadParametersForOnlinePrinting(const std::vector<LONG>& parameterIds,
                                                              IVirtualMemory* dataSet)
{
    if (!m_pCommunication || !dataSet)
        return true;
    for (LONG id : parameterIds) {
        CBaseException error;
        try {
            if (NeedsReadForPrinting(dataSet, id))
                m_pCommunication->ReadParameter(id);
        }
        FRAMEWORK_CATCH_CAPTURE(L"CDocumentationService::UploadParametersForOnlinePrinting", error)
        if (error.IsSet()) {
            GetLogger().Log(LOG_LEVEL_ERROR, _bstr_t(L""), error.GetLocation(), error.GetErrorText(),
                            error.GetMessage());
            if (m_pDTMNotification)
                m_pDTMNotification->SignalError(GetLanguageText(L"ERROR_UPLOAD_PRINT"));
            return false;
        }
    }
    return true;
}
