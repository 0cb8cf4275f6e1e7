// The device clock dialog: the PC's date and time in the DTM's language on every weekday, its
// refresh while shown, and the choice between the PC's clock and the pickers that the method
// handling reads when the page is continued.
#include "uiviews/SystemDateTime.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/DateTimePicker.h"
#include "platform/ui/Render.h"
#include "platform/ui/ResourceFile.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Messages.h"
#include "uiframework/editmodel/tests/EditModelFakes.h"
#include "uiframework/shell/UIController.h"
#include "uiviews/BuiltInViewFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Monday 14 December 2026, 02:04:05 UTC: 03:04:05 in the zone of the tests.
constexpr std::int64_t kMonday = 1797213845000;
// Counted in milliseconds like kMonday, so whole days can be added to it: kMonday + 2 * kDay is
// the same time of day on Wednesday 16 December.
constexpr std::int64_t kDay = 24 * 3600 * 1000;

// The DTM with the language code the test sets.
class ClockDtm : public edittest::FakeEditDtm {
public:
    std::wstring languageCode = L"1033";
    // Fails the language code alone; GetItem passes other names to the base fake before it looks
    // at this flag, so the rest of the DTM keeps answering.
    bool failItem = false;
    HRESULT GetItem(BSTR name, VARIANT* value) override
    {
        if (edittest::W(name) != L"LanguageCode")
            return FakeEditDtm::GetItem(name, value);
        if (failItem)
            return E_FAIL;
        value->vt = VT_BSTR;
        value->bstrVal = edittest::Copy(languageCode);
        return S_OK;
    }
};

// Day and month names in German or English, "[key]" for any other key.
class ClockTexts : public ITextResource {
public:
    // Read anew on each lookup. Switching it changes the next text fetched, not a text that a
    // window already shows.
    bool german = false;
    _bstr_t GetText(const _bstr_t& key) override
    {
        // Each pair holds the English name first and the German second; the choice at the end of
        // this function depends on that order.
        static const std::map<std::wstring, std::pair<const wchar_t*, const wchar_t*>> names = {
            {L"DoW_Monday", {L"Monday", L"Montag"}},         {L"DoW_Tuesday", {L"Tuesday", L"Dienstag"}},
            {L"DoW_Wednesday", {L"Wednesday", L"Mittwoch"}}, {L"DoW_Thursday", {L"Thursday", L"Donnerstag"}},
            {L"DoW_Friday", {L"Friday", L"Freitag"}},        {L"DoW_Saturday", {L"Saturday", L"Samstag"}},
            {L"DoW_Sunday", {L"Sunday", L"Sonntag"}},        {L"Month_December", {L"December", L"Dezember"}},
            {L"Month_January", {L"January", L"Januar"}},     {L"PcTimeLabel", {L"PC Time", L"PC-Zeit"}},
        };
        const auto found = names.find(key.wstr());
        // An unknown key comes back visibly, so a test can check which key a label asked for:
        // lUseSystemTimeLabel becomes [lUseSystemTimeLabel].
        if (found == names.end())
            return _bstr_t((L"[" + key.wstr() + L"]").c_str());
        return german ? found->second.second : found->second.first;
    }
    _bstr_t GetText(int number) override { return _bstr_t(std::to_wstring(number).c_str()); }
};

// Empties the thread's message queue without waiting and returns the number of messages taken, 0
// for an empty queue. The limit ends the loop when handlers keep posting new messages.
int Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && ++count < 100000) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return count;
}

