// A page script for driving device methods without a user interface: the fake control hands it
// every notification it receives, in order; each method page (notification 5000) is matched
// against the script's next step, which answers it as a control does (the page's Response filled
// in and the whole page sent back) or cancels the method. Pages that do not wait for an answer
// (no button: information, delay, timed message) are recorded and taken by a step only when the
// next step matches them. The run ends with notification 5001.
//
//     CMethodPageScript script(answering);
//     script.Expect(PageStep::Answer(L"METHOD_LABEL").WithTag(L"471").Value(L"471", L"1"))
//           .Expect(PageStep::Cancel(L"METHOD_LABEL"));
//     control->SetPageScript(&script, poster);
//     ...start the method...
//     EXPECT_TRUE(script.WaitForEnd()) << script.Report();
#pragma once

#include "platform/com/Types.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testframe {

// A value the script enters: the tag of a Value of the page's Response and its text.
struct PageValue {
    std::wstring tag;
    std::wstring value;
};

// Whether two tags name the same thing: equal texts, or the same 32-bit id written signed
// (-254) and unsigned (4294967042).
bool SameTag(const std::wstring& first, const std::wstring& second);

// The page with its Response filled in as a control fills it: the clicked text (when given) goes
// into the page's first clicked attribute, or into Response when there is none; each value into
// the Value of its tag (SameTag), or into a new Value. std::runtime_error for a text that is not
// a method page. Each response attribute (tag: its name) is set on the Response.
std::wstring FillMethodPage(const std::wstring& page, const std::wstring* clicked, const std::vector<PageValue>& values,
                            const std::vector<PageValue>& responseAttributes = {});

// What a script sees of a page.
struct MethodPageView {
    std::wstring caption;
    // The tags of the layout's controls, in document order.
    std::vector<std::wstring> tags;
    std::wstring viewId;
    // A page with a button waits for its answer.
    bool waits = false;
    // The label of the page's control data (a message page's text).
    std::wstring text;
    // The page id its Response carries.
    std::wstring pageId;
};
// std::runtime_error for a text that is not a method page.
MethodPageView ReadMethodPage(const std::wstring& page);

// A language document (languages 1033 "en") in which each key's text is the key itself, so that
// scripts match pages by their text keys.
std::wstring IdentityLanguage(const std::vector<std::wstring>& keys);

// What a control does with the running method of its DTM.
class IMethodAnswering {
public:
    virtual ~IMethodAnswering() = default;
    virtual void SetMethodResponse(const std::wstring& answer) = 0;
    virtual void AbortMethod() = 0;
};

struct PageStep {
    enum class Action {
        // Fill in the page's Response and send the whole page.
        Answer,
        // Cancel the method.
        Cancel,
        // Take the page without doing anything (a page that does not wait).
        Take,
    };

    // What the page must show; an empty text matches anything.
    std::wstring caption;
    std::wstring tag;
    std::wstring viewId;
    Action action = Action::Answer;
    // Answer: the clicked text; no clicked attribute is touched when absent.
    bool hasClicked = true;
    std::wstring clicked = L"ok";
    std::vector<PageValue> values;
    // Answer: attributes set on the Response (a date and time entered).
    std::vector<PageValue> responseAttributes;
    // Answer: sent this many times (a double answer).
    int times = 1;
    // Before its own action, the step answers the previous page once more (a late answer).
    bool answerPreviousFirst = false;
    // Runs on the control's thread before the action.
    std::function<void(const MethodPageView&)> before;

    static PageStep Answer(std::wstring caption, std::wstring clicked = L"ok");
    static PageStep Cancel(std::wstring caption);
    static PageStep Take(std::wstring caption);
    PageStep& WithTag(std::wstring controlTag);
    PageStep& InView(std::wstring id);
    PageStep& Value(std::wstring valueTag, std::wstring text);
    PageStep& WithResponseAttribute(std::wstring name, std::wstring text);
    PageStep& WithoutClicked();
    PageStep& Twice();
    PageStep& AfterAnsweringThePreviousPageAgain();
    PageStep& Before(std::function<void(const MethodPageView&)> action);
};

class CMethodPageScript {
public:
    explicit CMethodPageScript(IMethodAnswering& answering);

    CMethodPageScript& Expect(PageStep step);
    // From now on, a page that waits for an answer and fits no step ends the run: it cancels the
    // method, every later page that waits is answered with its cancel button, and unanswered is told
    // at once (on the control's thread) with the page and the index of the step that did not fit it.
    using UnansweredPage = std::function<void(const std::wstring& page, std::size_t step)>;
    void CancelAtAnUnansweredPage(UnansweredPage unanswered);
    // On the control's thread, for every notification of the control.
    void OnNotification(LONG code, const std::wstring& text);
    // Waits (real time) for the end of the run; true when it came, every step was used and no
    // page came unexpected.
    bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits (real time) until count pages have arrived.
    bool WaitForPages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    std::vector<std::wstring> Faults() const;
    // Every page in arrival order, and those that were only recorded.
    std::vector<std::wstring> Pages() const;
    std::vector<std::wstring> RecordedPages() const;
    bool Ended() const;
    std::wstring EndText() const;
    std::size_t StepsUsed() const;
    // The faults and the pages, for a failing test's message.
    std::wstring Report() const;

private:
    bool Matches(const PageStep& step, const MethodPageView& view) const;
    void Act(const PageStep& step, const std::wstring& page, const std::wstring& previous, const MethodPageView& view);

    IMethodAnswering& m_answering;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PageStep> m_steps;
    std::size_t m_next = 0;
    std::vector<std::wstring> m_pages;
    std::vector<std::wstring> m_recorded;
    std::vector<std::wstring> m_faults;
    std::wstring m_previousPage;
    UnansweredPage m_unanswered;
    bool m_cancelling = false;
    bool m_ended = false;
    std::wstring m_endText;
};

} // namespace testframe
