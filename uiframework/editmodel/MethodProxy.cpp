/*
 * Runs the dialog between the user and a method of the DTM. Notifications switch method mode on,
 * bring pages as XML, update them and finally end the mode; user events on a page are written into
 * the kept page document, which goes back whole as the answer when a button is pressed. m_state is
 * 1 during method mode, and m_editAction tells an edit action from a method, since each has its
 * own end. On entry the user level, view and help id are saved, and the end restores them together
 * with the refreshes held back meanwhile. Initialize has to come first, as it obtains the method
 * interface.
 */
#include "uiframework/editmodel/MethodProxy.h"

#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/controls/ButtonControl.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/LocalTime.h"
#include "platform/win32/Messages.h"
#include "uiframework/editmodel/BuiltInViews.h"
#include "uiframework/editmodel/EditModelBase2.h"
#include "uiframework/editmodel/ScreenLock.h"
#include "uiframework/shell/MethodApplicationView.h"
#include "uiframework/shell/TextSplitting.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <vector>

namespace {

constexpr wchar_t kPlanningEngineer[] = L"PlanningEngineer";
constexpr wchar_t kObserver[] = L"observer";
constexpr wchar_t kCancelAction[] = L"CallCancelOnDtm";
constexpr wchar_t kContinueKey[] = L"BUTTON_LABEL_CONTINUE";
constexpr wchar_t kFactoryAccessMethod[] = L"itgihnk_ihidgp_acqnhybm_xqhojh";
constexpr long kUIKind = 2;
// Goes to the edit model's StartTimer. CEditModel::OnTimer tells its timers apart by id, so this
// number has to agree with the one it uses for the status message.
constexpr UINT_PTR kStatusMessageTimerId = 11;
constexpr UINT kResultMessageTime = 10000;
constexpr int kUseSystemTimeBox = 803;

_bstr_t Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    CComPtr<IXMLDOMElement> element;
    if (!node || FAILED(node->QueryInterface(__uuidof(IXMLDOMElement), reinterpret_cast<void**>(&element))))
        return _bstr_t(L"");
    _variant_t value;
    // A missing attribute gives S_FALSE, which counts as success, so the test is for S_OK itself.
    // The caller gets the same empty text for a missing attribute, an empty one and a node that is
    // no element.
    if (element->getAttribute(_bstr_t(name).GetBSTR(), &value) != S_OK || value.vt != VT_BSTR)
        return _bstr_t(L"");
    return _bstr_t(value.bstrVal);
}

void SetAttribute(IXMLDOMNode* node, const wchar_t* name, const _bstr_t& value)
{
    CComPtr<IXMLDOMElement> element;
    ThrowIfFailed(node->QueryInterface(__uuidof(IXMLDOMElement), reinterpret_cast<void**>(&element)));
    ThrowIfFailed(element->setAttribute(_bstr_t(name).GetBSTR(), _variant_t(value)));
}

// The elements of the query whose tag attribute is the tag. The tag is compared as a value, never
// pasted into the query, so that any text (quotes too) finds its element.
std::vector<CComPtr<IXMLDOMNode>> ElementsWithTag(IXMLDOMDocument2* page, const wchar_t* query, const _bstr_t& tag)
{
    std::vector<CComPtr<IXMLDOMNode>> found;
    CComPtr<IXMLDOMNodeList> nodes;
    ThrowIfFailed(page->selectNodes(_bstr_t(query).GetBSTR(), &nodes));
    LONG count = 0;
    ThrowIfFailed(nodes->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> node;
        ThrowIfFailed(nodes->get_item(i, &node));
        if (Attribute(node, L"tag") == tag)
            found.push_back(node);
    }
    return found;
}

_bstr_t Xml(IXMLDOMNode* node)
{
    BSTR xml = nullptr;
    ThrowIfFailed(node->get_xml(&xml));
    // Takes over the string that get_xml allocated instead of copying it.
    return _bstr_t(xml, false);
}

