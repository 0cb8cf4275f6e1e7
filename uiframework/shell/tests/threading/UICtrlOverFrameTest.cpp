// The control of a control library opened by the test frame: created by ProgID from the tests'
// control library, sited in a frame window, initialised with the frame's DTM (a DTM of the tests
// or the real DTM) and released on close; the edit model's calls and the shell's state as the
// control reports them.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/com/Activation.h"
#include "platform/com/OleControl.h"
#include "platform/ui/CompositeControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Render.h"
#include "platform/win32/Registry.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/shell/tests/FakeDtm.h"
#include "uiframework/shell/tests/library/ShellTestControlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

using Calls = std::vector<std::string>;

const wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
// The fake DTM's answer to GetDTMInfo. The tests look for its values further on: the name as
// deviceName, and the user level both as userLevel and in the edit model's SetUserLevel call.
const wchar_t kInfo[] = L"<DTMInfo name='PELTO' deviceDescription='Pressure transmitter' state='Online' "
                        L"userLevel='operator' isPrivateDialogEnabled='1'/>";
constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
// A level other than the operator of kInfo, so a test with the real DTM can tell that the level
// came through Config.
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

// Both kinds of installation get the tests' control library; with realDtm false nothing else is
// installed, and a test hands the frame a fake DTM or none.
InstallOptions WithControlLibrary(bool realDtm)
{
    InstallOptions options = realDtm ? CFrameInstallation::RealDtm() : InstallOptions{};
    options.libraries.push_back(ZELK_SHELLTEST_CONTROL_LIBRARY);
    return options;
}

// Empty text takes the other branch, because utf8() of an empty _bstr_t can be null and a
// std::string must not be built from that.
std::string Narrow(const std::wstring& text)
{
    return _bstr_t(text.c_str()).length() ? std::string(_bstr_t(text.c_str()).utf8()) : std::string();
}

// The edit model's calls since the last time; without notifications unless asked.
Calls EditCalls(CTestFrame& frame, const std::wstring& invokeId, bool notifications = false)
{
    // A failed call is reported by EXPECT_EQ and leaves the text empty, so the caller gets an
    // empty list and goes on.
    _bstr_t text;
    EXPECT_EQ(frame.CallUIControl<IShellTestControl>(
                  invokeId, [&](IShellTestControl* control) { return control->TakeEditModelCalls(text.GetAddress()); }),
              S_OK);
    Calls calls;
    std::istringstream lines(text.length() ? text.utf8() : std::string());
    // Comparing rfind(prefix, 0) with 0 tests whether the line starts with the prefix. The
    // notifications left out here are lost, as the control has already given them up: a later call
    // with notifications set to true doesn't bring them back.
    for (std::string line; std::getline(lines, line);)
        if (notifications || line.rfind("edit:UpdateUI", 0) != 0)
            calls.push_back(line);
    return calls;
}

// Reads one named value of the shell as text. A failed call is reported together with the name
// and, like an empty value, yields an empty string.
std::wstring State(CTestFrame& frame, const std::wstring& invokeId, const wchar_t* name)
{
    _bstr_t value;
    EXPECT_EQ(frame.CallUIControl<IShellTestControl>(invokeId,
                                                     [&](IShellTestControl* control) {
                                                         return control->GetShellState(_bstr_t(name).GetBSTR(),
                                                                                       value.GetAddress());
                                                     }),
              S_OK)
        << Narrow(name);
    return value.length() ? value.wstr() : std::wstring();
}

// Works on the control's own pointer, so callers use it where the frame hands that out: inside
// CallUIControl or in beforeInit. A control without the test interface gives E_NOINTERFACE, which
// the callers' checks against S_OK catch.
HRESULT Answer(IUnknown* control, const wchar_t* name, bool value)
{
    CComQIPtr<IShellTestControl> test(control);
    return test ? test->SetEditModelAnswer(_bstr_t(name).GetBSTR(), value ? VARIANT_TRUE : VARIANT_FALSE)
                : E_NOINTERFACE;
}

