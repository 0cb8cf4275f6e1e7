// The base of every built-in that shows a method page: it owns the page document from its
// construction until the answer has been evaluated, turns the answer into a page result and
// takes the answer over. The page is a MethodPage document:
//
//     <MethodPage><UILayoutDescription>...one MethodView...</UILayoutDescription>
//         <ControlData .../><Response clicked="ok"><Value tag="..." value="..."/></Response></MethodPage>
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/xml/XmlDom.h"

class CDeviceModelUILayoutDescription;

// The user's answer to a page; Cancel (0) cancels the running method.
enum PageResult : LONG {
    PAGE_RESULT_CANCEL = 0,
    PAGE_RESULT_OK = 1,
    PAGE_RESULT_YES = 2,
    PAGE_RESULT_NO = 3,
    PAGE_RESULT_ABORT = 4,
    PAGE_RESULT_RETRY = 5,
    PAGE_RESULT_CONTINUE = 6,
    PAGE_RESULT_BACK = 7,
    PAGE_RESULT_CLOSE = 8,
    PAGE_RESULT_NONE = 9,
};

// Status of the value-input built-ins.
constexpr LONG BUILTIN_STATUS_VALUE_TAKEN = 0;
constexpr LONG BUILTIN_STATUS_NO_VALUE = 3;

// The view id of every method page.
constexpr ULONG METHOD_PAGE_VIEW_ID = 999999;

class CBuiltInUIBase {
public:
    // Result 9, status 3, the page loaded from the template.
    explicit CBuiltInUIBase(const _bstr_t& title);
    CBuiltInUIBase(const CBuiltInUIBase&) = delete;
    CBuiltInUIBase& operator=(const CBuiltInUIBase&) = delete;
    virtual ~CBuiltInUIBase();

    // Whether the method waits for the user's answer.
    virtual bool WaitsForResponse() const = 0;
    // Takes the answer over after an answer that does not cancel, or, for a page that does not
    // wait, does the page's own waiting right after the page was sent.
    virtual void Execute() {}

    _bstr_t GetTitle() const { return _bstr_t(m_bstrTitle.c_str()); }
    // The XML text of the current page document; a COM error E_POINTER without one.
    _bstr_t GetPageText() const;
    // Loads the answer text, which replaces the page document; the result follows from its
    // clicked attribute. Text that is not well-formed XML raises the loader's exception and
    // changes nothing.
    void SetResponse(const _bstr_t& answer);
    // The same with an answer the caller has loaded already (null is refused with E_POINTER).
    void SetResponse(IXMLDOMDocument2* answer);
    LONG GetResult() const { return m_nResult; }
    LONG GetStatus() const { return m_nStatus; }
    IXMLDOMDocument2* GetPage() const { return m_pPage; }
    // Writes the exchange's page id into the page's Response; an answer names it back.
    void SetPageId(const _bstr_t& pageId);

    // The result of the document's first clicked attribute: "cancel", "ok", "yes", "No" exactly,
    // any other text by ButtonIndexFromCaption.
    static LONG ClickedToResult(IXMLDOMNode* document);
    // 0 to 8: the first of the language texts of "lCancel", "lOk", "lYes", "lNo", "lAbort",
    // "lRetry", "lContinue", "lBack" and "BUTTON_LABEL_CLOSE" that equals the text ignoring case;
    // 9 when none does.
    static LONG ButtonIndexFromCaption(const _bstr_t& text);
    // The text without one leading line feed.
    static _bstr_t StripLeadingLineFeed(const _bstr_t& text);
    // 1 plus the number of line feeds.
    static LONG CountLines(const _bstr_t& text);
    // Whether a tag names the id, written signed (-254) or unsigned (4294967042).
    static bool TagNamesId(const _bstr_t& tag, LONG id);

protected:
    // Begins the layout: the method view (view id 999999) and the title caption (control id 1,
    // the title's language text trimmed).
    void BeginLayout(CDeviceModelUILayoutDescription& writer) const;
    // The elements the page's control data and response presets are written to; a COM error
    // E_POINTER when the page has none.
    CComPtr<IXMLDOMNode> ControlDataElement() const;
    CComPtr<IXMLDOMNode> ResponseElement() const;
    void SetControlDataAttribute(const wchar_t* name, const _bstr_t& value);
    void SetResponseAttribute(const wchar_t* name, const _bstr_t& value);
    // Appends a Value child to the Response; tag and value are written unless null.
    void AppendResponseValue(const _bstr_t* tag, const _bstr_t* value);
    // The value entered for the id: the value of the answer's Value whose tag names the id, else
    // of its first Value; a COM error E_POINTER when the answer has no Value with a value.
    _bstr_t ReadAnswerValue(LONG id) const;

    LONG m_nResult;
    CComPtr<IXMLDOMDocument2> m_pPage;
    _bstr_t m_bstrTitle;
    LONG m_nStatus;
};