// Raises the errors of CConversions::to_uint for a text that is no unsigned decimal number, so
// callers with free tags must decide first whether a number is to be expected.
ULONG ToUInt(const _bstr_t& text)
{
    return CConversions::to_uint(text.c_str(), 10);
}

void LogWarning(const wchar_t* method, const wchar_t* message, const _bstr_t& details)
{
    GetLogger().Log(LOG_LEVEL_WARNING, L"", FRAMEWORK_LOCATION(method), _bstr_t(message), details);
}

} // namespace

void CMethodProxy::Initialize(IUIController* controller, IZelkParameterAccess* access, CEditModelBase2* editModel)
{
    m_controller = controller;
    m_editModel = editModel;
    // The old interface is let go before the query, so after a second Initialize without access
    // none is left over.
    m_methods.Release();
    if (access) {
        const HRESULT hr = access->QueryInterface(IID_IZelkMethodInteraction, reinterpret_cast<void**>(&m_methods));
        // An access object without method support is accepted here; the first use through
        // Methods() then raises E_POINTER. Other failures are raised at once.
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
    }
    m_state = 0;
}

IZelkMethodInteraction& CMethodProxy::Methods()
{
    if (!m_methods)
        _com_issue_error(E_POINTER);
    return *m_methods;
}

// Asks the method interface for the parameter interface of the same object, so no second pointer
// has to be kept in step. The query's result is not looked at, because an empty pointer covers
// both a failed query and a missing m_methods.
CComPtr<IZelkParameterAccess> CMethodProxy::ParameterAccess()
{
    CComPtr<IZelkParameterAccess> access;
    if (m_methods)
        m_methods->QueryInterface(IID_IZelkParameterAccess, reinterpret_cast<void**>(&access));
    if (!access)
        _com_issue_error(E_POINTER);
    return access;
}

// Without a text resource the key itself is the text. AnswerPage compares button texts with what
// this returns, so that comparison depends on the resource in use.
_bstr_t CMethodProxy::Text(const wchar_t* key)
{
    ITextResource* texts = m_controller ? m_controller->GetTextResource() : nullptr;
    return texts ? texts->GetText(_bstr_t(key)) : _bstr_t(key);
}

void CMethodProxy::SetUserLevel(const _bstr_t& level)
{
    if (!m_controller)
        return;
    m_controller->SetUserLevel(level);
    m_controller->RefreshEnableStates();
}

// --- entering and leaving method mode ---

bool CMethodProxy::StartMethod(const _bstr_t& methodName)
{
    // Methods do not nest: a second start during method mode is refused before the DTM is asked.
    if (m_state != 0 || methodName.length() == 0)
        return false;
    VARIANT_BOOL posted = VARIANT_FALSE;
    ThrowIfFailed(Methods().ExecuteMethod(m_progId.GetBSTR(), methodName.GetBSTR(), &posted));
    // Method mode begins only after the DTM has taken the method; a refused start leaves level,
    // view and areas as they were.
    if (posted != VARIANT_TRUE)
        return false;
    BeginMethodMode();
    return true;
}

// Saves what EndMethod restores, so it must run before the first page, which changes the user
// level and the current view. It must not run twice for one method either, as the second run would
// save the method's own state. m_editAction stays untouched, which leaves the end to EndMethod.
void CMethodProxy::BeginMethodMode()
{
    m_savedUserLevel = m_controller ? m_controller->GetUserLevel() : _bstr_t(L"");
    m_state = 1;
    m_savedViewId = m_controller ? m_controller->GetCurrentViewId() : 0;
    IApplicationView* view = m_controller ? m_controller->GetView(m_savedViewId) : nullptr;
    m_savedHelpContextId = view ? GetWindowContextHelpId(view->GetHwnd()) : 0;
    // The current view stays until the method's first page replaces it.
    DisableControl();
}

