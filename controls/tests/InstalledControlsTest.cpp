// The control libraries as the DTM's installation puts them: beside the DTM with their resource
// files and the components they host, registered from there; the about control shows the
// installed about page.
#include "controls/module/ControlLibrary.h"
#include "controls/tests/ControlLibraryTestSupport.h"
#include "platform/components/WebBrowser.h"
#include "platform/ui/AxHost.h"
#include "platform/win32/FilePaths.h"
#include "tools/testframe/RegistryText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace libtest;
using namespace testframe;

// Installs the DTM into a frame, follows each control from its ProgID through its CLSID to the
// server path in the registry, and checks that this path lies in the folder of the installed DTM.
// It then opens the about control from the same installation and polls the browser hosted in it
// until that reports an address. All window and browser calls run on the frame's thread, while the
// test's own thread waits between them.
TEST(InstalledControls, AreRegisteredFromTheDtmsFolderAndTheAboutControlShowsTheInstalledPage)
{
    DtmOnFrame dtm(CFrameInstallation::InstallRule(), false);
    ASSERT_TRUE(dtm.Ready());
    CTestFrame& frame = dtm.Frame();
    // The registry holds paths with backslashes.
    std::wstring folder = platform::FromSystemPath(frame.Installation().InstalledDtm().parent_path().string());
    // Both sides are brought to forward slashes, so that the prefix test compares like with like
    // and the server path can be used as a file path.
    for (wchar_t& c : folder)
        if (c == L'\\')
            c = L'/';
    for (const wchar_t* progId : {kOnlineUICtrlProgId, kObserveUICtrlProgId, kSimulationUICtrlProgId,
                                  kDiagnosisUICtrlProgId, kAboutUICtrlProgId}) {
        const std::wstring clsid = ClassesText(std::wstring(progId) + L"\\CLSID");
        std::wstring server = ClassesText(L"CLSID\\" + clsid + L"\\InprocServer32");
        for (wchar_t& c : server)
            if (c == L'\\')
                c = L'/';
        // Searching backwards from position 0 can match only at the very start: 0 means the server
        // path begins with the folder, npos that it does not.
        EXPECT_EQ(server.rfind(folder, 0), 0u)
            << _bstr_t(server.c_str()).utf8() << " in " << _bstr_t(folder.c_str()).utf8();
        // The resource file must share the library's folder and stem, since only the extension is
        // exchanged.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(server).replace_extension(".rc"))) << server;
    }
    EXPECT_TRUE(std::filesystem::exists(frame.Installation().InstalledDtm().parent_path() / "res" / "UICtrl.bmp"));

    std::wstring id;
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.OpenUIControl(frame.ControlProgId(FunctionCall(10)), FunctionCall(10), &id, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    std::wstring location;
    // The page may not be loaded when the control opens, so the address is asked for repeatedly.
    // After ten seconds without one, location stays empty and the last expectation fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (location.empty() && std::chrono::steady_clock::now() < deadline) {
        frame.Thread().Run([&] {
            Pump();
            HWND host = FindDescendant(frame.UIControlWindow(id), 201);
            CComPtr<IWebBrowser2> browser;
            if (host)
                ATL::CAxWindow(host).QueryControl(&browser);
            BSTR url = nullptr;
            if (browser && SUCCEEDED(browser->get_LocationURL(&url)) && url)
                location = url;
            SysFreeString(url);
            return S_OK;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(location.find(L"About.html"), std::wstring::npos) << "the installed page is shown";
}
