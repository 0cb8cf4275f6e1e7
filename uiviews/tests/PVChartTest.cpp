// The PV chart over a recording DTM and edit model: the channels and their list rows, the y-axis
// ranges that samples give (unit changes included), samples, clear and export requested of the edit
// model, the sampling period, start and stop, the check boxes, the export's success in the status
// bar and the export's path choice and errors.
#include "uiviews/PVChartDlg.h"
#include "uiviews/tests/ChartViewsFakes.h"

#include "platform/controls/FileDialogs.h"
#include "platform/ui/Render.h"
#include "platform/win32/FilePaths.h"

#include <fstream>
#include <stdexcept>

namespace {

using namespace viewtest;
namespace fs = std::filesystem;

// 18 December 2026, 03:14:03 UTC.
constexpr std::int64_t kDecember18 = 1797563643000;

// Builds one parameter element of the DTM's XML. Nothing is escaped, so a text passed in must not
// hold an apostrophe, an ampersand or an angle bracket.
std::wstring Parameter(const wchar_t* id, const wchar_t* label, const wchar_t* value, const wchar_t* unit)
{
    // The leading std::wstring makes each plus a string concatenation; two plain wide literals or
    // pointers could not be added.
    return std::wstring(L"<Parameter parameterId='") + id + L"' name='n" + id + L"' label='" + label + L"' value='" +
           value + L"' unit='" + unit + L"'/>";
}

// The edit model of an export that fails while it asks the DTM.
class FailingEditModel : public RecordingEditModel {
public:
    bool standardError = false;
    // Throws on both paths and never calls the base, so the request is not recorded. Which
    // exception leaves here decides which message the view must show.
    void SendEditSessionOp24(const _bstr_t&) override
    {
        if (standardError)
            throw std::out_of_range("path too long");
        // Throws a _com_error, which does not derive from std::exception, so a handler for
        // standard errors alone would miss it.
        _com_issue_error(E_FAIL);
    }
};

// Prepares the DTM's answers, a temporary documents folder and a fixed clock. The view itself is
// made only by Open, so that a test can change any of these first.
class PVChartTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // Each unit has the id after its value's: pressure 119 has 120, level 140 has 141, volume
        // 161 has 162 and temperature 106 has 107. Loop current 531 gets no unit here.
        descriptions.Set(120, L"bar");
        descriptions.Set(141, L"m");
        descriptions.Set(162, L"m3");
        descriptions.Set(107, L"degC");
        SetValues(L"12.0", L"100.0", L"1.0", L"2.0", L"20.0");
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/zelk-pvchart-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "Documents");
        // Sends automatic exports into the temporary folder instead of the documents of the user
        // who runs the tests.
        setenv(platform::kDocumentsOverride, (folder / "Documents").c_str(), 1);
        // The automatic export name holds the time, so the clock has to be fixed for the name to
        // be predictable.
        clock->SetUtc(kDecember18);
    }
    void TearDown() override
    {
        // The queue of dialog answers lives outside the fixture, so an answer left unused would
        // otherwise reach the next test.
        platform::controls::ClearFileDialogAnswers();
        // The view was given pointers to the fixture's fakes and a parent window, so it goes
        // before the base class tears down.
        view.reset();
        unsetenv(platform::kDocumentsOverride);
        std::error_code ignored;
        // A test may have taken the write right from this folder. It is given back before the
        // removal, and errors of both steps are ignored.
        fs::permissions(folder / "Documents", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
        ViewFixture::TearDown();
    }
    // Replaces the whole parameter document. An open view takes the new values at its next
    // RefreshParameters; the call itself notifies nobody.
    void SetValues(const wchar_t* current, const wchar_t* pressure, const wchar_t* level, const wchar_t* volume,
                   const wchar_t* temperature)
    {
        dtm->pvChartParameters = L"<PvChartParameters>" + Parameter(L"531", L"Loop current", current, L"mA") +
                                 Parameter(L"119", L"Pressure PV", pressure, L"bar") +
                                 Parameter(L"140", L"Level", level, L"m") +
                                 Parameter(L"161", L"Volume", volume, L"m3") +
                                 Parameter(L"106", L"Temperature", temperature, L"degC") + L"</PvChartParameters>";
    }
    // Opens the view as a host would: window, timer, activation, then the waiting messages. A null
    // model means the fixture's own recording one; a model passed in must outlive the view.
    CPVChartDlg& Open(CEditModelBase2* model = nullptr)
    {
        MakeParent(700, 620);
        view = std::make_unique<CPVChartDlg>(&descriptions, static_cast<IZelkParameterAccess*>(dtm.p),
                                             model ? model : &edit, &texts, &controller);
        EXPECT_TRUE(view->CreateViewWindow(parent));
        ::ShowWindow(view->GetHwnd(), SW_SHOW);
        view->StartUpdateTimer();
        view->Activate();
        Pump();
        return *view;
    }
    // Axes and channels are both named by parameter id, so the same id finds a value's axis here
    // and its channel in ChannelOf.
    CComPtr<IiPlotAxisX> AxisOf(const wchar_t* id)
    {
        CComPtr<IiPlotAxisX> axis;
        view->GetPlot()->get_YAxisByName(_bstr_t(id).GetBSTR(), &axis);
        return axis;
    }
    CComPtr<IiPlotChannelX> ChannelOf(const wchar_t* id)
    {
        CComPtr<IiPlotChannelX> channel;
        view->GetPlot()->get_ChannelByName(_bstr_t(id).GetBSTR(), &channel);
        return channel;
    }
    LONG Points(const wchar_t* id)
    {
        // Starts at -1 so that a getter which writes nothing cannot pass for an empty channel.
        LONG count = -1;
        ChannelOf(id)->get_Count(&count);
        return count;
    }
    std::wstring Cell(int row, int column)
    {
        wchar_t text[128] = {};
        LVITEMW item;
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        ::SendMessageW(view->GetList(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    bool Checked(int row)
    {
        const LRESULT state =
            ::SendMessageW(view->GetList(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
        // A list view's check box is its state image: index 1 is unchecked and 2 is checked. The
        // macro shifts the index into bits 12 to 15, so checked is 0x2000.
        return (static_cast<UINT>(state) & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
    }
    void Check(int row, bool on)
    {
        LVITEMW state;
        // The mask limits the change to the check box bits, so selection and focus stay. No method
        // of the view is called; it has to follow the list's change by itself.
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
        ::SendMessageW(view->GetList(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
    // Sends the button's notification straight to the dialog and returns when it is handled. It
    // works on a disabled button too, so a test of the enabled state must ask the window.
    void Click(int id)
    {
        ::SendMessageW(view->GetHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(view->GetHwnd(), id)));
    }
    // CB_SETCURSEL changes the selection without a notification, so CBN_SELCHANGE is sent by hand
    // as a user's choice would send it.
    void SelectRate(int index)
    {
        HWND combo = ::GetDlgItem(view->GetHwnd(), CPVChartDlg::kUpdateRate);
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageW(view->GetHwnd(), WM_COMMAND, MAKEWPARAM(CPVChartDlg::kUpdateRate, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(combo));
    }
    // The new unit is stored before the notification, so that it is already in place when the view
    // reacts to the changed id.
    void ChangePressureUnit(const wchar_t* unit)
    {
        descriptions.Set(120, unit);
        view->UpdateUI(100, L"120");
    }
    Calls Messages() const { return dtm->CallsOf(L"ShowMessage"); }

    // Null until Open. The helpers above use it unchecked, so a test has to call Open before them.
    std::unique_ptr<CPVChartDlg> view;
    fs::path folder;
};

TEST_F(PVChartTest, EachValueGetsAChannelAnAxisAndAListRowAndOnlyCurrentAndPressureAreShown)
{
    CPVChartDlg& chart = Open();
    EXPECT_EQ(chart.GetChannelCount(), 5u);
    const struct {
        const wchar_t* id;
        const wchar_t* label;
        // The byte order is blue, green, red: 0x0080FF has blue 0, green 128 and red 255, which is
        // orange.
        OLE_COLOR color;
        bool shown;
    } rows[] = {{L"531", L"Loop current", 0x000000, true},
                {L"119", L"Pressure PV", 0xFF9E00, true},
                {L"140", L"Level", 0x0080FF, false},
                {L"161", L"Volume", 0x2222AC, false},
                {L"106", L"Temperature", 0xFF0060, false}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(_bstr_t(rows[row].id).utf8());
        EXPECT_EQ(Cell(row, 0), rows[row].label);
        EXPECT_EQ(Checked(row), rows[row].shown);
        // No row has colour 1, so even the black of the first row, 0, must really come from the
        // getter.
        OLE_COLOR color = 1;
        ChannelOf(rows[row].id)->get_Color(&color);
        EXPECT_EQ(color, rows[row].color);
        VARIANT_BOOL visible = VARIANT_FALSE;
        ChannelOf(rows[row].id)->get_Visible(&visible);
        EXPECT_EQ(visible == VARIANT_TRUE, rows[row].shown);
        AxisOf(rows[row].id)->get_Visible(&visible);
        EXPECT_EQ(visible == VARIANT_TRUE, rows[row].shown) << "the axis follows its channel";
        _bstr_t axisName;
        ChannelOf(rows[row].id)->get_YAxisName(axisName.GetAddress());
        EXPECT_EQ(axisName, _bstr_t(rows[row].id));
        EXPECT_EQ(chart.GetChannel(rows[row].id)->listRow, row);
    }
    EXPECT_EQ(Cell(0, 2), L"mA");
    double span = 0;
    CComPtr<IiPlotAxisX> x;
    chart.GetPlot()->get_XAxis(0, &x);
    x->get_Span(&span);
    // The x-axis counts in days, and a day has 1440 minutes.
    EXPECT_DOUBLE_EQ(span, 1.0 / 1440.0) << "one minute";

    // A check box shows its channel; hidden channels keep their samples.
    chart.RefreshParameters();
    SetValues(L"14.5", L"80.0", L"1.5", L"2.0", L"20.0");
    Advance(15000);
    chart.RefreshParameters();
    if (const char* pictures = std::getenv("ZELK_PICTURE_DIR"))
        platform::RenderWindow(chart.GetHwnd()).WritePng(std::string(pictures) + "/pvchart.png");
    // The 15 seconds pass three sampling periods, but a tick only asks the edit model. The two
    // points come from the two RefreshParameters calls, although the channel was hidden for both.
    EXPECT_EQ(Points(L"140"), 2);
    Check(2, true);
    VARIANT_BOOL visible = VARIANT_FALSE;
    ChannelOf(L"140")->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_TRUE);
    Check(0, false);
    ChannelOf(L"531")->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    AxisOf(L"531")->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
}

struct AxisCase {
    const char* what;
    const wchar_t* id;
    const wchar_t* unit; // a new pressure unit before the sample, or null
    const wchar_t* value;
    double minimum;
    double span;
};

TEST_F(PVChartTest, TheFirstSampleSetsTheAxisRangeAndAUnitChangeStartsItAgain)
{
    // Minimum plus span is the upper end: 24 for the loop current, then 110, 25, 0.55 and 105. The
    // same 100.0 gives -11 to 110 after a unit change but -5 to 105 without one, because the start
    // range then still counts.
    const AxisCase cases[] = {
        {"loop current 12.0 on 4 to 24", L"531", nullptr, L"12.0", -2.4, 26.4},
        {"pressure 100.0 after a unit change", L"119", L"psi", L"100.0", -11.0, 121.0},
        {"pressure 0.0 after a unit change: the start span around it", L"119", L"psi", L"0.0", -25.0, 50.0},
        {"pressure -5.0 after a unit change: a tenth of its size", L"119", L"psi", L"-5.0", -5.5, 6.05},
        {"pressure 100.0 on 0 to 50", L"119", nullptr, L"100.0", -5.0, 110.0},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left psi here, so each case starts from bar and a new view.
        descriptions.Set(120, L"bar");
        CPVChartDlg& chart = Open();
        // A string object makes the comparisons below compare text; two wchar_t pointers would
        // compare addresses.
        const std::wstring id = c.id;
        // Only the value under test is a number. The others carry the no-value text and add no
        // sample.
        SetValues(id == L"531" ? c.value : L"-/-", id == L"119" ? c.value : L"-/-", L"-/-", L"-/-", L"-/-");
        if (c.unit)
            ChangePressureUnit(c.unit);
        chart.RefreshParameters();
        double minimum = 0;
        double span = 0;
        AxisOf(c.id)->get_Min(&minimum);
        AxisOf(c.id)->get_Span(&span);
        EXPECT_NEAR(minimum, c.minimum, 1e-9);
        EXPECT_NEAR(span, c.span, 1e-9);
        // Exactly one point shows that opening the view took no sample, so the range checked is
        // the first sample's.
        EXPECT_EQ(Points(c.id), 1);
        // The view goes before the window it sits in, and parent is cleared because its window no
        // longer exists.
        view.reset();
        ::DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(PVChartTest, AValueThatIsNoNumberSkipsOnlyItsRowAndANoValueTextAddsNoSample)
{
    CPVChartDlg& chart = Open();
    // A decimal comma makes 1,5 no number, just like x. The no-value text differs from both: it is
    // written to its cell, while a bad value leaves the cell as it was.
    SetValues(L"1,5", L"-/-", L"3.5", L"x", L"21.0");
    chart.RefreshParameters();
    EXPECT_EQ(Points(L"531"), 0);
    EXPECT_EQ(Cell(0, 1), L"") << "the row of the bad value keeps its text";
    EXPECT_EQ(Points(L"119"), 0);
    EXPECT_EQ(Cell(1, 1), L"-/-");
    EXPECT_EQ(Points(L"140"), 1) << "the values after a bad one are still taken";
    EXPECT_EQ(Cell(2, 1), L"3.5");
    EXPECT_EQ(Points(L"161"), 0);
    EXPECT_EQ(Points(L"106"), 1);
    EXPECT_EQ(Cell(4, 1), L"21.0");
}

TEST_F(PVChartTest, NotificationsOtherThanThePressureUnitChangeNoRange)
{
    CPVChartDlg& chart = Open();
    // The unit really is psi now, so only the notification's text can decide whether the range
    // starts again.
    descriptions.Set(120, L"psi");
    // None of these is exactly 120: one only contains it, and the last ends in the letter O
    // instead of a zero.
    for (const wchar_t* text : {L"121", L"x120", L"", L"12O"})
        chart.UpdateUI(100, text);
    chart.RefreshParameters();
    double minimum = 0;
    AxisOf(L"119")->get_Min(&minimum);
    // A range started again would give -11.0 here, as in the axis table above.
    EXPECT_NEAR(minimum, -5.0, 1e-9) << "the ordinary rule on 0 to 50";
}

TEST_F(PVChartTest, SamplesAreAskedAtTheRateWhileOnlineAndStopEndsThem)
{
    Open();
    EXPECT_EQ(edit.Count(L"Op22"), 1u) << "one at the activation";
    // The default period is 5000 ms, and this pair of steps pins it to the millisecond.
    Advance(4999);
    EXPECT_EQ(edit.Count(L"Op22"), 1u);
    Advance(1);
    EXPECT_EQ(edit.Count(L"Op22"), 2u);

    // Changing the rate while running restarts the timer at once with the new period.
    SelectRate(0);
    // The first rate is 1000 ms. Had the old timer gone on, no request would be due yet.
    Advance(1000);
    EXPECT_EQ(edit.Count(L"Op22"), 3u);
    Click(CPVChartDlg::kStop);
    EXPECT_FALSE(view->IsRunning());
    Advance(10000);
    EXPECT_EQ(edit.Count(L"Op22"), 3u);
    // Stopped, a new rate applies from the start.
    SelectRate(2);
    // The third rate is 10000 ms, so two of its periods pass here; choosing a rate while stopped
    // must not start the timer.
    Advance(20000);
    EXPECT_EQ(edit.Count(L"Op22"), 3u);
    Click(CPVChartDlg::kStart);
    EXPECT_TRUE(view->IsRunning());
    // Start does not ask at once, unlike the activation. The first request comes one full period
    // later, at 9999 + 1 ms.
    Advance(9999);
    EXPECT_EQ(edit.Count(L"Op22"), 3u);
    Advance(1);
    EXPECT_EQ(edit.Count(L"Op22"), 4u);
}

TEST_F(PVChartTest, OfflineTheChartControlsAreDisabledAndTicksAskNothing)
{
    // Set before Open, so the view is offline from the start and even the activation asks for no
    // sample.
    dtm->dtmInfo = L"<DTMInfo state='Offline'/>";
    CPVChartDlg& chart = Open();
    EXPECT_FALSE(chart.IsEnabled());
    EXPECT_EQ(edit.Count(L"Op22"), 0u);
    for (int id : {602, 603, 606, 251, 252, 607, 250})
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(chart.GetHwnd(), id))) << id;
    EXPECT_TRUE(::IsWindowEnabled(chart.GetList())) << "the list stays usable";
    // Four default periods, none of which may lead to a request.
    Advance(20000);
    EXPECT_EQ(edit.Count(L"Op22"), 0u);
    chart.UpdateUI(1, L"<DTMInfo userLevel='maintenance'/>");
    EXPECT_FALSE(chart.IsEnabled()) << "no state, no change";
    chart.UpdateUI(1, L"<DTMInfo state='Online'/>");
    EXPECT_TRUE(chart.IsEnabled());
    // One period after going online there is one request, and those missed offline are not made
    // up.
    Advance(5000);
    EXPECT_EQ(edit.Count(L"Op22"), 1u);
}

TEST_F(PVChartTest, ClearEmptiesThePlotAndTheDtmsSamplesButKeepsTheRanges)
{
    CPVChartDlg& chart = Open();
    chart.RefreshParameters();
    double before = 0;
    AxisOf(L"531")->get_Min(&before);
    Click(CPVChartDlg::kClear);
    EXPECT_EQ(Points(L"531"), 0);
    EXPECT_EQ(edit.Count(L"Op27"), 1u);
    double after = 0;
    AxisOf(L"531")->get_Min(&after);
    EXPECT_DOUBLE_EQ(after, before);
    // The highest value seen also survives, so the next sample is judged against the values from
    // before the clearing.
    EXPECT_DOUBLE_EQ(chart.GetChannel(L"531")->highest, 12.0);
}

TEST_F(PVChartTest, EachChannelKeepsAtMostItsPoints)
{
    CPVChartDlg& chart = Open();
    LONG capacity = 0;
    ChannelOf(L"531")->get_Capacity(&capacity);
    EXPECT_EQ(capacity, CPVChartDlg::kDefaultMaxPointsPerChannel);
    chart.SetMaxPointsPerChannel(3);
    for (int i = 0; i < 5; ++i)
        chart.RefreshParameters();
    // The five samples are taken without advancing the clock and with equal values, yet each
    // counts as a point. The limit of 3 then drops two.
    EXPECT_EQ(Points(L"531"), 3);
    EXPECT_EQ(Points(L"106"), 3);
}

TEST_F(PVChartTest, AnExportWrittenShowsItsPathInTheStatusBarForFiveSeconds)
{
    // The text is used like a format: %s takes the path and %% becomes a single percent sign.
    dtm->languageTexts[L"EXPORT_SUCCESS"] = L"Exported to %s (100%%)";
    CPVChartDlg& chart = Open();
    chart.UpdateUI(1901, L"/home/u/Documents/ZELK PELTO DTM/Data_1.csv");
    EXPECT_EQ(status.message, L"Exported to /home/u/Documents/ZELK PELTO DTM/Data_1.csv (100%)");
    EXPECT_EQ(edit.Count(L"StartTimer 5000 11"), 1u);
    // A text with two placeholders fills the first only: no format reads past its arguments.
    dtm->languageTexts[L"EXPORT_SUCCESS"] = L"%s %s %d";
    chart.UpdateUI(1901, L"p");
    EXPECT_EQ(status.message, L"p %s %d");
}

TEST_F(PVChartTest, TheExportAsksTheEditModelForTheChosenFile)
{
    CPVChartDlg& chart = Open();
    // Without private dialogs: the automatic name.
    Click(CPVChartDlg::kExport);
    // The name is the clock's day-month-year and time, with hyphens where a file name could not
    // hold colons on Windows. The subfolder is not made by SetUp.
    const std::wstring automatic =
        platform::FromSystemPath((folder / "Documents" / "ZELK PELTO DTM" / "Data_18-12-2026_03-14-03.csv").string());
    EXPECT_EQ(edit.Count(L"Op24 " + automatic), 1u);
    EXPECT_TRUE(Messages().empty());
    // With them: the dialog, cancelled, asks nothing.
    controller.SetPrivateDialogEnabled(true);
    // Dialog answers are queued before the click, because the click returns only after the export
    // has run.
    platform::controls::CancelNextFileDialog();
    Click(CPVChartDlg::kExport);
    EXPECT_EQ(edit.calls.size(), std::size_t{2}) << "Op22 at the activation and the one export";
    EXPECT_TRUE(Messages().empty());
    const std::wstring chosen = platform::FromSystemPath((folder / "chosen.csv").string());
    platform::controls::AnswerNextFileDialog(chosen);
    Click(CPVChartDlg::kExport);
    EXPECT_EQ(edit.Count(L"Op24 " + chosen), 1u);
    (void)chart;
}

TEST_F(PVChartTest, AnAutomaticExportWhereNoFileCanBeMadeEndsAfterItsMessagesOnce)
{
    // A documents folder without write rights (for a user whose rights cover every folder, one of
    // the kernel's): the export folder cannot be made in it.
    fs::path locked = "/sys";
    if (geteuid() != 0) {
        locked = folder / "Documents";
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    setenv(platform::kDocumentsOverride, locked.c_str(), 1);
    Open();
    Click(CPVChartDlg::kExport);
    // Code 3 is Windows' path not found: the export folder is missing because it could not be
    // made. An existing folder without write rights gives code 5 instead, as in the export table
    // below.
    EXPECT_EQ(Messages(), (Calls{L"ShowMessage 1 Error CreateFile failed with error code 3",
                                 L"ShowMessage 1 [CSV_EXPORT_INSUFFICIENT_RIGHTS_TITLE] "
                                 L"[CSV_EXPORT_INSUFFICIENT_RIGHTS_MESSAGE]"}));
    // Every recorded call is a sample request, so nothing else was asked of the model.
    EXPECT_EQ(edit.Count(L"Op22"), edit.calls.size()) << "no export asked";
}

TEST_F(PVChartTest, AnErrorDuringTheExportIsShownWithTheDtmsTitle)
{
    const struct {
        bool standard;
        const wchar_t* message;
    } cases[] = {{true, L"ShowMessage 1 ZELK PELTO DTM Error during export: path too long"},
                 {false, L"ShowMessage 1 ZELK PELTO DTM Unknown exception."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard ? "standard error" : "COM error");
        // Calls pile up in the fake DTM, so the messages of the previous case have to go first.
        dtm->calls.clear();
        // Lives for one round only, so the view that points to it is reset before the round ends.
        FailingEditModel failing;
        failing.standardError = c.standard;
        failing.SetBaseServices(dtm);
        Open(&failing);
        Click(CPVChartDlg::kExport);
        const Calls messages = Messages();
        // Fatal, because the next check reads the first element, which an empty list does not
        // have.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        view.reset();
        ::DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(PVChartTest, TheExportTable)
{
    // A folder where no file can be made (for a user whose rights cover every folder, one of the
    // kernel's), an existing file of the probe's name, and a path longer than an export takes.
    fs::path locked = "/sys";
    if (geteuid() != 0) {
        locked = folder / "locked";
        fs::create_directory(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before an
    // export runs.
    std::ofstream(folder / "y.csv_temp") << "the user's own";
    fs::path deep = folder;
    // Each step adds 41 characters, the separator included. From the 24 of the temporary folder,
    // seven steps give 311, and no single name comes near a file system's limit.
    while (deep.string().size() < 300)
        deep /= std::string(40, 'd');
    // The deep folder really exists and is writable, so the length of the path is the only reason
    // for the export to fail.
    fs::create_directories(deep);
    const std::wstring y = platform::FromSystemPath((folder / "y.csv").string());
    const struct {
        const char* what;
        // The read-only case needs two answers: after its messages the dialog comes back, and the
        // second answer cancels it.
        std::vector<std::wstring> answers; // the dialog's answers in turn; "" cancels
        std::wstring exported;             // the path asked of the edit model, or ""
        Calls messages;
    } cases[] = {
        {"cancel", {L""}, L"", {}},
        {"a read-only folder: both messages, the dialog again",
         {platform::FromSystemPath((locked / "y.csv").string()), L""},
         L"",
         {L"ShowMessage 1 Error CreateFile failed with error code 5",
          L"ShowMessage 1 [CSV_EXPORT_INSUFFICIENT_RIGHTS_TITLE] [CSV_EXPORT_INSUFFICIENT_RIGHTS_MESSAGE]"}},
        {"an existing y.csv_temp is kept", {y}, y, {}},
        {"a 300-character path",
         {platform::FromSystemPath((deep / "y.csv").string())},
         L"",
         {L"ShowMessage 1 ZELK PELTO DTM Error during export: The file path is too long."}},
    };
    CPVChartDlg& chart = Open();
    controller.SetPrivateDialogEnabled(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dtm->calls.clear();
        // Drops the request made at the activation as well, so that the whole call list can be
        // compared below.
        edit.calls.clear();
        for (const std::wstring& answer : c.answers) {
            if (answer.empty())
                platform::controls::CancelNextFileDialog();
            else
                platform::controls::AnswerNextFileDialog(answer);
        }
        Click(CPVChartDlg::kExport);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(edit.calls, c.exported.empty() ? Calls{} : Calls{L"Op24 " + c.exported});
        // An answer that a failed case did not use must not answer the next case's dialog.
        platform::controls::ClearFileDialogAnswers();
    }
    std::ifstream kept(folder / "y.csv_temp");
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "the user's own");
    // The length is rejected before a probe file is left behind in the folder.
    EXPECT_FALSE(fs::exists(deep / "y.csv_temp"));
    (void)chart;
    // TearDown gives back the rights of the documents folder only, so this folder's are restored
    // here to let it be removed.
    if (geteuid() != 0)
        fs::permissions(locked, fs::perms::owner_all);
}

} // namespace
