// Every component made from a dialog template by its class id, with initialisation data that its
// properties then read back.
#include "platform/components/AnalogDisplayX.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/components/FlexGrid.h"
#include "platform/components/LedRoundX.h"
#include "platform/components/PlotX.h"
#include "platform/components/WebBrowser.h"
#include "platform/components/tests/ComponentTestSupport.h"
#include "platform/ui/DialogImpl.h"
#include "platform/ui/ResourceFile.h"

#include <unistd.h>

#include <fstream>

namespace {

// The dialog under test. Its IDD of 400 has to match the number after DIALOG in the script that
// SetUp writes, and the message map is empty because the tests only read properties.
class AllComponentsDialog : public ATL::CAxDialogImpl<AllComponentsDialog> {
public:
    enum { IDD = 400 };
    BEGIN_MSG_MAP(AllComponentsDialog)
    END_MSG_MAP()
    template <class Q> CComPtr<Q> Control(int id)
    {
        // The pointer starts out null and the result of QueryControl is dropped, so a control that
        // is missing or lacks the interface shows up as a null return, which the test checks for.
        CComPtr<Q> control;
        ATL::CAxWindow(GetDlgItem(id)).QueryControl(&control);
        return control;
    }
};

// Writes the template to a file, makes it the resource source and creates the dialog from it, so a
// test body starts with all six controls in place.
class TemplateTest : public componenttest::ComponentTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the dialog is created with its m_parent.
        ComponentTest::SetUp();
        // The process id keeps test processes that run at the same time from overwriting each
        // other's script.
        m_path = "/tmp/zelk-templatetest-" + std::to_string(getpid()) + ".rc";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before UseResourceFile is given the path. Each INITDATA line names its control by
        // number, then a property and its value as text.
        std::ofstream(m_path)
            << "DIALOG 400 400 300\n"
               "    STYLE WS_POPUP | DS_SETFONT\n"
               "    FONT 8 \"Tahoma\"\n"
               "    CONTROL 1 \"{C5412DDA-2E2F-11D3-85BF-00105AC8B715}\" \"\" 0 0 187 108 WS_VISIBLE\n"
               "    INITDATA 1 \"PositionMax\" \"250\"\n"
               "    INITDATA 1 \"Position\" \"125.5\"\n"
               "    INITDATA 1 \"RangeCount\" \"2\"\n"
               "    INITDATA 1 \"Caption1\" \"mbar\"\n"
               "    CONTROL 2 \"{C5412DB2-2E2F-11D3-85BF-00105AC8B715}\" \"\" 0 110 100 15 WS_VISIBLE\n"
               "    INITDATA 2 \"Text\" \"3.14159\"\n"
               "    INITDATA 2 \"Precision\" \"2\"\n"
               "    CONTROL 3 \"{5B6C1D52-7E1A-4B8E-9C3D-21F4A8E6B0C7}\" \"\" 110 110 13 12 WS_VISIBLE\n"
               "    INITDATA 3 \"Active\" \"-1\"\n"
               "    INITDATA 3 \"ActiveColor\" \"255\"\n"
               "    CONTROL 4 \"{6E2B61A1-0F57-4E73-9A54-1B7C0D6E2AFF}\" \"\" 0 130 200 100 WS_VISIBLE\n"
               "    INITDATA 4 \"BackColor\" \"16776960\"\n"
               "    INITDATA 4 \"Title\" \"Trend\"\n"
               "    CONTROL 5 \"{6262D3A0-531B-11CF-91F6-C2863C385E30}\" \"\" 200 0 150 100 WS_VISIBLE\n"
               "    INITDATA 5 \"Rows\" \"5\"\n"
               "    INITDATA 5 \"FixedCols\" \"0\"\n"
               "    CONTROL 6 \"{8856F961-340A-11D0-A96B-00C04FD705A2}\" \"\" 200 110 150 100 WS_VISIBLE\n"
               "    INITDATA 6 \"ExtentX\" \"12991\"\n"
               "END\n";
        std::string error;
        ASSERT_TRUE(platform::ui::UseResourceFile(AllComponentsDialog::GetResourceInstance(), m_path, &error)) << error;
        // Create looks up template 400, so it can only work once the resource file is in use.
        ASSERT_NE(dialog.Create(m_parent), nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the dialog may not
        // exist here.
        if (dialog.m_hWnd)
            dialog.DestroyWindow();
        std::remove(m_path.c_str());
        // The base goes last, after the dialog that was created under its window is gone.
        ComponentTest::TearDown();
    }
    AllComponentsDialog dialog;
    std::string m_path;
};