// The entry for an edit action, which asks the DTM for nothing. Setting m_editAction to 1 lets the
// edit action's pages in and makes EndMethod leave the mode alone, so that EndEditAction ends it.
void CMethodProxy::EnterMethodMode()
{
    if (m_state != 0 || m_editAction != 0)
        return;
    m_state = 1;
    m_editAction = 1;
    m_savedUserLevel = m_controller ? m_controller->GetUserLevel() : _bstr_t(L"");
    m_savedViewId = m_controller ? m_controller->GetCurrentViewId() : 0;
    // The edit action's pages carry the help of the view that started it.
    IApplicationView* view = m_controller ? m_controller->GetView(m_savedViewId) : nullptr;
    m_savedHelpContextId = view ? GetWindowContextHelpId(view->GetHwnd()) : 0;
    DisableControl();
}

void CMethodProxy::DisableControl()
{
    if (!m_controller)
        return;
    if (INavigationArea* navigation = m_controller->GetNavigationArea())
        navigation->Enable(false);
    if (IActionArea* actions = m_controller->GetActionArea())
        actions->EnableAllActions(false);
    m_controller->HideToolbarArea(true);
}

void CMethodProxy::RestoreControl()
{
    // The level comes first, and SetUserLevel refreshes the enable states for it; the navigation,
    // actions and toolbar are released after that.
    SetUserLevel(m_savedUserLevel);
    if (!m_controller)
        return;
    if (INavigationArea* navigation = m_controller->GetNavigationArea())
        navigation->Enable(true);
    if (IActionArea* actions = m_controller->GetActionArea())
        actions->EnableAllActions(true);
    if (m_editModel)
        m_editModel->EnableToolbarButtons(true);
    m_controller->HideToolbarArea(false);
}

void CMethodProxy::Abort()
{
    VARIANT_BOOL aborted = VARIANT_FALSE;
    ThrowIfFailed(Methods().AbortMethod(0, &aborted));
    m_state = 0;
}

void CMethodProxy::FocusSavedView()
{
    // A saved view that no longer exists leaves the focus where it is.
    if (IApplicationView* view = m_controller ? m_controller->GetView(m_savedViewId) : nullptr)
        SetFocus(view->GetHwnd());
}

