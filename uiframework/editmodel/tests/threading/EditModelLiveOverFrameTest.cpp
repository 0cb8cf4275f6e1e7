// The online control of the edit model's test library on the real DTM and the simulated transmitter,
// shown live on an X server (the test command starts a virtual one): a click sent through X (XTEST)
// on a navigation entry shows that entry's view, whose controls get the values the DTM read.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/LiveDisplay.h"
#include "tools/testframe/LiveFrameTest.h"
#include "uiframework/editmodel/tests/library/EditModelTestControlLibrary.h"

#include <chrono>
#include <cstdint>
#include <string>

using namespace testframe;

namespace {

constexpr wchar_t kCall[] = L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\"><FunctionCall functionId=\"3\"/></FDT>";
constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

class EditModelLiveOverFrameTest : public LiveFrameTest {
protected:
    void SetUp() override
    {
        InstallOptions options = CFrameInstallation::RealDtm();
        options.libraries.push_back(ZELK_EDITMODEL_CONTROL_LIBRARY);
        if (!OpenLiveFrame(options))
            return;
        // A place of its own on the screen, clear of the other folders' live windows.
        OpenOnline({kDTMCoreIndependentProgId, kDeviceType, kMaintenance, kOnlineControlProgId, kCall,
                    CControlSite::Placement{40, 420, SIZE{900, 500}}});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitUntil([&] { return State(L"online") == L"true"; })) << "the DTM went online";
    }

    std::wstring State(const wchar_t* name)
    {
        _bstr_t value;
        frame->CallUIControl<IEditModelTestControl>(id, [&](IEditModelTestControl* control) {
            return control->GetEditModelState(_bstr_t(name).GetBSTR(), value.GetAddress());
        });
        return value.length() ? value.wstr() : std::wstring();
    }
};

TEST_F(EditModelLiveOverFrameTest, AClickOnANavigationEntryShowsItsViewWithTheDevicesValues)
{
    const HWND tree = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(State(L"navigationTree"))));
    ASSERT_NE(tree, nullptr);
    // The tree answers clicks once the identity check and upload that going online started are over;
    // the DTM announces the run a little after going online, so the tree must stay ready a while.
    auto readySince = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil(
        [&] {
            bool enabled = false;
            frame->Thread().Run([&] {
                enabled = IsWindowEnabled(tree) != FALSE;
                return S_OK;
            });
            const auto now = std::chrono::steady_clock::now();
            if (!enabled || State(L"uploadState") != L"0")
                readySince = now;
            return now - readySince >= std::chrono::seconds(3);
        },
        std::chrono::seconds(90)));
    const std::wstring before = State(L"currentView");
    // The middle of the entry below the root, on the screen.
    POINT entry{};
    ASSERT_EQ(frame->Thread().Run([&] {
        const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        const auto item = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(root)));
        RECT r{};
        *reinterpret_cast<HTREEITEM*>(&r) = item;
        if (!item || !SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)))
            return E_FAIL;
        entry = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        platform::ui::LiveDisplay::Sync();
        return ClientToScreen(tree, &entry) ? S_OK : E_FAIL;
    }),
              S_OK);
    ClickAt(entry.x, entry.y);
    EXPECT_TRUE(WaitUntil([&] { return State(L"currentView") == L"1005002"; }))
        << "shown before: " << _bstr_t(before.c_str()).utf8()
        << ", now: " << _bstr_t(State(L"currentView").c_str()).utf8();
    std::wstring texts;
    EXPECT_TRUE(WaitUntil([&] {
        texts = State(L"viewTexts");
        return texts.find(L"PT-4711") != std::wstring::npos && texts.find(L"TANK 3 LEVEL") != std::wstring::npos &&
               texts.find(L"UNIT-7") != std::wstring::npos;
    })) << _bstr_t(texts.c_str()).utf8();
}

} // namespace
