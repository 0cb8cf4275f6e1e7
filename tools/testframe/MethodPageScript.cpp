/*
 * Scripts the answers to a method that shows its pages as XML notifications. A test queues
 * expected page steps, and OnNotification parses each arriving page, compares it with the next
 * step in line and then fills in a response, aborts, or leaves the page alone. The XML helpers
 * turn a page into a small view for matching and write the answer into a copy of the page itself.
 * Deviations are collected as fault texts rather than thrown, and WaitForEnd succeeds only when
 * the end arrived and no fault was noted. Steps, pages and faults are shared under one mutex,
 * which is released while a step's action or a callback runs.
 */
#include "tools/testframe/MethodPageScript.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testframe {

namespace {

// The two codes OnNotification acts on: 5000 carries a page as its text, 5001 ends the run. Other
// codes are dropped without a fault.
constexpr LONG kMethodPage = 5000;
constexpr LONG kMethodEnd = 5001;

// Accepts a document whose root is MethodPage or one that has a Response element at any depth.
// Anything else throws, which OnNotification turns into a fault and Act into a failed step.
CComPtr<IXMLDOMDocument2> Load(const std::wstring& text)
{
    CComPtr<IXMLDOMDocument2> document;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(platform::xml::CreateDOMDocument(&document)) || !document ||
        FAILED(document->loadXML(_bstr_t(text.c_str()), &loaded)) || loaded != VARIANT_TRUE)
        throw std::runtime_error("not a method page");
    CComPtr<IXMLDOMNode> root;
    if (FAILED(document->selectSingleNode(_bstr_t(L"/MethodPage"), &root)) || !root) {
        CComPtr<IXMLDOMNode> response;
        if (FAILED(document->selectSingleNode(_bstr_t(L"//Response"), &response)) || !response)
            throw std::runtime_error("not a method page");
    }
    return document;
}

// Gives the text of the first node the XPath query finds. A null node, a failed query and no match
// all give an empty string, so a caller cannot tell a missing attribute from an empty one.
std::wstring Text(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    if (!node || FAILED(node->selectSingleNode(_bstr_t(query), &found)) || !found)
        return L"";
    BSTR text = nullptr;
    found->get_text(&text);
    // Takes ownership of the BSTR without copying it, so it is freed when held goes out of scope.
    _bstr_t held(text, false);
    return held.wstr();
}

std::wstring AttributeOf(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element)
        return L"";
    VARIANT value;
    VariantInit(&value);
    // A missing attribute is not a COM failure in MSXML: getAttribute returns S_FALSE with a
    // VT_NULL value. The type check is what catches that case.
    if (FAILED(element->getAttribute(_bstr_t(name), &value)) || value.vt != VT_BSTR) {
        VariantClear(&value);
        return L"";
    }
    std::wstring text = value.bstrVal ? value.bstrVal : L"";
    VariantClear(&value);
    return text;
}

std::wstring NameOf(IXMLDOMNode* node)
{
    BSTR name = nullptr;
    node->get_nodeName(&name);
    _bstr_t held(name, false);
    return held.wstr();
}

// The tags of the elements under node, in document order, and whether a button is among them.
void CollectControls(IXMLDOMNode* node, MethodPageView& view)
{
    CComPtr<IXMLDOMNodeList> children;
    if (FAILED(node->get_childNodes(&children)) || !children)
        return;
    LONG count = 0;
    children->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> child;
        if (FAILED(children->get_item(i, &child)) || !child)
            continue;
        DOMNodeType type = NODE_INVALID;
        child->get_nodeType(&type);
        if (type != NODE_ELEMENT)
            continue;
        // One button at any depth marks the page as waiting for an answer. OnNotification relies
        // on this to tell a page that needs a step from one it may merely record.
        if (NameOf(child) == L"FdtButtonControl")
            view.waits = true;
        const std::wstring tag = AttributeOf(child, L"tag");
        if (!tag.empty())
            view.tags.push_back(tag);
        // Recurses after the element's own tag was added, so a container's tag comes before those
        // of the controls inside it.
        CollectControls(child, view);
    }
}

// Reads a whole decimal number. Empty text, trailing characters as in "12a", and values too large
// for long long are refused.
bool ParseId(const std::wstring& text, long long& value)
{
    if (text.empty())
        return false;
    // wcstoll sets errno on overflow but does not reset it on success, so an old value would make
    // a good number look bad.
    errno = 0;
    wchar_t* end = nullptr;
    value = std::wcstoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == L'\0';
}

