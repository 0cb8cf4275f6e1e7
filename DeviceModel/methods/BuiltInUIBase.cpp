/*
 * Holds the one XML document that serves a method page first as the question and then as the
 * answer. Derived classes fill the layout, control data and preset response of the template;
 * SetResponse then swaps in the answer document and derives the page result from its clicked
 * attribute. From then on the element helpers and ReadAnswerValue work on the answer, so whatever
 * belongs to the outgoing page, such as the page id, must be written before its text is fetched.
 */
#include "DeviceModel/methods/BuiltInUIBase.h"

#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

#include <string>

namespace {

// The element names must match the queries in ControlDataElement and ResponseElement, which raise
// E_POINTER when nothing is found.
constexpr const wchar_t* kPageTemplate = L"<MethodPage>\t<UILayoutDescription>\t</UILayoutDescription>\t<ControlData>\t"
                                         L"</ControlData>\t<Response>\t</Response></MethodPage>";

// Serves the template and the answers alike; a loader that returns no document is turned into a
// COM error, so callers need no null check.
CComPtr<IXMLDOMDocument2> LoadPage(const _bstr_t& text)
{
    CComPtr<IXMLDOMDocument2> page = GetXMLLoader()->LoadFromString(text, false, &g_NullNamespaceManager);
    if (!page) {
        _com_issue_error(E_POINTER);
    }
    return page;
}

CComPtr<IXMLDOMNode> SelectRequired(IXMLDOMNode* document, const wchar_t* query)
{
    if (document == nullptr) {
        _com_issue_error(E_POINTER);
    }
    CComPtr<IXMLDOMNode> node;
    const HRESULT hr = document->selectSingleNode(_bstr_t(query), &node);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    // A query without a match is no failure for selectSingleNode: it returns S_FALSE and a null
    // node, which FAILED does not catch.
    if (!node) {
        _com_issue_error(E_POINTER);
    }
    return node;
}

} // namespace

CBuiltInUIBase::CBuiltInUIBase(const _bstr_t& title)
    : m_nResult(PAGE_RESULT_NONE), m_pPage(LoadPage(_bstr_t(kPageTemplate))), m_bstrTitle(title.c_str()),
      m_nStatus(BUILTIN_STATUS_NO_VALUE)
{
}

CBuiltInUIBase::~CBuiltInUIBase() = default;

_bstr_t CBuiltInUIBase::GetPageText() const
{
    if (!m_pPage) {
        _com_issue_error(E_POINTER);
    }
    BSTR xml = nullptr;
    const HRESULT hr = m_pPage->get_xml(&xml);
    // Takes ownership of the BSTR without copying it, ahead of the check, so that it is freed on
    // the error path too.
    _bstr_t text(xml, false);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    return text;
}

void CBuiltInUIBase::SetResponse(const _bstr_t& answer)
{
    CComPtr<IXMLDOMDocument2> document = LoadPage(answer);
    SetResponse(document);
}

void CBuiltInUIBase::SetResponse(IXMLDOMDocument2* answer)
{
    if (answer == nullptr) {
        _com_issue_error(E_POINTER);
    }
    // Evaluated before either member changes: if this throws, the old page and the old result both
    // remain.
    const LONG result = ClickedToResult(answer);
    m_pPage = answer;
    m_nResult = result;
}

void CBuiltInUIBase::SetPageId(const _bstr_t& pageId)
{
    CXMLUtilities::SetAttributeValue(ResponseElement(), _bstr_t(L""), _bstr_t(L"pageId"), pageId);
}

// Compares the fixed button tags first, which do not depend on the language; other text is looked
// up among the translated captions.
LONG CBuiltInUIBase::ClickedToResult(IXMLDOMNode* document)
{
    const std::wstring clicked = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@clicked"), false).wstr();
    if (clicked == L"cancel") {
        return PAGE_RESULT_CANCEL;
    }
    if (clicked == L"ok") {
        return PAGE_RESULT_OK;
    }
    if (clicked == L"yes") {
        return PAGE_RESULT_YES;
    }
    if (clicked == L"No") {
        return PAGE_RESULT_NO;
    }
    return ButtonIndexFromCaption(_bstr_t(clicked.c_str()));
}

LONG CBuiltInUIBase::ButtonIndexFromCaption(const _bstr_t& text)
{
    // The position in this table is the returned PageResult value, so the order must follow the
    // enum: "lRetry" at position 5 is PAGE_RESULT_RETRY. If two captions have the same
    // translation, the earlier one wins.
    static const wchar_t* const kCaptionKeys[] = {
        L"lCancel", L"lOk", L"lYes", L"lNo", L"lAbort", L"lRetry", L"lContinue", L"lBack", L"BUTTON_LABEL_CLOSE"};
    LONG index = 0;
    for (const wchar_t* key : kCaptionKeys) {
        if (CStringUtilities::Equals(GetLanguageText(_bstr_t(key)), text, true)) {
            return index;
        }
        ++index;
    }
    return PAGE_RESULT_NONE;
}

