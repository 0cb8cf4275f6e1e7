#include "tools/testframe/LiveControlWindow.h"

#include "platform/ui/LiveDisplay.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowMessages.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Synchronization.h"
#include "platform/xml/XmlDom.h"
#include "tools/testframe/FunctionDocuments.h"
#include "tools/testframe/LiveUserMessage.h"
#include "tools/testframe/TestFrame.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <strings.h>

namespace testframe {

namespace {

constexpr const wchar_t* kUserDialog = L"IFdtDialog::UserDialog";
// Where the window opens on the screen, before a window manager places it.
constexpr int kLeft = 40;
constexpr int kTop = 40;

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text);
}

// The live back end of the frame thread, the dialogs that answer the frame's user messages and the
// control while the window is shown; the control is closed and the back end and dialogs go with it.
class LiveSession {
public:
    explicit LiveSession(CTestFrame& frame) : m_frame(frame)
    {
        std::string error;
        if (m_frame.Thread().Run([&] { return platform::ui::LiveDisplay::Open(nullptr, &error) ? S_OK : E_FAIL; }) !=
            S_OK)
            throw std::runtime_error("--show needs an X display: " + error);
        // The DTM's user messages reach the container on the frame thread, where the dialog shows.
        auto owner = m_owner;
        CTestFrame* target = &m_frame;
        m_frame.Container().SetScript(kUserDialog, [target, owner](const FrameCall& call) {
            const std::wstring document = call.arguments.size() > 1 ? call.arguments[1] : std::wstring();
            std::wstring answer;
            target->Thread().Run([&] {
                answer = CLiveUserMessage::Answer(document, *owner);
                return S_OK;
            });
            return FrameAnswer{S_OK, VARIANT_TRUE, answer};
        });
    }
    ~LiveSession()
    {
        m_frame.Container().SetScript(kUserDialog, {});
        if (!m_invokeId.empty())
            m_frame.CloseUIControl(m_invokeId);
        m_frame.Thread().Run([] {
            platform::ui::LiveDisplay::Close();
            return S_OK;
        });
    }
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    std::wstring& InvokeId() { return m_invokeId; }
    // The window that the dialogs are shown over (frame thread).
    void SetOwner(HWND window) { *m_owner = window; }

private:
    CTestFrame& m_frame;
    std::wstring m_invokeId;
    std::shared_ptr<HWND> m_owner = std::make_shared<HWND>(nullptr);
};

// On the frame thread: handles its messages until the window is gone. The user's close of the
// window asks the control to release, as a frame does; a control that refuses stays open. Once the
// display's connection broke nobody can close it: the frame asks again every second.
void RunUntilClosed(CTestFrame& frame, const std::wstring& invokeId, HWND window)
{
    constexpr DWORD kAskAgainMs = 1000;
    bool quit = false;
    int quitCode = 0;
    while (IsWindow(window) && !quit) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            if (msg.message == WM_CLOSE && msg.hwnd == window) {
                frame.CloseUIControl(invokeId);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!quit && IsWindow(window)) {
            const bool lost = platform::ui::LiveDisplay::ConnectionLost();
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, lost ? kAskAgainMs : INFINITE, QS_ALLINPUT) ==
                    WAIT_TIMEOUT &&
                lost)
                frame.CloseUIControl(invokeId);
        }
    }
    // The frame thread's own loop ends in turn.
    if (quit)
        PostQuitMessage(quitCode);
}

// The function's enabled mark in the DTM's function list; empty when the function is not listed.
std::wstring EnabledMark(CTestFrame& frame, int functionId)
{
    CComPtr<IXMLDOMDocument2> document = DtmFunctions(frame);
    const std::wstring query = L"//*[@functionId='" + std::to_wstring(functionId) + L"']/Status/@enabled";
    CComPtr<IXMLDOMNode> mark;
    if (document->selectSingleNode(_bstr_t(query.c_str()), &mark) != S_OK || !mark)
        return {};
    _bstr_t text;
    mark->get_text(text.GetAddress());
    return text.length() ? text.wstr() : std::wstring();
}

} // namespace

int CLiveControlWindow::ParseFunction(const std::string& text)
{
    for (const Function& function : kFunctions)
        if (strcasecmp(text.c_str(), function.name) == 0 || text == std::to_string(function.id))
            return function.id;
    return 0;
}

std::string CLiveControlWindow::DisplayProblem()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "--show needs an X display, but DISPLAY is not set";
    std::string error;
    if (!platform::ui::LiveDisplay::Open(display, &error))
        return "--show needs an X display, but the display of DISPLAY=" + std::string(display) + " cannot be opened";
    platform::ui::LiveDisplay::Close();
    return {};
}

void CLiveControlWindow::Show(CTestFrame& frame, int functionId, const ShownHandler& shown)
{
    const std::wstring call = FunctionCallDocument(functionId);
    const std::string function = "function " + std::to_string(functionId);
    // Only what the DTM's function list offers now is opened.
    const std::wstring enabled = EnabledMark(frame, functionId);
    if (enabled.empty())
        throw std::runtime_error("the DTM's function list has no " + function);
    if (enabled != L"1")
        throw std::runtime_error("the DTM does not offer " + function + " now (its function list marks it disabled)");
    _bstr_t progId;
    const HRESULT named = frame.CallDtm<IDtmActiveXInformation>([&](IDtmActiveXInformation* information) {
        return information->GetActiveXProgId(_bstr_t(call.c_str()), progId.GetAddress());
    });
    if (FAILED(named))
        throw std::runtime_error("IDtmActiveXInformation::GetActiveXProgId of " + function + " failed with " +
                                 Hex(named));
    if (!progId.length())
        throw std::runtime_error("the DTM names no control for " + function);
    const std::string control = Narrow(progId.wstr());

    LiveSession session(frame);
    CTestFrame::UIControlOptions options;
    options.placement = CControlSite::Placement{kLeft, kTop, SIZE{0, 0}, WS_OVERLAPPED};
    VARIANT_BOOL initialised = VARIANT_FALSE;
    const HRESULT opened = frame.OpenUIControl(progId.wstr(), call, &session.InvokeId(), &initialised, options);
    if (FAILED(opened))
        throw std::runtime_error("opening the control " + control + " of " + function + " failed with " + Hex(opened));
    if (initialised != VARIANT_TRUE)
        throw std::runtime_error("the control " + control + " refused IDtmActiveXControl::Init with " + function);
    const HRESULT ran = frame.Thread().Run([&]() -> HRESULT {
        HWND window = frame.UIControlFrameWindow(session.InvokeId());
        if (!window)
            return E_FAIL;
        session.SetOwner(window);
        if (shown)
            shown(frame, session.InvokeId());
        RunUntilClosed(frame, session.InvokeId(), window);
        session.SetOwner(nullptr);
        return S_OK;
    });
    if (FAILED(ran))
        throw std::runtime_error("the control " + control + " of " + function + " has no window");
}

} // namespace testframe
