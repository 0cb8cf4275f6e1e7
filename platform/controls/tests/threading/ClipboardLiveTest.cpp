// The clipboard through the X CLIPBOARD selection of the live back end (the test command starts
// a virtual X server): text set in the process is read by another X client, and another client's
// text is what the process reads. The other client answers on a thread of its own.
#include "platform/controls/Clipboard.h"

#include "platform/com/Text.h"
#include "platform/ui/LiveDisplay.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/LiveTest.h"

#include <X11/Xatom.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

// What cairo's X rendering keeps per screen after the first copy to an X window is not freed when
// the connection closes.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcairo.so\n";
}

namespace {

void SetText(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    ASSERT_TRUE(CloseClipboard());
}

std::wstring ReadText(UINT format = CF_UNICODETEXT)
{
    if (!OpenClipboard(nullptr))
        return L"<not open>";
    std::wstring text = L"<none>";
    if (HANDLE data = GetClipboardData(format)) {
        if (format == CF_UNICODETEXT)
            text = static_cast<const wchar_t*>(GlobalLock(data));
        else
            text = platform::FromUtf8(static_cast<const char*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Handles the thread's messages (the live display's X events among them) until done.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return done();
}

class ClipboardLiveTest : public livetest::LiveTest<> {
protected:
    void SetUp() override
    {
        // The probe is the other X client; it sends no input.
        if (!OpenLive(false))
            return;
        window = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(probe, "CLIPBOARD", False);
        utf8 = XInternAtom(probe, "UTF8_STRING", False);
        property = XInternAtom(probe, "TEST_PROPERTY", False);
    }
    void TearDown() override
    {
        if (responder.joinable()) {
            stop = true;
            responder.join();
        }
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        CloseLive();
    }

    // The other client takes the X CLIPBOARD with the text and answers requests for it on a thread
    // of its own (its connection is used by that thread only from then on).
    void OtherClientOffers(const std::string& text)
    {
        XSetSelectionOwner(probe, clipboard, window, CurrentTime);
        XSync(probe, False);
        ASSERT_EQ(XGetSelectionOwner(probe, clipboard), window);
        responder = std::thread([this, text] {
            while (!stop) {
                while (XPending(probe)) {
                    XEvent event;
                    XNextEvent(probe, &event);
                    if (event.type != SelectionRequest)
                        continue;
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    XEvent reply{};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.requestor = request.requestor;
                    reply.xselection.selection = request.selection;
                    reply.xselection.target = request.target;
                    reply.xselection.time = request.time;
                    reply.xselection.property = None;
                    if (request.target == utf8) {
                        XChangeProperty(probe, request.requestor, request.property, utf8, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
                        reply.xselection.property = request.property;
                    }
                    XSendEvent(probe, request.requestor, False, NoEventMask, &reply);
                    XFlush(probe);
                    ++answered;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }

    Window window = 0;
    Atom clipboard = 0;
    Atom utf8 = 0;
    Atom property = 0;
    std::thread responder;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
};

// One test for both ways: the X CLIPBOARD is one for the whole X server, so two tests running at the
// same time would take it from each other.
TEST_F(ClipboardLiveTest, TextGoesBothWaysThroughTheXClipboard)
{
    // Text set in the process is read by another X client.
    SetText(L"Tag: PT-101 \u00B0C \u20AC");
    ASSERT_NE(XGetSelectionOwner(probe, clipboard), static_cast<Window>(None));
    XConvertSelection(probe, clipboard, utf8, property, window, CurrentTime);
    XFlush(probe);
    XEvent notify{};
    ASSERT_TRUE(PumpUntil([&] { return XCheckTypedWindowEvent(probe, window, SelectionNotify, &notify) != 0; }))
        << "the process did not answer the request";
    ASSERT_EQ(notify.xselection.property, property);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(probe, window, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &left,
                                 &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(type, utf8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "Tag: PT-101 \xC2\xB0"
                                                                       "C \xE2\x82\xAC");
    XFree(data);
    EXPECT_EQ(ReadText(), L"Tag: PT-101 \u00B0C \u20AC") << "the process reads its own text";

    // Another X client's text is what the process reads, in both formats.
    OtherClientOffers("from X \xE2\x82\xAC");
    EXPECT_EQ(ReadText(), L"from X \u20AC");
    EXPECT_EQ(ReadText(CF_TEXT), L"from X \u20AC");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_GE(answered.load(), 1);
    // The process takes the clipboard back.
    stop = true;
    responder.join();
    stop = false;
    SetText(L"ours again");
    EXPECT_EQ(ReadText(), L"ours again");
}

// Another client's text longer than one read of the X property (4 MiB) comes whole.
TEST_F(ClipboardLiveTest, ALongTextOfAnotherClientComesWhole)
{
    std::string text(4 * 1024 * 1024 + 13, 'a');
    text.replace(text.size() - 6, 6, "\xE2\x82\xAC end");
    OtherClientOffers(text);
    const std::wstring read = ReadText();
    ASSERT_EQ(read.size(), text.size() - 2) << "one character of three bytes";
    EXPECT_EQ(read.substr(read.size() - 5), L"\u20AC end");
    EXPECT_EQ(read.find_first_not_of(L'a'), read.size() - 5);
}

// A client may ask for the text into a window that is gone by the time the process answers: the
// process goes on, and answers the next request.
TEST_F(ClipboardLiveTest, ARequestIntoAWindowThatIsGoneLeavesTheProcessAnswering)
{
    SetText(L"still here");
    const Window gone = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(probe, clipboard, utf8, property, gone, CurrentTime);
    XDestroyWindow(probe, gone);
    XSync(probe, False);
    XConvertSelection(probe, clipboard, utf8, property, window, CurrentTime);
    XFlush(probe);
    XEvent notify{};
    ASSERT_TRUE(PumpUntil([&] { return XCheckTypedWindowEvent(probe, window, SelectionNotify, &notify) != 0; }))
        << "the process did not answer the second request";
    ASSERT_EQ(notify.xselection.property, property);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(probe, window, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &left,
                                 &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "still here");
    XFree(data);
}

} // namespace