// Ends a method in a fixed order: idle state, areas, held-back refresh, saved view, removal of the
// page, focus. The part for the one special method name runs before the state check, so it also
// takes effect outside method mode and during an edit action.
void CMethodProxy::EndMethod(const _bstr_t& methodName)
{
    if (methodName == _bstr_t(kFactoryAccessMethod)) {
        if (m_editModel)
            m_editModel->RequestAccessStates();
        // Outside method mode there is no level of the method's start to go back to.
        if (m_state == 1 && m_controller)
            m_controller->SetUserLevel(m_savedUserLevel);
    }
    if (m_editAction == 1 || m_state != 1)
        return;
    // Idle before the refresh below, because HandleNotification holds refreshes back as long as
    // the state is 1.
    m_state = 0;
    // The control of the start comes back as one picture: held while its areas and its view come
    // back, then painted whole before the DTM's reports of what the method changed come in.
    HWND main = m_controller ? m_controller->GetMainWindow() : nullptr;
    // The lock and the final repaint cover the parent of the main window, so that areas beside the
    // main window come back in the same picture.
    HWND control = main ? GetParent(main) : nullptr;
    {
        const CScreenLock lock(control);
        RestoreControl();
        if (m_editModel)
            m_editModel->UpdateStatusFromParameter471();
        // 0 means no refresh was held back, 1 a plain refresh and 2 a menu refresh. It is taken
        // and cleared before the calls, so that nothing they set off finds the old value.
        const long pending = m_pendingRefresh;
        m_pendingRefresh = 0;
        if (m_editModel && pending != 0) {
            m_editModel->UpdateUI(pending == 2 ? ControlNotification::MenuToShow : 120, _bstr_t(L""));
            m_editModel->ShowView(m_savedViewId);
        }
        if (m_controller) {
            // Must come before the removal below, which spares the method page while it is still
            // the current view.
            m_controller->ActivateView(m_savedViewId);
            // The last page goes first: its dialog control would ask for (and make) a new clock
            // when it closes after the clock.
            if (m_controller->GetCurrentViewId() != kMethodViewId)
                m_controller->RemoveView(kMethodViewId);
            m_controller->RemoveCustomDialog(kSystemDateTimeDialogId);
        }
        FocusSavedView();
        if (m_editModel)
            m_editModel->ShowStatusBusy();
        // The relayout that the toolbar's return posted runs now, inside the lock.
        MSG relayout{};
        // The filter asks for WM_SIZE, so waiting input and paint messages stay in the queue. The
        // test of control matters as well: a null window would make PeekMessage look at the
        // messages of the whole thread.
        while (control && PeekMessageW(&relayout, control, WM_SIZE, WM_SIZE, PM_REMOVE))
            DispatchMessageW(&relayout);
    }
    // Stands outside the inner block, whose end releases the lock. Without RDW_INVALIDATE it
    // paints at once just those parts that are already marked invalid.
    if (control)
        RedrawWindow(control, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The counterpart of EnterMethodMode; outside an edit action it does nothing. A plain refresh (1)
// only shows the saved view again here, while a menu refresh (2) updates the UI first.
void CMethodProxy::EndEditAction()
{
    if (m_state != 1 || m_editAction != 1)
        return;
    // Idle before the held-back refresh: in method mode the edit model would hand it back here.
    m_state = 0;
    m_editAction = 0;
    RestoreControl();
    FocusSavedView();
    const long pending = m_pendingRefresh;
    m_pendingRefresh = 0;
    if (m_editModel && pending == 2)
        m_editModel->UpdateUI(ControlNotification::MenuToShow, _bstr_t(L""));
    if (m_editModel && pending != 0)
        m_editModel->ShowView(m_savedViewId);
    if (m_controller)
        m_controller->ActivateView(m_savedViewId);
    // Set again, now that the view has been shown and activated anew.
    FocusSavedView();
}

// --- pages ---

void CMethodProxy::DropPage(const wchar_t* reason)
{
    // The page's text is the user's and the method's: only the reason is logged.
    LogWarning(L"CMethodProxy::DropPage", L"A method page could not be shown; the method is aborted", _bstr_t(reason));
    VARIANT_BOOL aborted = VARIANT_FALSE;
    ThrowIfFailed(Methods().AbortMethod(0, &aborted));
}

// Turns each failure into false, on which HandleNotification drops the page and so aborts the
// method. Without this the DTM would wait for an answer to a page that the user cannot see.
bool CMethodProxy::ShowMethodPage(const _bstr_t& page)
{
    // A page that cannot be read or built (a view id that is no number, a description the parser
    // refuses) is not shown, like one that does not load; only the error is logged, never the page.
    try {
        return BuildMethodPage(page);
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CMethodProxy::ShowMethodPage"), _bstr_t(L"method page"));
        return false;
    }
}

// Loads the page, puts it under the method view's id, builds its view and fills it. The document
// stays in m_page, where SetPageValue collects the input and AnswerPage picks it up.
bool CMethodProxy::BuildMethodPage(const _bstr_t& page)
{
    m_page = LoadXmlDocument(page);
    if (!m_page || m_state != 1)
        return false;
    // Holds while the page is open. AnswerPage lowers the level to observer, and the end of the
    // method restores the saved one.
    SetUserLevel(_bstr_t(kPlanningEngineer));
    CComPtr<IXMLDOMNode> viewId;
    ThrowIfFailed(m_page->selectSingleNode(_bstr_t(L"//@viewId").GetBSTR(), &viewId));
    if (viewId) {
        BSTR text = nullptr;
        ThrowIfFailed(viewId->get_text(&text));
        // Remembered before the overwriting: a page with viewId 37 is shown as kMethodViewId while
        // m_pageViewId stays 37, and that difference is what later lets HandleResponse write its
        // input straight to the DTM.
        m_pageViewId = static_cast<long>(ToUInt(_bstr_t(text, false)));
        ThrowIfFailed(viewId->put_text(CConversions::to_string(kMethodViewId).GetBSTR()));
    } else {
        m_pageViewId = kMethodViewId;
        // A view without an id would be built as view 0: the page is shown under the method view's.
        CComPtr<IXMLDOMNode> view;
        ThrowIfFailed(m_page->selectSingleNode(_bstr_t(L"//MethodView").GetBSTR(), &view));
        if (view)
            SetAttribute(view, L"viewId", CConversions::to_string(kMethodViewId));
    }
    if (!m_controller)
        return false;
    // Serialized after the id was changed, since both the layout and the control data must name
    // the method view.
    const _bstr_t pageXml = Xml(m_page);
    // The new page replaces the last one: a page without a method view must not show the old one.
    m_controller->RemoveView(kMethodViewId);
    m_controller->LoadLayout(pageXml);
    IApplicationView* view = m_controller->GetView(kMethodViewId);
    // LoadLayout made no method view from this page, so there is nothing to show and the caller
    // drops it.
    if (!view)
        return false;
    // Context help on the page leads to the topic of the view from which the method was started.
    SetWindowContextHelpId(view->GetHwnd(), m_savedHelpContextId);
    m_controller->UpdateViewControlData(kMethodViewId, pageXml);
    m_controller->ActivateView(kMethodViewId);
    SetFocus(view->GetHwnd());
    return true;
}

// Keeps the page document in step with the user's input; without this the answer would carry the
// values the page came with. Each Value element with the tag is changed, as a page may hold
// several.
void CMethodProxy::SetPageValue(const _bstr_t& tag, const _bstr_t& value)
{
    if (!m_page)
        return;
    for (const CComPtr<IXMLDOMNode>& element : ElementsWithTag(m_page, L"//Value", tag))
        SetAttribute(element, L"value", value);
    for (const CComPtr<IXMLDOMNode>& element : ElementsWithTag(m_page, L"//ControlData", tag)) {
        // Elements with this flag pass the change to the edit model at once instead of waiting for
        // the answer. The loop stops at the first one, so a tag that occurs twice is applied once.
        if (Attribute(element, L"localBitEnumChangesAppliedImmediately") == _bstr_t(L"1")) {
            if (m_editModel)
                m_editModel->ApplyLocalBitEnumChange(ToUInt(tag), value);
            break;
        }
    }
}

// Writes one value and then reads the parameter's description back, so that the page shows what
// the DTM made of the value and not just what was typed.
void CMethodProxy::WriteToDtm(CUIEventBase* event, ULONG parameterId, const _bstr_t& value)
{
    const CComPtr<IZelkParameterAccess> access = ParameterAccess();
    BSTR answer = nullptr;
    ThrowIfFailed(access->SetEngineeringValue(kUIKind, static_cast<LONG>(parameterId), value.GetBSTR(), &answer));
    const _bstr_t refusal(answer, false);
    // A text in the answer is the refusal: it goes into the event for the user, and the
    // description is not read. An empty answer means the value was taken.
    if (refusal.length()) {
        event->SetError(refusal);
        return;
    }
    LONG kind = 0;
    BSTR description = nullptr;
    ThrowIfFailed(access->GetParameterDescription(kUIKind, 0, static_cast<LONG>(parameterId), &kind, &description));
    if (m_controller)
        m_controller->UpdateViewControlData(kMethodViewId, _bstr_t(description, false));
}

// Adds the date and time chosen in the clock dialog to the Response element. If the dialog is
// missing, is of another type or has its box neither checked nor unchecked, no attribute is
// written.
void CMethodProxy::SetDateAndTime(IXMLDOMElement* response)
{
    // The device clock's dialog is read only when the page shows it: asking the controller for a
    // dialog that no control placed would make one.
    const bool onPage = !ElementsWithTag(m_page, L"//FdtCustomDialogControl", L"800").empty();
    if (!onPage || !m_controller)
        return;
    auto* dialog = dynamic_cast<ISystemDateTimeDialog*>(m_controller->GetCustomDialog(kSystemDateTimeDialogId));
    if (!dialog)
        return;
    const LRESULT check = SendMessageW(GetDlgItem(dialog->GetHwnd(), kUseSystemTimeBox), BM_GETCHECK, 0, 0);
    SYSTEMTIME date{};
    SYSTEMTIME time{};
    if (check == static_cast<LRESULT>(BST_CHECKED)) {
        // With the box checked one time stamp supplies both halves; otherwise the date and the
        // time come from separate inputs, and the unused fields of each are ignored.
        dialog->GetFirstSystemTime(date);
        time = date;
    } else if (check == static_cast<LRESULT>(BST_UNCHECKED)) {
        dialog->GetSelectedDate(date);
        dialog->GetSelectedTime(time);
    } else {
        return;
    }
    const auto set = [&](const wchar_t* name, WORD value) {
        ThrowIfFailed(response->setAttribute(_bstr_t(name).GetBSTR(), _variant_t(CConversions::to_string(int{value}))));
    };
    set(L"year", date.wYear);
    set(L"month", date.wMonth);
    set(L"day", date.wDay);
    set(L"hour", time.wHour);
    set(L"minute", time.wMinute);
    set(L"second", time.wSecond);
}

// Completes the page document with the pressed button and, for the continue button, the clock's
// values, then sends it as a whole. The sending comes last because the XML is taken from m_page at
// that moment.
bool CMethodProxy::AnswerPage(const _bstr_t& actionText)
{
    SetUserLevel(_bstr_t(kObserver));
    if (!m_page) {
        // The page that did not load was aborted when it came; nothing waits for this answer.
        LogWarning(L"CMethodProxy::HandleResponse", L"A page button was pressed while no method page is current", L"");
        return true;
    }
    CComPtr<IXMLDOMNode> responseNode;
    ThrowIfFailed(m_page->selectSingleNode(_bstr_t(L"//Response").GetBSTR(), &responseNode));
    CComPtr<IXMLDOMNode> clicked;
    // Finds the first clicked attribute anywhere in the page, which need not sit on the Response
    // element.
    ThrowIfFailed(m_page->selectSingleNode(_bstr_t(L"//@clicked").GetBSTR(), &clicked));
    if (clicked)
        ThrowIfFailed(clicked->put_text(actionText.GetBSTR()));
    else if (responseNode)
        // The DTM reads the pressed button from the page; a page without the attribute gets it.
        SetAttribute(responseNode, L"clicked", actionText);
    // Compared as displayed text, because the action carries the button's caption; the key is
    // therefore translated in the same way first.
    if (responseNode && actionText == Text(kContinueKey)) {
        CComPtr<IXMLDOMElement> response;
        ThrowIfFailed(responseNode->QueryInterface(__uuidof(IXMLDOMElement), reinterpret_cast<void**>(&response)));
        SetDateAndTime(response);
    }
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ThrowIfFailed(Methods().SetMethodResponse(Xml(m_page).GetBSTR(), &accepted));
    return true;
}

// --- events ---

bool CMethodProxy::HandleResponse(CUIEventBase* event)
{
    if (!event || !m_controller || m_controller->GetCurrentViewId() != kMethodViewId)
        return false;
    switch (event->GetKind()) {
    case kViewActivatedEventKind:
        return static_cast<CViewActivatedEvent*>(event)->GetViewId() == kMethodViewId;
    case kComboBoxSetEventKind: {
        auto* combo = static_cast<CComboBoxSetEvent*>(event);
        const CChoice choice = combo->GetChoice();
        if (choice.IsEmpty())
            return false;
        // The page gets the value even if the DTM then refuses it; the refusal travels in the
        // event.
        SetPageValue(combo->GetTag(), choice.GetTag());
        // Only a page with a view id of its own names parameters by its tags; the method view's
        // own pages use any text ("user_selection").
        if (m_pageViewId != kMethodViewId) {
            const ULONG parameterId = ToUInt(combo->GetTag());
            // Tag 0 names no parameter, so such a choice stays in the page document.
            if (parameterId != 0)
                WriteToDtm(event, parameterId, choice.GetTag());
        }
        return true;
    }
    case kOptionSetEventKind: {
        auto* option = static_cast<COptionSetEvent*>(event);
        const CChoice choice = option->GetChoice();
        if (choice.IsEmpty())
            return false;
        SetPageValue(option->GetTag(), choice.GetTag());
        return true;
    }
    case kActionEventKind: {
        auto* action = static_cast<CActionEvent*>(event);
        const long id = action->GetActionId();
        // These actions are not buttons of the page, so they are passed on and must not be sent as
        // an answer.
        if (id == 10 || id == 11 || id == 100 || id == 200 || id == 300)
            return false;
        if (action->GetText() == _bstr_t(kCancelAction)) {
            VARIANT_BOOL aborted = VARIANT_FALSE;
            // Asks for the abort and stays in method mode; the restoring follows with the DTM's
            // end notification.
            ThrowIfFailed(Methods().AbortMethod(0, &aborted));
            return true;
        }
        return AnswerPage(action->GetText());
    }
    case kTextDataSetEventKind: {
        auto* text = static_cast<CTextDataSetEvent*>(event);
        // A text that the control's check refused goes neither into the page nor to the DTM.
        if (!text->IsValueValid())
            return true;
        SetPageValue(text->GetTag(), text->GetValue());
        if (m_pageViewId != kMethodViewId) {
            const ULONG parameterId = ToUInt(text->GetTag());
            VARIANT_BOOL exists = VARIANT_FALSE;
            // A number alone is not enough here: the DTM is asked whether the parameter exists,
            // and an unknown one changes the page only.
            ThrowIfFailed(ParameterAccess()->ParameterExists(kUIKind, static_cast<LONG>(parameterId), &exists));
            if (exists == VARIANT_TRUE)
                WriteToDtm(event, parameterId, text->GetValue());
        }
        return true;
    }
    case kBitEnumSetEventKind: {
        auto* bits = static_cast<CBitEnumSetEvent*>(event);
        // The whole bit field goes in as one unsigned decimal number: bits 0 and 2 set give "5",
        // and bit 31 alone gives "2147483648", not a negative number.
        SetPageValue(bits->GetTag(), CConversions::to_string(static_cast<unsigned int>(bits->GetBitValue())));
        return true;
    }
    case kGenericSetEventKind: {
        auto* generic = static_cast<CGenericSetEvent*>(event);
        SetPageValue(generic->GetTag(), generic->GetValue());
        return true;
    }
    default:
        return false;
    }
}

// --- notifications ---

void CMethodProxy::ShowProgressStart(const wchar_t* key)
{
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr) {
        status->ShowProgress(true);
        status->SetProgressRange(0, 100);
        status->SetProgressPos(0);
        status->SetMessageText(Text(key));
    }
}

void CMethodProxy::ShowProgressPosition(const _bstr_t& text, const wchar_t* key)
{
    // Converted before the status area is looked up, so a text that is no number raises even when
    // there is nothing to display it.
    const ULONG position = ToUInt(text);
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr) {
        status->SetProgressPos(static_cast<int>(position));
        status->SetMessageText(Text(key));
    }
}