// Reads at most 255 characters. The buffer starts zeroed, so a window without text gives an empty
// string.
std::wstring WindowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Holds one dialog over a fake DTM, fake texts and a clock that moves only when a test moves it.
// The dialog refers to the other members, so it is declared last and TearDown destroys it first.
class SystemDateTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(CSystemDateTime::GetResourceInstance(), ZELK_VIEWS_RESOURCES, &error))
            << error;
        // The value is copied before setenv, which may invalidate the pointer from getenv. hadZone
        // tells an unset variable from an empty one, so TearDown can restore either state.
        const char* zone = std::getenv("TZ");
        savedZone = zone ? zone : "";
        hadZone = zone != nullptr;
        // In this notation the sign is reversed: CET-1 is one hour ahead of UTC, and no daylight
        // saving rule follows. 02:04:05 UTC therefore reads 03:04:05 all year.
        setenv("TZ", "CET-1", 1);
        tzset();
        clock = std::make_shared<platform::ManualClock>();
        clock->SetUtc(kMonday);
        // Installed before the dialog is created, so that the dialog works on the manual clock
        // from its start.
        useClock = std::make_unique<platform::ScopedClockForTesting>(clock);
        main = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
        dtm = new ClockDtm;
        // The fixture's own reference, given back in TearDown. It lets the tests change the
        // language code through dtm for as long as the dialog lives.
        dtm->AddRef();
        dialog = std::make_unique<CSystemDateTime>(static_cast<IZelkParameterAccess*>(dtm));
        // Texts and controller are set before the window is created, because the labels are
        // translated during creation; a test reads them right after SetUp.
        dialog->SetTextResource(&texts);
        dialog->SetController(&controller);
        ASSERT_TRUE(dialog->CreateDialogWindow(main));
    }
    // Also runs when an assertion in SetUp failed, hence the null checks. The dialog goes before
    // its parent window, the DTM and the clock that it uses.
    void TearDown() override
    {
        dialog.reset();
        if (main)
            DestroyWindow(main);
        // Removes messages still queued, so that they do not reach the next test on this thread.
        Pump();
        if (dtm)
            dtm->Release();
        useClock.reset();
        if (hadZone)
            setenv("TZ", savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    HWND Item(int id) const { return GetDlgItem(dialog->GetHwnd(), id); }
    std::wstring PcTime() const { return WindowText(Item(CSystemDateTime::kPcTimeId)); }
    // Moves the clock in one step and then dispatches what fell due. Without the pump the dialog
    // would not get its timer messages and the text would stay as it was.
    void Advance(std::uint64_t milliseconds)
    {
        clock->Advance(milliseconds);
        Pump();
    }
    void SetPicker(int id, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
    {
        // The 0 in third place is the day of the week, which comes before the day of the month in
        // SYSTEMTIME.
        SYSTEMTIME time{year, month, 0, day, hour, minute, second, 0};
        ASSERT_TRUE(SendMessageW(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)));
    }
    int PickedSecond()
    {
        SYSTEMTIME time{};
        dialog->GetSelectedTime(time);
        return time.wSecond;
    }
    // BM_SETCHECK changes the box without notifying the parent, so the click is sent as a separate
    // WM_COMMAND. The new state is set first, because the dialog's handler has to find it there.
    void ClickUseSystemTime()
    {
        HWND box = Item(CSystemDateTime::kUseSystemTimeId);
        const WPARAM next = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        SendMessageW(box, BM_SETCHECK, next, 0);
        SendMessageW(dialog->GetHwnd(), WM_COMMAND, MAKEWPARAM(CSystemDateTime::kUseSystemTimeId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(box));
    }

    std::string savedZone;
    bool hadZone = false;
    std::shared_ptr<platform::ManualClock> clock;
    std::unique_ptr<platform::ScopedClockForTesting> useClock;
    HWND main = nullptr;
    ClockDtm* dtm = nullptr;
    ClockTexts texts;
    CUIController controller;
    std::unique_ptr<CSystemDateTime> dialog;
};

TEST_F(SystemDateTimeTest, EachWeekdayInGermanAndEnglish)
{
    const struct {
        int day;
        const wchar_t* german;
        const wchar_t* english;
    } cases[] = {
        {0, L"Montag, 14. Dezember 2026 03:04:05", L"Monday, December 14, 2026 03:04:05"},
        {1, L"Dienstag, 15. Dezember 2026 03:04:05", L"Tuesday, December 15, 2026 03:04:05"},
        {2, L"Mittwoch, 16. Dezember 2026 03:04:05", L"Wednesday, December 16, 2026 03:04:05"},
        {3, L"Donnerstag, 17. Dezember 2026 03:04:05", L"Thursday, December 17, 2026 03:04:05"},
        {4, L"Freitag, 18. Dezember 2026 03:04:05", L"Friday, December 18, 2026 03:04:05"},
        {5, L"Samstag, 19. Dezember 2026 03:04:05", L"Saturday, December 19, 2026 03:04:05"},
        {6, L"Sonntag, 20. Dezember 2026 03:04:05", L"Sunday, December 20, 2026 03:04:05"},
    };
    // Both switches are needed for each language: the texts supply the names, the language code
    // the order. FormatDateTime writes the field directly, so the dialog need not be active.
    for (const auto& c : cases) {
        clock->SetUtc(kMonday + c.day * kDay);
        texts.german = true;
        dtm->languageCode = L"1031";
        dialog->FormatDateTime();
        EXPECT_EQ(PcTime(), c.german);
        texts.german = false;
        dtm->languageCode = L"1033";
        dialog->FormatDateTime();
        EXPECT_EQ(PcTime(), c.english);
    }
}

TEST_F(SystemDateTimeTest, TheLanguageCodeChoosesTheOrder)
{
    // 1 January 2027, 00:00:09 in the zone of the tests: the day is not padded, the time is.
    clock->SetUtc(1798758009000);
    // The texts stay English, so the rows show the effect of the code alone. 1031 and 7 put the
    // day first; a trailing blank, an empty code and a failed read fall back to the month first.
    const struct {
        const wchar_t* code;
        bool fails;
        const wchar_t* text;
    } cases[] = {
        {L"1031", false, L"Friday, 1. January 2027 00:00:09"}, {L"7", false, L"Friday, 1. January 2027 00:00:09"},
        {L"1033", false, L"Friday, January 1, 2027 00:00:09"}, {L"1031 ", false, L"Friday, January 1, 2027 00:00:09"},
        {L"", false, L"Friday, January 1, 2027 00:00:09"},     {L"1031", true, L"Friday, January 1, 2027 00:00:09"},
    };
    for (const auto& c : cases) {
        dtm->languageCode = c.code;
        dtm->failItem = c.fails;
        dialog->FormatDateTime();
        EXPECT_EQ(PcTime(), c.text) << c.code << " " << c.fails;
    }
    // Month 13 and weekday 7 are both out of range (weekdays run from 0 to 6). Each gives the
    // placeholder -/- while day, year and time are still written.
    SYSTEMTIME odd{2027, 13, 7, 1, 0, 0, 0, 0};
    EXPECT_EQ(dialog->FormatDateTime(odd, L"1033"), _bstr_t(L"-/-, -/- 1, 2027 00:00:00"));
}

// The clock starts at 03:04:05.000. The first update comes at 05.500 and shows second 5, the next
// at 06.500 and shows second 6.
TEST_F(SystemDateTimeTest, ThePcTimeFollowsHalfASecondAfterActivationThenEverySecond)
{
    EXPECT_EQ(PcTime(), L"");
    dialog->Activate();
    // Looks at the dialog's own style bit. IsWindowVisible would also ask the parent windows, and
    // main is created without WS_VISIBLE.
    EXPECT_TRUE(GetWindowLongW(dialog->GetHwnd(), GWL_STYLE) & WS_VISIBLE);
    Advance(499);
    EXPECT_EQ(PcTime(), L"");
    Advance(1);
    EXPECT_EQ(PcTime(), L"Monday, December 14, 2026 03:04:05");
    Advance(1000);
    EXPECT_EQ(PcTime(), L"Monday, December 14, 2026 03:04:06");
    dialog->Deactivate();
    EXPECT_FALSE(GetWindowLongW(dialog->GetHwnd(), GWL_STYLE) & WS_VISIBLE);
    // Had the updates gone on, the text would now show second 11.
    Advance(5000);
    EXPECT_EQ(PcTime(), L"Monday, December 14, 2026 03:04:06") << "no update while hidden";
}

TEST_F(SystemDateTimeTest, ThePickersFollowThePcClockOnlyWhileTheBoxIsChecked)
{
    // The box starts checked, so the pickers are disabled before the dialog is first activated.
    EXPECT_FALSE(IsWindowEnabled(Item(CSystemDateTime::kDateId)));
    EXPECT_FALSE(IsWindowEnabled(Item(CSystemDateTime::kTimeId)));
    dialog->Activate();
    Advance(500);
    EXPECT_EQ(PickedSecond(), 5);
    ClickUseSystemTime();
    EXPECT_TRUE(IsWindowEnabled(Item(CSystemDateTime::kDateId)));
    EXPECT_TRUE(IsWindowEnabled(Item(CSystemDateTime::kTimeId)));
    // The clock reaches 03:04:08.500, yet the pickers keep second 5, since unchecking the box
    // handed them to the user.
    Advance(3000);
    EXPECT_EQ(PickedSecond(), 5) << "frozen at the last PC time";
    ClickUseSystemTime();
    EXPECT_FALSE(IsWindowEnabled(Item(CSystemDateTime::kDateId)));
    // The next update after checking the box again falls at 03:04:09.500, and the pickers take
    // second 9 from it.
    Advance(1000);
    EXPECT_EQ(PickedSecond(), 9);
}

TEST_F(SystemDateTimeTest, TheMethodHandlingGetsThePcTimeAndThePickedDateAndTime)
{
    ISystemDateTimeDialog& clockDialog = *dialog;
    SYSTEMTIME now{};
    clockDialog.GetFirstSystemTime(now);
    EXPECT_EQ((std::vector<int>{now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond}),
              (std::vector<int>{2026, 12, 1, 14, 3, 4, 5}));
    ClickUseSystemTime();
    // Each picker also gets a misleading other half: 23:59:58 in the date picker, 1 January 2001
    // in the time picker. The expected 3 February 2030 and 07:08:09 come out only if each value is
    // read from its own picker.
    SetPicker(CSystemDateTime::kDateId, 2030, 2, 3, 23, 59, 58);
    SetPicker(CSystemDateTime::kTimeId, 2001, 1, 1, 7, 8, 9);
    SYSTEMTIME date{};
    SYSTEMTIME time{};
    clockDialog.GetSelectedDate(date);
    clockDialog.GetSelectedTime(time);
    EXPECT_EQ((std::vector<int>{date.wYear, date.wMonth, date.wDay}), (std::vector<int>{2030, 2, 3}));
    EXPECT_EQ((std::vector<int>{time.wHour, time.wMinute, time.wSecond}), (std::vector<int>{7, 8, 9}));
    EXPECT_FALSE(dialog->IsUsingSystemTime());
    ClickUseSystemTime();
    EXPECT_TRUE(dialog->IsUsingSystemTime());
}

TEST_F(SystemDateTimeTest, ALanguageChangeTranslatesTheLabelsAgain)
{
    EXPECT_EQ(WindowText(Item(CSystemDateTime::kPcTimeLabelId)), L"PC Time");
    EXPECT_EQ(WindowText(Item(CSystemDateTime::kUseSystemTimeId)), L"[lUseSystemTimeLabel]");
    EXPECT_EQ(WindowText(Item(CSystemDateTime::kDateLabelId)), L"[last_clock_date_Label]");
    EXPECT_EQ(WindowText(Item(CSystemDateTime::kTimeLabelId)), L"[last_clock_time_Label]");
    texts.german = true;
    // Retranslation needs both notification code 1 and languageChanged='1'. This call lacks the
    // flag and the next one has the wrong code, so the label stays English until the third call.
    dialog->UpdateUI(1, L"<DTMInfo languageChanged='0'/>");
    dialog->UpdateUI(2, L"<DTMInfo languageChanged='1'/>");
    EXPECT_EQ(WindowText(Item(CSystemDateTime::kPcTimeLabelId)), L"PC Time");
    dialog->UpdateUI(1, L"<DTMInfo languageChanged='1'/>");
    EXPECT_EQ(WindowText(Item(CSystemDateTime::kPcTimeLabelId)), L"PC-Zeit");
}

TEST_F(SystemDateTimeTest, TheDialogAsShown)
{
    dialog->Activate();
    Advance(500);
    // The picture is written only when the variable names a folder; the width check below runs
    // either way.
    const char* out = std::getenv("ZELK_PICTURES");
    if (out)
        platform::RenderWindowToPng(dialog->GetHwnd(), (fs::path(out) / "device_clock.png").string());
    RECT r{};
    GetWindowRect(Item(CSystemDateTime::kPcTimeId), &r);
    EXPECT_GT(r.right - r.left, 150);
}

TEST(SystemDateTimeFactoryTest, TheFactoryMakesTheDeviceClock)
{
    CBuiltInViewFactory factory;
    // Works without the fixture, as an empty context is enough to make the dialog. The cast to the
    // clock interface gives null for a null or different dialog, so either fails the test.
    std::unique_ptr<IBuiltInDialog> made(factory.CreateSystemDateTimeDialog(BuiltInContext{}));
    EXPECT_NE(dynamic_cast<ISystemDateTimeDialog*>(made.get()), nullptr);
}

} // namespace
