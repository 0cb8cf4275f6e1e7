// The device methods of a control: the proxy asks the DTM to run a method, puts the control into
// method mode (navigation, actions and toolbar out of use), shows each page that the method pushes
// on the method view, writes what the user enters into the page, answers with the whole page, shows
// the progress of the data set's import and export and restores the control when the method ends.
// Pre-edit and post-edit actions run the same way (edit-action mode).
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class CUIEventBase;
class CEditModelBase2;
class IUIController;

class CMethodProxy {
public:
    // Every method page is shown under this view id, whatever id it carries.
    static constexpr long kMethodViewId = 999999;

    CMethodProxy() = default;
    virtual ~CMethodProxy() = default;
    CMethodProxy(const CMethodProxy&) = delete;
    CMethodProxy& operator=(const CMethodProxy&) = delete;

    // Keeps controller and edit model and asks the parameter access for the method interaction
    // (E_NOINTERFACE leaves it null; another failure raises a _com_error). The state becomes 0.
    void Initialize(IUIController* controller, IZelkParameterAccess* access, CEditModelBase2* editModel);
    void SetProgId(const _bstr_t& progId) { m_progId = progId; }
    // 0 idle, 1 method mode.
    long GetState() const { return m_state; }
    // 1 while method mode is an edit action's.
    long GetEditActionFlag() const { return m_editAction; }
    // 0 none, 1 a layout reload held back during method mode, 2 a full refresh held back.
    long GetPendingRefresh() const { return m_pendingRefresh; }
    // Starts the named device method; true when the DTM queued it and method mode began. A name
    // that is empty starts nothing (nothing could end the method mode it would enter). A second
    // start while a method runs does nothing.
    bool StartMethod(const _bstr_t& methodName);
    // Method mode for an edit action that the DTM started (op 12 or 13 answered true).
    void EnterMethodMode();
    // Aborts the running method at the DTM and leaves method mode.
    void Abort();
    // A user event while the method view is current: true when it was the method's (consumed).
    bool HandleResponse(CUIEventBase* event);
    // A DTM notification: true when it was the method's (consumed).
    bool HandleNotification(long code, const _bstr_t& text);

private:
    void BeginMethodMode();
    void DisableControl();
    void RestoreControl();
    // False when the page cannot be shown; what fails is logged.
    bool ShowMethodPage(const _bstr_t& page);
    bool BuildMethodPage(const _bstr_t& page);
    // A page that cannot be shown leaves the method's worker waiting for an answer: it is aborted.
    void DropPage(const wchar_t* reason);
    void SetPageValue(const _bstr_t& tag, const _bstr_t& value);
    // Writes a value of a page with a view id of its own to the DTM and refreshes its control.
    void WriteToDtm(CUIEventBase* event, ULONG parameterId, const _bstr_t& value);
    bool AnswerPage(const _bstr_t& actionText);
    void SetDateAndTime(IXMLDOMElement* response);
    void EndMethod(const _bstr_t& methodName);
    void EndEditAction();
    void ShowProgressStart(const wchar_t* key);
    void ShowProgressPosition(const _bstr_t& text, const wchar_t* key);
    void ShowResult(const _bstr_t& text);
    void FocusSavedView();
    void SetUserLevel(const _bstr_t& level);
    _bstr_t Text(const wchar_t* key);
    CComPtr<IZelkParameterAccess> ParameterAccess();
    IZelkMethodInteraction& Methods();

    IUIController* m_controller = nullptr;
    CComPtr<IZelkMethodInteraction> m_methods;
    long m_state = 0;
    long m_editAction = 0;
    CComPtr<IXMLDOMDocument2> m_page;
    long m_savedViewId = 0;
    DWORD m_savedHelpContextId = 0;
    _bstr_t m_progId;
    // The user level to restore at the end: the controller's when method mode began, then each
    // level that the DTM reports meanwhile.
    _bstr_t m_savedUserLevel;
    CEditModelBase2* m_editModel = nullptr;
    long m_pendingRefresh = 0;
    long m_pageViewId = kMethodViewId;
};