// Values written as text in the script come back through typed getters, which shows that the text
// was converted and reached the right control.
TEST_F(TemplateTest, EachComponentTakesItsInitialisationData)
{
    CComPtr<IiAngularGaugeX> gauge = dialog.Control<IiAngularGaugeX>(1);
    ASSERT_TRUE(gauge);
    // The starting values differ from the expected ones, so a getter that leaves its argument
    // alone fails the test.
    double max = 0, position = 0;
    LONG ranges = 0;
    _bstr_t caption;
    gauge->get_PositionMax(&max);
    gauge->get_Position(&position);
    gauge->get_RangeCount(&ranges);
    gauge->get_CaptionText(1, caption.GetAddress());
    EXPECT_EQ(max, 250);
    EXPECT_EQ(position, 125.5);
    EXPECT_EQ(ranges, 2);
    EXPECT_EQ(caption, _bstr_t(L"mbar"));

    CComPtr<IiAnalogDisplayX> display = dialog.Control<IiAnalogDisplayX>(2);
    ASSERT_TRUE(display);
    _bstr_t formatted;
    display->get_FormattedText(formatted.GetAddress());
    // Text 3.14159 shown with Precision 2 gives 3.14, so this one check covers both properties.
    EXPECT_EQ(formatted, _bstr_t(L"3.14"));

    CComPtr<IiLedRoundX> led = dialog.Control<IiLedRoundX>(3);
    ASSERT_TRUE(led);
    VARIANT_BOOL active = VARIANT_FALSE;
    OLE_COLOR color = 0;
    led->get_Active(&active);
    led->get_ActiveColor(&color);
    // The script's -1 is the numeric value of VARIANT_TRUE.
    EXPECT_EQ(active, VARIANT_TRUE);
    EXPECT_EQ(color, 255u);

    CComPtr<IiPlotX> plot = dialog.Control<IiPlotX>(4);
    ASSERT_TRUE(plot);
    OLE_COLOR back = 0;
    plot->get_BackColor(&back);
    // 16776960 in the script is 0xFFFF00 in hexadecimal.
    EXPECT_EQ(back, 0xFFFF00u);
    CComPtr<IiPlotLabelX> label;
    // The plot's Title is read back as the text of its label 0.
    plot->get_Label(0, &label);
    _bstr_t title;
    label->get_Text(title.GetAddress());
    EXPECT_EQ(title, _bstr_t(L"Trend"));

    CComPtr<IMSFlexGrid> grid = dialog.Control<IMSFlexGrid>(5);
    ASSERT_TRUE(grid);
    // fixedCols starts at -1 because the expected value is 0, which a zero start could not tell
    // from an untouched variable.
    LONG rows = 0, fixedCols = -1;
    grid->get_Rows(&rows);
    grid->get_FixedCols(&fixedCols);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(fixedCols, 0);

    // Just the presence of the browser interface is checked; ExtentX is not read back.
    CComPtr<IWebBrowser2> browser = dialog.Control<IWebBrowser2>(6);
    EXPECT_TRUE(browser);
    // Each is its host's child 0, the host in the template's place.
    for (int id = 1; id <= 6; ++id) {
        HWND host = dialog.GetDlgItem(id);
        ASSERT_NE(host, nullptr) << id;
        EXPECT_NE(GetDlgItem(host, 0), nullptr) << id;
    }
}

} // namespace
