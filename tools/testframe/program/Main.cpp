// zelk-testframe: installs a DTM into a temporary folder, creates it by ProgID on the frame thread,
// walks it through the first steps of its life cycle and prints every call it made into the frame.
#include "platform/com/Activation.h"
#include "platform/win32/FilePaths.h"
#include "platform/xml/XmlDom.h"
#include "tools/testframe/TestFrame.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

const char* const kUsage =
    "Usage: zelk-testframe [--pelto | --dtm LIBRARY [--progid PROGID]] [--library LIBRARY]... [--keep]\n"
    "\n"
    "Plays an FDT frame for a DTM: installs into a fresh temporary folder (a registry file of its\n"
    "own, the DTM's folder with settings, branding and language files, the XDR schema folder),\n"
    "registers the outside COM classes (communication-events proxy, satellite server) and the DTM\n"
    "library, creates the DTM by ProgID on the frame's single-threaded apartment, calls\n"
    "IPersistStreamInit::InitNew, IDtm::Environment, IDtm::InitNew and IDtm::PrepareToRelease, and\n"
    "prints every call the DTM made into the frame with its thread.\n"
    "\n"
    "  --pelto            the DTM of this device (the build tree's libZELK_HART_PELTO.so with its own\n"
    "                     files, ProgID ZELK_HART_PELTO.DTMCore): also reads its information, calls\n"
    "                     IDtm::InitNew with its first device type, IDtm::Config and saves it\n"
    "  --dtm LIBRARY      the DTM library (default: the test DTM of the build tree)\n"
    "  --progid PROGID    the ProgID to create (default: ZelkTest.TestDtm.1)\n"
    "  --library LIBRARY  another COM library to register (may be repeated)\n"
    "  --keep             keep the installation folder and print its path\n"
    "  --help             print this text\n";

std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text); // UTF-8; the recorded texts hold no backslashes of paths
}

void Step(const char* name, HRESULT hr, VARIANT_BOOL result)
{
    std::printf("%-36s -> 0x%08X%s\n", name, static_cast<unsigned>(hr),
                result == VARIANT_TRUE    ? " (true)"
                : result == VARIANT_FALSE ? " (false)"
                                          : "");
}

// The first device type of a DTM information document; empty when it has none.
std::wstring FirstDeviceType(const std::wstring& information)
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(platform::xml::CreateDOMDocument(&document)))
        return {};
    document->put_validateOnParse(VARIANT_FALSE);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->loadXML(_bstr_t(information.c_str()), &loaded)) || loaded != VARIANT_TRUE)
        return {};
    CComPtr<IXMLDOMNode> deviceType;
    if (document->selectSingleNode(_bstr_t(L"//fdt:DtmDeviceType"), &deviceType) != S_OK || !deviceType)
        return {};
    _bstr_t xml;
    deviceType->get_xml(xml.GetAddress());
    return xml.wstr();
}

constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

} // namespace

int main(int argc, char** argv)
{
    testframe::InstallOptions options;
    options.dtmLibrary = ZELK_TESTDTM_LIBRARY;
    std::wstring progId = L"ZelkTest.TestDtm.1";
    bool pelto = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (argument == "--pelto") {
            pelto = true;
        } else if (argument == "--dtm" && hasValue) {
            options.dtmLibrary = argv[++i];
        } else if (argument == "--progid" && hasValue) {
            progId = platform::FromSystemPath(argv[++i]);
        } else if (argument == "--library" && hasValue) {
            options.libraries.emplace_back(argv[++i]);
        } else if (argument == "--keep") {
            options.keep = true;
        } else {
            std::fprintf(stderr, "zelk-testframe: unknown or incomplete argument '%s'\n\n%s", argv[i], kUsage);
            return 2;
        }
    }

    if (pelto) {
        testframe::InstallOptions own = testframe::CFrameInstallation::RealDtm();
        own.libraries = options.libraries;
        own.keep = options.keep;
        options = own;
        progId = L"ZELK_HART_PELTO.DTMCore";
    }

    try {
        testframe::CTestFrame frame(options);
        std::printf("installed into %s\n", frame.Installation().Folder().string().c_str());
        std::printf("frame thread %lu\n", static_cast<unsigned long>(frame.Thread().ThreadId()));

        HRESULT hr = frame.CreateDtm(progId);
        Step("CoCreateInstance", hr, -2);
        if (FAILED(hr)) {
            std::fprintf(stderr, "zelk-testframe: the class of %s could not be created\n", Narrow(progId).c_str());
            return 1;
        }
        Step("IPersistStreamInit::InitNew", frame.InitNewPersistence(), -2);
        VARIANT_BOOL result = VARIANT_FALSE;
        hr = frame.Environment(&result);
        Step("IDtm::Environment", hr, result);
        std::wstring deviceType;
        if (pelto) {
            std::wstring information;
            hr = frame.CallDtm<IDtmInformation>([&](IDtmInformation* dtm) {
                BSTR text = nullptr;
                const HRESULT answer = dtm->GetInformation(&text);
                information = text ? text : L"";
                SysFreeString(text);
                return answer;
            });
            Step("IDtmInformation::GetInformation", hr, -2);
            deviceType = FirstDeviceType(information);
            std::printf("device type %s\n", deviceType.empty() ? "(none)" : Narrow(deviceType).c_str());
        }
        result = VARIANT_FALSE;
        hr = frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(deviceType.c_str()), &result); });
        Step("IDtm::InitNew", hr, result);
        frame.Thread().Drain();
        if (pelto) {
            result = VARIANT_FALSE;
            hr = frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); });
            Step("IDtm::Config", hr, result);
            frame.Thread().Drain();
            Step("IPersistStreamInit::Save", frame.Save(), -2);
        }
        result = VARIANT_FALSE;
        hr = frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->PrepareToRelease(&result); });
        Step("IDtm::PrepareToRelease", hr, result);
        if (SUCCEEDED(hr) && result == VARIANT_TRUE)
            frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", 1, 5000);
        frame.ReleaseDtm();
        frame.Thread().Drain();

        std::printf("\ncalls into the frame:\n%s", Narrow(frame.Recorder().Format()).c_str());
        if (options.keep)
            std::printf("\nkept %s\n", frame.Installation().Folder().string().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelk-testframe: %s\n", error.what());
        return 1;
    }
    CoFreeUnusedLibraries();
    return 0;
}