// Removes one line feed at most: two leading feeds leave one.
_bstr_t CBuiltInUIBase::StripLeadingLineFeed(const _bstr_t& text)
{
    const std::wstring value = text.wstr();
    if (!value.empty() && value.front() == L'\n') {
        return _bstr_t(value.substr(1).c_str());
    }
    return _bstr_t(value.c_str());
}

// An empty text counts as one line, and a trailing line feed adds one: "a\n" gives 2.
LONG CBuiltInUIBase::CountLines(const _bstr_t& text)
{
    LONG lines = 1;
    for (wchar_t character : text.wstr()) {
        lines += character == L'\n' ? 1 : 0;
    }
    return lines;
}

bool CBuiltInUIBase::TagNamesId(const _bstr_t& tag, LONG id)
{
    const std::wstring text = CStringUtilities::Trim(tag).wstr();
    if (text.empty()) {
        return false;
    }
    try {
        // The same 32-bit id can be written in two ways: for -254 the signed branch matches
        // "-254", and the unsigned one matches "4294967042", which is 2^32 - 254.
        if (text.front() == L'-') {
            return CConversions::to_int(text.c_str(), 10) == id;
        }
        return CConversions::to_ulong(text.c_str(), 10) == static_cast<ULONG>(id);
    } catch (...) {
        return false;
    }
}

// Has to run before a page adds its own controls. It uses up control id 1, so the pages number
// theirs from 2.
void CBuiltInUIBase::BeginLayout(CDeviceModelUILayoutDescription& writer) const
{
    writer.BuildMethodView(METHOD_PAGE_VIEW_ID, 0, false, 0);
    writer.AddCaptionControl(1, CStringUtilities::Trim(GetLanguageText(m_bstrTitle)));
}

CComPtr<IXMLDOMNode> CBuiltInUIBase::ControlDataElement() const
{
    return SelectRequired(m_pPage, L"//ControlData");
}

CComPtr<IXMLDOMNode> CBuiltInUIBase::ResponseElement() const
{
    return SelectRequired(m_pPage, L"//Response");
}

void CBuiltInUIBase::SetControlDataAttribute(const wchar_t* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(ControlDataElement(), _bstr_t(L""), _bstr_t(name), value);
}

void CBuiltInUIBase::SetResponseAttribute(const wchar_t* name, const _bstr_t& value)
{
    CXMLUtilities::SetAttributeValue(ResponseElement(), _bstr_t(L""), _bstr_t(name), value);
}

void CBuiltInUIBase::AppendResponseValue(const _bstr_t* tag, const _bstr_t* value)
{
    CComPtr<IXMLDOMNode> response = ResponseElement();
    CComPtr<IXMLDOMElement> element;
    // The element is created by the page document itself, since it is appended to a node of that
    // document.
    HRESULT hr = m_pPage->createElement(_bstr_t(L"Value"), &element);
    if (FAILED(hr) || !element) {
        _com_issue_error(FAILED(hr) ? hr : E_POINTER);
    }
    const _bstr_t here(L"");
    if (tag != nullptr) {
        CXMLUtilities::SetAttributeValue(element, here, _bstr_t(L"tag"), *tag);
    }
    if (value != nullptr) {
        CXMLUtilities::SetAttributeValue(element, here, _bstr_t(L"value"), *value);
    }
    CComPtr<IXMLDOMNode> appended;
    hr = response->appendChild(element, &appended);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

// Searches in two steps: first for a Value whose tag names the id, then for the first value at
// all. With id 7 and a single Value tagged "3" holding "5", the result is "5".
_bstr_t CBuiltInUIBase::ReadAnswerValue(LONG id) const
{
    if (!m_pPage) {
        _com_issue_error(E_POINTER);
    }
    CComPtr<IXMLDOMNodeList> values;
    if (SUCCEEDED(m_pPage->selectNodes(_bstr_t(L"//Response/Value"), &values)) && values) {
        LONG count = 0;
        values->get_length(&count);
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> value;
            if (FAILED(values->get_item(i, &value)) || !value) {
                continue;
            }
            CComQIPtr<IXMLDOMElement> element(value);
            CComPtr<IXMLDOMAttribute> entered;
            // Asking for the attribute node tells a missing value from an empty one: a Value
            // without the attribute is skipped, while an empty entry is still returned.
            if (!element || FAILED(element->getAttributeNode(_bstr_t(L"value"), &entered)) || !entered) {
                continue;
            }
            const _bstr_t here(L"");
            if (TagNamesId(CXMLUtilities::GetAttributeValue(value, here, _bstr_t(L"tag"), false), id)) {
                return CXMLUtilities::GetAttributeValue(value, here, _bstr_t(L"value"), false);
            }
        }
    }
    const wchar_t* const kFirstValue = L"//Response/Value/@value";
    // Called for its check alone: it raises E_POINTER when no Value carries a value attribute, so
    // the read below finds a node.
    SelectRequired(m_pPage, kFirstValue);
    return CXMLUtilities::GetNodeValue(m_pPage, _bstr_t(kFirstValue), false);
}