// Asks for the release without closing the control, so that its edit model's calls can still be
// read afterwards; after a successful CloseUIControl there would be no control left to ask.
HRESULT PrepareToRelease(CTestFrame& frame, const std::wstring& invokeId, VARIANT_BOOL& released)
{
    return frame.CallUIControl<IDtmActiveXControl>(
        invokeId, [&](IDtmActiveXControl* control) { return control->PrepareToRelease(&released); });
}

} // namespace

// Follows one control from the registry to its closing. The frame has no DTM here, which shows
// that opening and Init's answer are separate: OpenUIControl succeeds and the window exists
// although the result is false.
TEST(UICtrlOverFrame, TheControlIsCreatedByProgIdAndSitedInAFrameWindowOfItsNaturalExtent)
{
    CTestFrame frame(WithControlLibrary(false));
    CLSID clsid{};
    frame.Thread().Run([&] {
        EXPECT_EQ(CLSIDFromProgID(kShellTestControlProgId, &clsid), S_OK) << "registered under its ProgID";
        EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ShellTestControl));
        EXPECT_EQ(CLSIDFromProgID((std::wstring(kShellTestControlProgId) + L".1").c_str(), &clsid), S_OK);
        EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ShellTestControl));
        // Registered as a control, with the library's toolbox picture.
        const std::wstring key = L"CLSID\\" + platform::GuidToString(CLSID_ShellTestControl);
        HKEY control = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Control").c_str(), 0, KEY_READ, &control), ERROR_SUCCESS);
        if (control)
            RegCloseKey(control);
        HKEY toolbox = nullptr;
        // The null value name in the query below reads the key's default value, where the
        // picture's file and resource number are kept.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (key + L"\\ToolboxBitmap32").c_str(), 0, KEY_READ, &toolbox),
                  ERROR_SUCCESS);
        if (toolbox) {
            wchar_t text[512] = {};
            DWORD bytes = sizeof(text);
            EXPECT_EQ(RegQueryValueExW(toolbox, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes),
                      ERROR_SUCCESS);
            const std::wstring value = text;
            // Searched for rather than compared, since the library's folder stands before the file
            // name and differs between machines.
            EXPECT_NE(value.find(L"libzelk_shelltestctrl.so, 102"), std::wstring::npos) << Narrow(value);
            RegCloseKey(toolbox);
        }
        return S_OK;
    });

    std::wstring id;
    // Set to the opposite of the expected answer, so the check also proves that the answer was
    // written.
    VARIANT_BOOL result = VARIANT_TRUE;
    ASSERT_EQ(frame.OpenUIControl(kShellTestControlProgId, kCall, &id, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE) << "the frame has no DTM";
    HWND window = frame.UIControlWindow(id);
    ASSERT_NE(window, nullptr);
    // GetExtent answers in hundredths of a millimetre, so the extent is converted before it is
    // compared with window sizes.
    SIZEL extent{};
    ASSERT_EQ(frame.CallUIControl<IOleObject>(
                  id, [&](IOleObject* control) { return control->GetExtent(DVASPECT_CONTENT, &extent); }),
              S_OK);
    SIZE pixels{};
    AtlHiMetricToPixel(&extent, &pixels);
    // A horizontal dialog unit is a quarter of the font's average character width. With a width of
    // 6 pixels, 744 units make 744 * 6 / 4 = 1116.
    EXPECT_EQ(pixels.cx, 1116) << "744 dialog units of Tahoma 8";
    EXPECT_GT(pixels.cy, 700);
    frame.Thread().Run([&] {
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, pixels.cx) << "the frame window takes the natural extent";
        EXPECT_EQ(client.bottom, pixels.cy);
        EXPECT_TRUE(IsWindowVisible(window));
        // The control's window isn't a direct child of the frame window: the host lies between
        // them, hence the two steps up.
        EXPECT_EQ(GetParent(GetParent(window)), frame.UIControlFrameWindow(id));
        EXPECT_EQ(GetDlgCtrlID(window), 0) << "the host's child 0";
        return S_OK;
    });

    VARIANT_BOOL released = VARIANT_FALSE;
    EXPECT_EQ(frame.CloseUIControl(id, &released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
    EXPECT_EQ(frame.UIControlWindow(id), nullptr) << "closed with its window";
    // Closing an id that is no longer open is no error, but S_FALSE tells it apart from a real
    // close.
    EXPECT_EQ(frame.CloseUIControl(id, &released), S_FALSE) << "no longer open";
    EXPECT_TRUE(FAILED(frame.OpenUIControl(L"No.Such.UICtrl", kCall, &id))) << "an unknown ProgID opens nothing";
}

// Runs Init through a table of cases, each with a frame of its own. The columns up to startThrows
// are what the control meets, the rest what must come of it: Init's code and answer, the shell's
// state, and the calls that reach the DTM and the edit model. Each case is then closed, to check
// what the DTM hears at the end.
TEST(UICtrlOverFrame, InitRegistersAtTheDtmAndStartsTheEditModelOrRefuses)
{
    struct Case {
        const char* what;
        bool dtm;
        bool services;
        const wchar_t* call;
        // The DTM's answer to the registration. False leaves the control unregistered, yet Init
        // still answers true.
        VARIANT_BOOL answer;
        // The code the registration call itself returns. A failure makes Init answer false, but
        // the DTM's information is still fetched and the edit model still starts.
        HRESULT registration;
        bool startThrows;
        HRESULT hr;
        VARIANT_BOOL result;
        // Can be true although Init failed: when Start throws, the registration has already been
        // made and stays until the control is closed.
        bool registered;
        bool registers; // the DTM is asked to register the control
        bool info;      // the DTM's first status reaches the edit model
        // Whether the edit model is initialised and started. A null DTM or a call without the
        // schema prevents it; missing services don't.
        bool starts;
    };
    const Case cases[] = {
        {"a null DTM", false, true, kCall, VARIANT_TRUE, S_OK, false, S_OK, VARIANT_FALSE, false, false, false, false},
        {"no function-call schema", true, true, L"<FDT><FunctionCall/></FDT>", VARIANT_TRUE, S_OK, false, S_OK,
         VARIANT_FALSE, false, false, false, false},
        {"a DTM without services", true, false, kCall, VARIANT_TRUE, S_OK, false, S_OK, VARIANT_FALSE, false, false,
         false, true},
        {"registration answered false", true, true, kCall, VARIANT_FALSE, S_OK, false, S_OK, VARIANT_TRUE, false, true,
         true, true},
        {"registration failing", true, true, kCall, VARIANT_TRUE, E_FAIL, false, S_OK, VARIANT_FALSE, false, true, true,
         true},
        {"Start throwing", true, true, kCall, VARIANT_TRUE, S_OK, true, E_FAIL, VARIANT_FALSE, true, true, true, true},
        {"a registering DTM", true, true, kCall, VARIANT_TRUE, S_OK, false, S_OK, VARIANT_TRUE, true, true, true, true},
    };
    for (const Case& c : cases) {
        CTestFrame frame(WithControlLibrary(false));
        // Created for every case, also when the DTM isn't given it, so its list of calls can be
        // compared with an empty one.
        CComPtr<shelltest::FakeDtmServices> services(new shelltest::FakeDtmServices);
        services->dtmInfo = kInfo;
        services->registrationAnswer = c.answer;
        services->registrationResult = c.registration;
        if (c.dtm) {
            ASSERT_EQ(frame.AdoptDtm(new shelltest::FakeDtm(c.services ? services.p : nullptr)), S_OK);
        }
        std::wstring id;
        VARIANT_BOOL result = VARIANT_TRUE;
        CTestFrame::UIControlOptions options;
        // The edit model has to be told before Init, since Start runs inside it; once
        // OpenUIControl has returned it would be too late.
        options.beforeInit = [&](IUnknown* control) {
            EXPECT_EQ(Answer(control, L"throwOnStart", c.startThrows), S_OK);
        };
        EXPECT_EQ(frame.OpenUIControl(kShellTestControlProgId, c.call, &id, &result, options), c.hr) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        // Read even where Init returned E_FAIL: the id is filled in and the control stays open
        // until the close below.
        EXPECT_EQ(State(frame, id, L"registered"), c.registered ? L"true" : L"false") << c.what;
        EXPECT_EQ(State(frame, id, L"controllerRegistered"), c.registered ? L"true" : L"false") << c.what;

        const std::string name = Narrow(kShellTestControlProgId);
        std::vector<std::wstring> dtmCalls;
        // Registration comes first, and the information is asked for whether or not it was
        // granted.
        if (c.registers)
            dtmCalls = {L"RegisterActiveXControl " + std::wstring(kShellTestControlProgId) + L" " + id +
                            L" control lock",
                        L"GetDTMInfo"};
        Calls editCalls;
        // The user level arrives before Initialize, so the edit model knows it by the time it
        // starts. With a DTM that has no services this line is absent and only the three below
        // remain.
        if (c.info)
            editCalls.push_back("edit:SetUserLevel operator");
        if (c.starts) {
            editCalls.push_back("edit:Initialize dtm " + Narrow(id) + " " + name);
            editCalls.push_back("edit:SetFunctionCall");
            editCalls.push_back("edit:Start");
        }
        // The fake is called on the frame's thread, so its list is read and emptied there too.
        // Emptying it leaves only the calls of the closing for the last comparison.
        frame.Thread().Run([&] {
            EXPECT_EQ(services->calls, dtmCalls) << c.what;
            services->calls.clear();
            return S_OK;
        });
        EXPECT_EQ(EditCalls(frame, id), editCalls) << c.what;
        frame.Thread().Run([&] {
            // Passing null ends a lock on window updates and fails if there is none, so false
            // means that Init, even when it failed, left nothing locked.
            EXPECT_FALSE(LockWindowUpdate(nullptr)) << "no lock is left behind: " << c.what;
            return S_OK;
        });
        if (c.info) {
            EXPECT_EQ(State(frame, id, L"userLevel"), L"operator") << c.what;
            EXPECT_EQ(State(frame, id, L"deviceName"), L"PELTO") << c.what;
        } else {
            EXPECT_EQ(State(frame, id, L"deviceName"), L"") << c.what;
        }

        // Closing: the registration answer goes back to the DTM; the edit model is let go.
        VARIANT_BOOL released = VARIANT_FALSE;
        EXPECT_EQ(frame.CloseUIControl(id, &released), S_OK) << c.what;
        EXPECT_EQ(released, VARIANT_TRUE) << c.what;
        std::vector<std::wstring> unregister;
        // What decides is that the edit model started with a DTM that has services, not that the
        // registration succeeded. The refused and the failed registration therefore expect the id
        // followed by false, and the case where Start throws expects true; the first three cases
        // expect no call.
        if (c.dtm && c.services && c.starts)
            unregister.push_back(L"UnregisterActiveXControl " + id + (c.registered ? L" true" : L" false"));
        frame.Thread().Run([&] {
            EXPECT_EQ(services->calls, unregister) << c.what;
            return S_OK;
        });
    }
}

// Takes a control through a refused release, an accepted one and a repeated one, then through a
// release after a refused Init. The edit model's calls and the DTM's are taken after each step, so
// every comparison covers that step alone.
TEST(UICtrlOverFrame, PrepareToReleaseRefusedTwiceAndAfterARefusedInit)
{
    CTestFrame frame(WithControlLibrary(false));
    CComPtr<shelltest::FakeDtmServices> services(new shelltest::FakeDtmServices);
    services->dtmInfo = kInfo;
    ASSERT_EQ(frame.AdoptDtm(new shelltest::FakeDtm(services)), S_OK);
    // Swapping with an empty vector returns the calls and clears the fake's list in one step, on
    // the thread that fills it.
    auto dtmCalls = [&] {
        std::vector<std::wstring> calls;
        frame.Thread().Run([&] {
            calls.swap(services->calls);
            return S_OK;
        });
        return calls;
    };

    // The edit model refuses: the control stays open and the DTM hears nothing.
    std::wstring id;
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.OpenUIControl(kShellTestControlProgId, kCall, &id, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    // This and the next line discard what opening the control recorded.
    dtmCalls();
    EditCalls(frame, id);
    ASSERT_EQ(frame.CallUIControl<IUnknown>(id, [](IUnknown* control) { return Answer(control, L"canClose", false); }),
              S_OK);
    VARIANT_BOOL released = VARIANT_TRUE;
    EXPECT_EQ(frame.CloseUIControl(id, &released), S_OK);
    EXPECT_EQ(released, VARIANT_FALSE);
    EXPECT_NE(frame.UIControlWindow(id), nullptr) << "a refused release keeps the control open";
    // CanClose stands alone: after a refusal ReleaseDtm must not follow, as the control goes on
    // working with its DTM.
    EXPECT_EQ(EditCalls(frame, id), (Calls{"edit:CanClose"}));
    EXPECT_TRUE(dtmCalls().empty());

    // Once it agrees, the control unregisters; a second release calls nothing.
    ASSERT_EQ(frame.CallUIControl<IUnknown>(id, [](IUnknown* control) { return Answer(control, L"canClose", true); }),
              S_OK);
    ASSERT_EQ(PrepareToRelease(frame, id, released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
    // Asked again and now agreeing, the edit model lets go of its DTM, and the registration is
    // taken back with the answer it got at Init.
    EXPECT_EQ(EditCalls(frame, id), (Calls{"edit:CanClose", "edit:ReleaseDtm"}));
    EXPECT_EQ(dtmCalls(), (std::vector<std::wstring>{L"UnregisterActiveXControl " + id + L" true"}));
    // Set back to false, so the check shows that the second release answers true by itself and not
    // through a value left from the first.
    released = VARIANT_FALSE;
    ASSERT_EQ(PrepareToRelease(frame, id, released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
    EXPECT_TRUE(EditCalls(frame, id).empty()) << "the forgotten edit model is not asked again";
    EXPECT_TRUE(dtmCalls().empty()) << "a second release calls nothing";
    // Closing still works after the control has been released by hand, and reports it as released.
    EXPECT_EQ(frame.CloseUIControl(id, &released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);

    // After a refused Init: released without a word to the DTM; the edit model, never started, may close.
    ASSERT_EQ(frame.OpenUIControl(kShellTestControlProgId, L"<FDT/>", &id, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_TRUE(EditCalls(frame, id).empty());
    ASSERT_EQ(PrepareToRelease(frame, id, released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
    // CanClose is asked even though Init was refused, but ReleaseDtm doesn't follow, since
    // Initialize never gave this edit model a DTM.
    EXPECT_EQ(EditCalls(frame, id), (Calls{"edit:CanClose"}));
    EXPECT_TRUE(dtmCalls().empty());
}

// The steps before the control build on one another: the DTM is created, gets its persistence and
// environment, then its device type through InitNew and its user through Config. Only after that
// does the control open and find a DTM that can register it.
TEST(UICtrlOverFrame, TheRealDtmRegistersTheControlAndItsDtmInfoIsApplied)
{
    CTestFrame frame(WithControlLibrary(true));
    ASSERT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
    ASSERT_EQ(frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.Environment(&result), S_OK);
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
    // Kept for the messages of the checks below, so that a failure shows what the DTM really said.
    _bstr_t info;
    ASSERT_EQ(frame.CallDtm<IDTMBaseServices>(
                  [&](IDTMBaseServices* services) { return services->GetDTMInfo(info.GetAddress()); }),
              S_OK);

    std::wstring id;
    ASSERT_EQ(frame.OpenUIControl(kShellTestControlProgId, kCall, &id, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(State(frame, id, L"registered"), L"true") << "the DTM grants the data-set lock";
    // The same order as with the fake DTM, but the level is the one given to Config.
    EXPECT_EQ(EditCalls(frame, id), (Calls{"edit:SetUserLevel maintenance",
                                           "edit:Initialize dtm " + Narrow(id) + " " + Narrow(kShellTestControlProgId),
                                           "edit:SetFunctionCall", "edit:Start"}))
        << Narrow(info.wstr());
    EXPECT_EQ(State(frame, id, L"userLevel"), L"maintenance") << Narrow(info.wstr());
    EXPECT_EQ(State(frame, id, L"deviceName"), L"PELTO") << Narrow(info.wstr());
    // No communication has been set in this test, so the DTM has had no chance to go online.
    EXPECT_EQ(State(frame, id, L"onlineState"), L"1") << "a state other than the online ones: " << Narrow(info.wstr());
    EXPECT_EQ(State(frame, id, L"privateDialogEnabled"), L"false");
    // The picture is written only when the variable names a folder, and whether that succeeds
    // isn't checked.
    if (const char* folder = std::getenv("ZELK_PICTURE_DIR")) {
        const HWND window = frame.UIControlFrameWindow(id);
        frame.Thread().Run([&] {
            return platform::RenderWindowToPng(window, std::string(folder) + "/uictrl-real-dtm.png") ? S_OK : E_FAIL;
        });
    }

    VARIANT_BOOL released = VARIANT_FALSE;
    EXPECT_EQ(frame.CloseUIControl(id, &released), S_OK);
    EXPECT_EQ(released, VARIANT_TRUE);
}

TEST(UICtrlOverFrame, TheRealDtmsNotificationsReachTheEditModelInTheirOrder)
{
    // The device answers until the frame has ended.
    simhart::CPeltoDeviceImage image;
    // Declared after the image, so it is destroyed first: locals go in the reverse order of their
    // declaration.
    CTestFrame frame(WithControlLibrary(true));
    image.InstallOn(frame.Device());
    for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
        frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
    ASSERT_EQ(frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
    ASSERT_EQ(frame.InitNewPersistence(), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(frame.Environment(&result), S_OK);
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
    ASSERT_EQ(frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
    std::wstring id;
    ASSERT_EQ(frame.OpenUIControl(kShellTestControlProgId, kCall, &id, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    // Clears the calls of the opening, and drops the notifications that came with them, so the
    // collection below starts empty.
    EditCalls(frame, id);
    // With the frame's online control open, the DTM goes online once it has the communication and
    // tells every control its new states, from its notification thread, through the control's
    // apartment.
    ASSERT_EQ(frame.OpenControl(L"ZELK_HART_PELTO_Online.UICtrl", L"<call/>", nullptr, &result), S_OK);
    // The control is already open at this point, so it can hear every state from the first,
    // CommunicationSet, onwards.
    ASSERT_EQ(frame.SetCommunication(&result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    const Calls states{"edit:UpdateUI 1 <DTMInfo state='CommunicationSet' />",
                       "edit:UpdateUI 1 <DTMInfo state='GoingOnline' />", "edit:UpdateUI 1 <DTMInfo state='Online' />"};
    Calls received;
    // The notifications come from another thread at a time the test can't know, so it asks every
    // 10 milliseconds. The loop ends as soon as the last expected state has come, or after 20
    // seconds, when the comparison below fails and prints what did arrive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::find(received.begin(), received.end(), states.back()) == received.end() &&
           std::chrono::steady_clock::now() < deadline) {
        // Notifications are what is awaited here, so they are asked for; each round returns only
        // new calls, which are added to those before.
        const Calls calls = EditCalls(frame, id, true);
        received.insert(received.end(), calls.begin(), calls.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Calls stateCalls;
    // Other calls may lie between the states, so only those that carry a state are kept. Comparing
    // the whole list then checks their order and also that none was repeated or added on the way
    // to Online.
    std::copy_if(received.begin(), received.end(), std::back_inserter(stateCalls),
                 [](const std::string& call) { return call.find("state='") != std::string::npos; });
    EXPECT_EQ(stateCalls, states) << ::testing::PrintToString(received);
}