void SetAttribute(IXMLDOMNode* node, const wchar_t* name, const std::wstring& value)
{
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element || FAILED(element->setAttribute(_bstr_t(name), _variant_t(value.c_str()))))
        throw std::runtime_error("the page cannot be filled in");
}

} // namespace

// Compares two ids as text first, then as 32-bit numbers, so signed and unsigned spellings of one
// id agree: "-1" and "4294967295" both become 0xFFFFFFFF. Ids that are not numbers match only when
// the text is identical.
bool SameTag(const std::wstring& first, const std::wstring& second)
{
    if (first == second)
        return true;
    long long a = 0;
    long long b = 0;
    if (!ParseId(first, a) || !ParseId(second, b))
        return false;
    // Without this range check the casts below would drop the high bits, and "4294967296" would
    // equal "0".
    if (a < INT32_MIN || a > UINT32_MAX || b < INT32_MIN || b > UINT32_MAX)
        return false;
    return static_cast<std::uint32_t>(a) == static_cast<std::uint32_t>(b);
}

// Builds an answer from the page's own XML: the button goes into clicked, the values into Value
// elements under Response, and the extra attributes onto Response. A null clicked leaves the
// attribute as the page had it.
std::wstring FillMethodPage(const std::wstring& page, const std::wstring* clicked, const std::vector<PageValue>& values,
                            const std::vector<PageValue>& responseAttributes)
{
    CComPtr<IXMLDOMDocument2> document = Load(page);
    CComPtr<IXMLDOMNode> response;
    if (FAILED(document->selectSingleNode(_bstr_t(L"//Response"), &response)) || !response)
        throw std::runtime_error("the page has no Response");
    if (clicked) {
        CComPtr<IXMLDOMNode> attribute;
        // A clicked attribute the page already carries, on whichever element, is overwritten in
        // place. Only when there is none is it added to Response.
        document->selectSingleNode(_bstr_t(L"//@clicked"), &attribute);
        if (attribute) {
            if (FAILED(attribute->put_text(_bstr_t(clicked->c_str()))))
                throw std::runtime_error("the page cannot be filled in");
        } else {
            SetAttribute(response, L"clicked", *clicked);
        }
    }
    for (const PageValue& value : values) {
        CComPtr<IXMLDOMNodeList> existing;
        bool set = false;
        // The list is queried afresh for each value, so it includes Value elements appended in
        // earlier rounds. When a tag is given twice, the second value therefore replaces the first
        // instead of adding another element.
        if (SUCCEEDED(document->selectNodes(_bstr_t(L"//Response/Value"), &existing)) && existing) {
            LONG count = 0;
            existing->get_length(&count);
            for (LONG i = 0; i < count && !set; ++i) {
                CComPtr<IXMLDOMNode> node;
                if (SUCCEEDED(existing->get_item(i, &node)) && node && SameTag(AttributeOf(node, L"tag"), value.tag)) {
                    SetAttribute(node, L"value", value.value);
                    set = true;
                }
            }
        }
        if (!set) {
            CComPtr<IXMLDOMElement> element;
            CComPtr<IXMLDOMNode> appended;
            if (FAILED(document->createElement(_bstr_t(L"Value"), &element)) || !element)
                throw std::runtime_error("the page cannot be filled in");
            SetAttribute(element, L"tag", value.tag);
            SetAttribute(element, L"value", value.value);
            if (FAILED(response->appendChild(element, &appended)))
                throw std::runtime_error("the page cannot be filled in");
        }
    }
    // Written last, so an attribute given here wins over what was set before: one named clicked
    // replaces the button already on Response.
    for (const PageValue& attribute : responseAttributes)
        SetAttribute(response, attribute.tag.c_str(), attribute.value);
    BSTR xml = nullptr;
    document->get_xml(&xml);
    _bstr_t text(xml, false);
    return text.wstr();
}

// Reduces a page to what steps are matched by. Missing parts stay empty, and a page without
// UILayoutDescription has no tags and does not wait; only a text that Load refuses throws.
MethodPageView ReadMethodPage(const std::wstring& page)
{
    CComPtr<IXMLDOMDocument2> document = Load(page);
    MethodPageView view;
    view.caption = Text(document, L"//FdtCaptionControl/@label");
    view.viewId = Text(document, L"//@viewId");
    view.text = Text(document, L"//ControlData/@label");
    view.pageId = Text(document, L"//Response/@pageId");
    CComPtr<IXMLDOMNode> layout;
    if (SUCCEEDED(document->selectSingleNode(_bstr_t(L"//UILayoutDescription"), &layout)) && layout)
        CollectControls(layout, view);
    return view;
}

