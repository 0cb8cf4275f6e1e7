/*
 * Prepares the DTM and the windows that control tests work on. The option builders gather library
 * paths from lists the build passes in as macros, and DtmOnFrame installs them and takes the DTM
 * step by step to its configured state. The window helpers then search the controls opened on that
 * frame; they make no thread change, so a test calls them inside the frame thread's Run. While a
 * DtmOnFrame with a browser root lives, an environment variable of the whole process points to its
 * folder, so two of them at once would share it.
 */
#include "controls/tests/ControlLibraryTestSupport.h"

#include "platform/components/WebBrowser.h"
#include "platform/ui/WindowManager.h"
#include "platform/win32/FilePaths.h"

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>

namespace libtest {

using namespace testframe;

std::wstring FunctionCall(int functionId)
{
    return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
           L"<FDTFunctionCall func:functionId='" +
           std::to_wstring(functionId) + L"'/></FDT>";
}

std::filesystem::path ControlLibraryFile(const std::wstring& name)
{
    const std::string list = ZELK_CONTROL_LIBRARY_FILES;
    // The name is narrowed character by character, which fits ASCII names only. The closing dot
    // keeps About from matching a library whose name merely begins with About.
    const std::string wanted = "ZELK_HART_PELTO_" + std::string(name.begin(), name.end()) + ".";
    for (std::size_t start = 0; start < list.size();) {
        // The last entry has no '|' after it, so npos is cut to the list's size. For "a|b" the
        // entries are [0,1) and [2,3); start then becomes 4 and the loop ends.
        const std::size_t end = std::min(list.find('|', start), list.size());
        const std::filesystem::path library = list.substr(start, end - start);
        start = end + 1;
        if (library.filename().string().find(wanted) != std::string::npos)
            return library;
    }
    // An unknown name gives an empty path, not an error.
    return {};
}

std::filesystem::path WebBrowserLibrary()
{
    return ZELK_WEBBROWSER_LIBRARY;
}

std::string SourceLanguageFile()
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(std::filesystem::path(ZELK_CONTROLS_SOURCE) / ".." / "dtmcore" / "files" / "NLS" / "Language.xml");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

InstallOptions WithLibraries(std::initializer_list<const wchar_t*> names)
{
    InstallOptions options = CFrameInstallation::RealDtm();
    options.libraries.push_back(WebBrowserLibrary());
    for (const wchar_t* name : names)
        options.libraries.push_back(ControlLibraryFile(name));
    return options;
}

InstallOptions WithComponents(InstallOptions options)
{
    const std::string list = ZELK_COMPONENT_LIBRARIES;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find('|', start), list.size());
        options.libraries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return options;
}

DtmOnFrame::DtmOnFrame(const InstallOptions& options, bool browserRoot) : m_frame(options), m_browserRoot(browserRoot)
{
    // Set before the DTM is created below, and after m_frame, whose installation supplies the
    // folder.
    if (m_browserRoot)
        setenv(kBrowserRootOverride, m_frame.Installation().DtmFolder().c_str(), 1);
    // The device and its inline answers are in place before the DTM is created.
    m_image.InstallOn(m_frame.Device());
    for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
        m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
    VARIANT_BOOL result = VARIANT_FALSE;
    // The steps depend on each other and stop at the first failure. A call has to return S_OK and
    // also, where it has a result, VARIANT_TRUE.
    m_ready = m_frame.CreateDtm(kDTMCoreIndependentProgId) == S_OK && m_frame.InitNewPersistence() == S_OK &&
              m_frame.Environment(&result) == S_OK && result == VARIANT_TRUE &&
              m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }) == S_OK &&
              result == VARIANT_TRUE &&
              m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }) == S_OK &&
              result == VARIANT_TRUE;
}

DtmOnFrame::~DtmOnFrame()
{
    // Runs before the members are destroyed, so the variable is gone before the frame and its
    // installation are.
    if (m_browserRoot)
        unsetenv(kBrowserRootOverride);
}

// A child is checked before its own children and before its next sibling. Ids can repeat at
// different levels, which is why a class can be given; its case does not matter. A null root finds
// nothing.
HWND FindDescendant(HWND root, int id, const wchar_t* className)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        if (GetDlgCtrlID(child) == id && (!className || wcscasecmp(name, className) == 0))
            return child;
        if (HWND found = FindDescendant(child, id, className))
            return found;
    }
    return nullptr;
}

HWND FindDescendantOfClass(HWND root, const wchar_t* className)
{
    for (HWND child = root ? GetWindow(root, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        if (wcscasecmp(name, className) == 0)
            return child;
        if (HWND found = FindDescendantOfClass(child, className))
            return found;
    }
    return nullptr;
}

std::wstring WindowText(HWND window)
{
    // Holds up to 511 characters; a window without text gives an empty string.
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

RECT RectInParent(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    // A RECT is two points in a row, so both corners are converted from screen coordinates in one
    // call.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Pump()
{
    MSG msg;
    // The limit ends the loop even if handling the messages keeps posting new ones.
    for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace libtest