// Ends the progress display and leaves the result text standing; the timer started below is what
// removes it later.
void CMethodProxy::ShowResult(const _bstr_t& text)
{
    if (IStatusArea* status = m_controller ? m_controller->GetStatusArea() : nullptr) {
        status->SetMessageText(text);
        status->ShowProgress(false);
    }
    if (m_editModel)
        m_editModel->StartTimer(kResultMessageTime, kStatusMessageTimerId);
}

// True means the notification is dealt with here, false that the caller goes on with it. During
// method mode refreshes are noted and not carried out, because they would disturb the page on
// display.
bool CMethodProxy::HandleNotification(long code, const _bstr_t& text)
{
    switch (code) {
    case 1:
        // The level the DTM reports during a method is the one its end restores.
        if (m_state == 1) {
            const CComPtr<IXMLDOMDocument2> info = LoadXmlDocument(text);
            const _bstr_t level = info ? GetNodeValueByXPath(info, L"//@userLevel", L"") : _bstr_t(L"");
            if (level.length())
                m_savedUserLevel = level;
        }
        // False although the level was noted, so that the caller still sees the report.
        return false;
    case 100:
        return m_state == 1;
    case 120:
    case 122:
        if (m_state != 1)
            return false;
        // A plain refresh must not replace a noted menu refresh: the sequence 120, MenuToShow, 122
        // ends with 2.
        if (m_pendingRefresh != 2)
            m_pendingRefresh = 1;
        return true;
    case ControlNotification::MenuToShow:
        if (m_state != 1)
            return false;
        m_pendingRefresh = 2;
        return true;
    case 144:
        ShowProgressStart(L"IMPORT_DATA_STARTED");
        return true;
    case 143:
        ShowProgressPosition(text, L"IMPORT_IN_PROGRESS");
        return true;
    case 147:
        ShowProgressStart(L"EXPORT_IN_PROGRESS");
        return true;
    case 146:
        ShowProgressPosition(text, L"EXPORT_IN_PROGRESS");
        return true;
    case 145:
    case 148:
    case 149:
    case 150:
        ShowResult(text);
        return true;
    case ControlNotification::EditActionStarted:
        // Needs EnterMethodMode to have run before; a page that comes without it is dropped and
        // its action aborted.
        if (m_editAction != 1) {
            DropPage(L"an edit action's page outside an edit action");
            return true;
        }
        if (!ShowMethodPage(text))
            DropPage(L"the edit action's page cannot be shown");
        return true;
    case ControlNotification::EditActionEnded:
        EndEditAction();
        return true;
    // A method that starts without StartMethod enters the mode here. If the mode is already on,
    // the saved level and view are kept, as saving again would take over the method's own.
    case ControlNotification::FileMethodStarting:
        if (m_state != 1)
            BeginMethodMode();
        return true;
    case 5000:
        if (m_state != 1) {
            DropPage(L"a method page outside method mode");
            return true;
        }
        if (!ShowMethodPage(text))
            DropPage(L"the method page cannot be shown");
        else if (m_editModel && m_controller && m_controller->GetView(kMethodViewId))
            m_editModel->UpdateSummarizedStatus(kMethodViewId);
        return true;
    case 5001:
        EndMethod(text);
        return true;
    // Updates the shown controls and the page document both, so that the answer does not send back
    // the value from before the update. Data without a value changes the view alone.
    case 5002: {
        if (!m_page)
            return true;
        if (IApplicationView* view = m_controller ? m_controller->GetView(kMethodViewId) : nullptr)
            view->UpdateControlData(text);
        const CComPtr<IXMLDOMDocument2> data = LoadXmlDocument(text);
        const _bstr_t tag = data ? GetNodeValueByXPath(data, L"//@tag", L"") : _bstr_t(L"");
        const _bstr_t value = data ? GetNodeValueByXPath(data, L"//@value", L"") : _bstr_t(L"");
        if (value.length())
            SetPageValue(tag, value);
        return true;
    }
    case 5003: {
        std::vector<_bstr_t> parts;
        SplitText(text, parts, _bstr_t(L";"));
        // Exactly two parts are expected, the text's id and its new wording: "12;Please wait" sets
        // the text with id 12. Any other count is ignored, yet still reported as handled.
        if (parts.size() == 2 && m_controller)
            if (auto* view = dynamic_cast<CMethodApplicationView*>(m_controller->GetView(kMethodViewId)))
                view->SetStaticTextById(parts[0], parts[1]);
        return true;
    }
    default:
        return false;
    }
}
