// What the tests of the control libraries share: the libraries of the build by name, an installation
// of the real DTM with them and the browser, the DTM walked to Configured with the simulated
// transmitter, and the windows of an open control found by id or class.
#pragma once

#include "dtmcore/DTMCoreIdentifiers.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <filesystem>
#include <string>

namespace libtest {

constexpr wchar_t kDeviceType[] =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
constexpr wchar_t kMaintenance[] =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

// The function-call document of a DTM function.
std::wstring FunctionCall(int functionId);

// The library file of the build named ZELK_HART_PELTO_<name>.
std::filesystem::path ControlLibraryFile(const std::wstring& name);
std::filesystem::path WebBrowserLibrary();
// The DTM's language file of the source tree.
std::string SourceLanguageFile();

// The real DTM with the libraries registered (and the browser, whose pages the DTM's folder roots).
testframe::InstallOptions WithLibraries(std::initializer_list<const wchar_t*> names);
// The options with the outside components that the built-in views host (gauge, displays, plot,
// grid) registered where they are: without them those views have no window.
testframe::InstallOptions WithComponents(testframe::InstallOptions options);

// The frame's DTM created, given its environment, device type and user level, with the simulated
// transmitter answering; the browser's root is the DTM's folder while it lives.
class DtmOnFrame {
public:
    // browserRoot: the DTM's folder roots the browser's pages (as it does when the browser is
    // installed beside the DTM).
    explicit DtmOnFrame(const testframe::InstallOptions& options, bool browserRoot = true);
    ~DtmOnFrame();
    testframe::CTestFrame& Frame() { return m_frame; }
    simhart::CPeltoDeviceImage& Image() { return m_image; }
    // Whether every step of the set-up succeeded.
    bool Ready() const { return m_ready; }

private:
    simhart::CPeltoDeviceImage m_image;
    testframe::CTestFrame m_frame;
    bool m_ready = false;
    bool m_browserRoot = true;
};

// On the frame thread: the first descendant (depth first) with the id and, when given, the class.
HWND FindDescendant(HWND root, int id, const wchar_t* className = nullptr);
// The first descendant of the class.
HWND FindDescendantOfClass(HWND root, const wchar_t* className);
std::wstring WindowText(HWND window);
// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);
// Handles the thread's waiting messages.
void Pump();

} // namespace libtest