// Builds a text table with one language in which every key translates to itself, so a looked-up
// text shows which key was used.
std::wstring IdentityLanguage(const std::vector<std::wstring>& keys)
{
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><texts><languages><language lcid=\"1033\" "
                        L"code=\"en\"/></languages>";
    for (const std::wstring& key : keys)
        text += L"<text key=\"" + key + L"\"><locale code=\"en\">" + key + L"</locale></text>";
    return text + L"</texts>";
}

// The caption selects the page and clicked names the button to report. The action is not set here,
// so an answer is the step's default action.
PageStep PageStep::Answer(std::wstring caption, std::wstring clicked)
{
    PageStep step;
    step.caption = std::move(caption);
    step.clicked = std::move(clicked);
    return step;
}

PageStep PageStep::Cancel(std::wstring caption)
{
    PageStep step;
    step.caption = std::move(caption);
    step.action = Action::Cancel;
    return step;
}

// Consumes the matching page without sending anything, leaving the method without a reply from
// this step.
PageStep PageStep::Take(std::wstring caption)
{
    PageStep step;
    step.caption = std::move(caption);
    step.action = Action::Take;
    return step;
}

PageStep& PageStep::WithTag(std::wstring controlTag)
{
    tag = std::move(controlTag);
    return *this;
}

PageStep& PageStep::InView(std::wstring id)
{
    viewId = std::move(id);
    return *this;
}

PageStep& PageStep::Value(std::wstring valueTag, std::wstring text)
{
    values.push_back({std::move(valueTag), std::move(text)});
    return *this;
}

PageStep& PageStep::WithResponseAttribute(std::wstring name, std::wstring text)
{
    responseAttributes.push_back({std::move(name), std::move(text)});
    return *this;
}

// Makes Act pass a null button to FillMethodPage, so the answer keeps whatever clicked the page
// came with.
PageStep& PageStep::WithoutClicked()
{
    hasClicked = false;
    return *this;
}

PageStep& PageStep::Twice()
{
    times = 2;
    return *this;
}

// Before this step's own action, the page taken by the step before it is answered once more with
// "ok". On the first step there is no such page and nothing extra is sent.
PageStep& PageStep::AfterAnsweringThePreviousPageAgain()
{
    answerPreviousFirst = true;
    return *this;
}

PageStep& PageStep::Before(std::function<void(const MethodPageView&)> action)
{
    before = std::move(action);
    return *this;
}

CMethodPageScript::CMethodPageScript(IMethodAnswering& answering) : m_answering(answering) {}

CMethodPageScript& CMethodPageScript::Expect(PageStep step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.push_back(std::move(step));
    return *this;
}

// Without this callback an unexpected waiting page is only noted as a fault and gets no reply.
// With it, the callback is told, the method is aborted, and later waiting pages are answered with
// "cancel".
void CMethodPageScript::CancelAtAnUnansweredPage(UnansweredPage unanswered)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unanswered = std::move(unanswered);
}

// An empty criterion matches everything, so a step with no caption, view id or tag takes any page.
// The criteria that are set must all hold; a tag needs just one control of the page to carry it.
bool CMethodPageScript::Matches(const PageStep& step, const MethodPageView& view) const
{
    if (!step.caption.empty() && step.caption != view.caption)
        return false;
    if (!step.viewId.empty() && !SameTag(step.viewId, view.viewId))
        return false;
    if (!step.tag.empty()) {
        for (const std::wstring& tag : view.tags)
            if (SameTag(tag, step.tag))
                return true;
        return false;
    }
    return true;
}

// Takes in one notification. The decision is made and the state updated under the lock, and the
// chosen action is carried out after it is released.
void CMethodPageScript::OnNotification(LONG code, const std::wstring& text)
{
    if (code == kMethodEnd) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
            m_endText = text;
            // Steps still queued at the end become faults, numbered from 1: with three steps and
            // m_next at 1, steps 2 and 3 are reported.
            for (std::size_t i = m_next; i < m_steps.size(); ++i)
                m_faults.push_back(L"step " + std::to_wstring(i + 1) + L" (" + m_steps[i].caption +
                                   L") was not reached");
            // Told under the lock: a waiter that sees the end may destroy the script at once.
            m_changed.notify_all();
        }
        return;
    }
    if (code != kMethodPage)
        return;
    MethodPageView view;
    try {
        view = ReadMethodPage(text);
    } catch (const std::exception&) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pages.push_back(text);
            m_faults.push_back(L"a notification 5000 that is not a method page: " + text);
            m_changed.notify_all();
        }
        return;
    }
    PageStep step;
    bool act = false;
    std::wstring previous;
    UnansweredPage unanswered;
    std::size_t unansweredStep = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pages.push_back(text);
        // The order of these cases matters. After the end nothing is answered any more, and once
        // cancelling has begun the remaining steps are no longer matched, so they show up as not
        // reached.
        if (m_ended) {
            m_faults.push_back(L"a page after the end of the run: " + text);
        } else if (m_cancelling && view.waits) {
            // The run ends: each page that still waits is cancelled.
            step = PageStep::Answer(L"", L"cancel");
            // Only the next step is tried, never a later one. A page without a button that does
            // not match is recorded and the step stays in line for the following page.
            act = true;
        } else if (!m_cancelling && m_next < m_steps.size() && Matches(m_steps[m_next], view)) {
            // The step is copied and counted as used before it runs, so a notification arriving
            // during its action is already matched against the following step.
            step = m_steps[m_next++];
            previous = m_previousPage;
            m_previousPage = text;
            act = true;
        } else if (!view.waits) {
            m_recorded.push_back(text);
        } else {
            m_faults.push_back(L"an unexpected page (step " + std::to_wstring(m_next + 1) + L"): " + text);
            if (m_unanswered) {
                m_cancelling = true;
                unanswered = m_unanswered;
                unansweredStep = m_next;
                step = PageStep::Cancel(L"");
                act = true;
            }
        }
    }
    // Called without the lock, because the mutex is not recursive and the callback may want to
    // read the script's pages or faults. The index it gets counts from 0, while the fault text
    // counts from 1.
    if (unanswered)
        unanswered(text, unansweredStep);
    if (act)
        Act(step, text, previous, view);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

// Carries out one step and must be called without the lock: the catch block takes it, and sending
// an answer may bring the next notification before the call returns. A standard exception becomes
// a fault instead of reaching the sender of the notification.
void CMethodPageScript::Act(const PageStep& step, const std::wstring& page, const std::wstring& previous,
                            const MethodPageView& view)
{
    try {
        if (step.before)
            step.before(view);
        if (step.answerPreviousFirst && !previous.empty()) {
            const std::wstring ok = L"ok";
            m_answering.SetMethodResponse(FillMethodPage(previous, &ok, {}));
        }
        switch (step.action) {
        case PageStep::Action::Answer: {
            const std::wstring answer =
                FillMethodPage(page, step.hasClicked ? &step.clicked : nullptr, step.values, step.responseAttributes);
            // The answer is built once, so a repeated step sends exactly the same text again.
            for (int i = 0; i < step.times; ++i)
                m_answering.SetMethodResponse(answer);
            break;
        }
        case PageStep::Action::Cancel:
            m_answering.AbortMethod();
            break;
        case PageStep::Action::Take:
            break;
        }
    } catch (const std::exception& error) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string what = error.what();
        m_faults.push_back(L"the step failed: " + std::wstring(what.begin(), what.end()));
    }
}

// Returns true only for a run that ended without faults. A timeout is itself noted as a fault, so
// a later call returns false even if the end has come by then.
bool CMethodPageScript::WaitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [this] { return m_ended; }))
        m_faults.push_back(L"no notification 5001");
    return m_ended && m_faults.empty();
}

// Counts all pages received, including unreadable and unexpected ones. Unlike WaitForEnd, running
// out of time leaves no fault.
bool CMethodPageScript::WaitForPages(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_pages.size() >= count; });
}

std::vector<std::wstring> CMethodPageScript::Faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

std::vector<std::wstring> CMethodPageScript::Pages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pages;
}

// Gives the pages without a button that no step took; pages taken by a step appear only in Pages.
std::vector<std::wstring> CMethodPageScript::RecordedPages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recorded;
}

bool CMethodPageScript::Ended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

std::wstring CMethodPageScript::EndText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_endText;
}

// Counts the steps whose page arrived, including those whose action then failed.
std::size_t CMethodPageScript::StepsUsed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_next;
}

std::wstring CMethodPageScript::Report() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::wstring report;
    for (const std::wstring& fault : m_faults)
        report += L"fault: " + fault + L"\n";
    for (const std::wstring& page : m_pages)
        report += L"page: " + page + L"\n";
    return report;
}

} // namespace testframe
