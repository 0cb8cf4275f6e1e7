// The core with a device model in file mode: the controls' layouts come from the layout file
// beside the library; a file that does not load tells the frame and leaves empty answers.
#include "dtmcore/tests/CoreTestSupport.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <string>

namespace {

using core_test::EventLog;

// Sets up a core whose device model uses the layout-file UI service, with a temporary folder as
// its module folder. A test first writes the layout file or leaves it out, then calls Start, and
// only then asks the core for layouts, view data and parameter descriptions. The core and its UI
// manager record into one shared event log, where a test finds the error signalled to the frame.
constexpr const wchar_t* kOnline = L"ZELK_HART_PELTO_Online.UICtrl";

// The core and what it needs, with the device model started in file mode from a folder.
class CoreFileModeTest : public ::testing::Test {
protected:
    CoreFileModeTest() { core_test::AddCoreTexts(); }

    void Start(const std::wstring& folder)
    {
        // The name has to be set before the set-up, because the error for a missing file is
        // already in the log when Start returns. It is relative to the folder passed below and
        // reaches the file that a test writes as XML/UILayout.xml.
        m_core.Model().SetLayoutFileName(L"XML\\UILayout.xml");
        m_core.SetUpDeviceModel(m_ui, m_persistence, m_channels, CDeviceModelBase::kLayoutFileUIService,
                                _bstr_t(folder.c_str()));
    }
    std::wstring Layout(const wchar_t* progId)
    {
        BSTR text = nullptr;
        EXPECT_EQ(m_core.GetLayoutDescription(_bstr_t(progId), 0, &text), S_OK);
        // A null BSTR is a valid empty text, but a wstring must not be built from a null pointer.
        const std::wstring layout = text ? text : L"";
        SysFreeString(text);
        return layout;
    }

    Testing::ScopedCapturingLogger m_logger;
    // Declared before the managers and the core, which keep references to it. Members are
    // destroyed in reverse order, so the core stops its threads while the log still exists.
    EventLog m_log;
    core_test::LoggingUIManager m_ui{m_log};
    core_test::LoggingPersistenceManager m_persistence{m_log};
    services_test::RecordingChannels m_channels;
    simhart::CSimulatedHartDevice m_device;
    core_test::TestCore m_core{m_log, m_device};
    coretest::TemporaryFolder m_folder;
};

} // namespace

TEST_F(CoreFileModeTest, TheControlsGetTheirLayoutsFromTheLayoutFile)
{
    GetLanguageSupport().AddText(L"m_config_hart", L"HART configuration");
    m_folder.Write("XML/UILayout.xml", "<Layouts><UILayoutDescription progId=\"ZELK_HART_PELTO_Online.UICtrl\">"
                                       "<NavigationArea label=\"{m_config_hart}\"/></UILayoutDescription>"
                                       "<UILayoutDescription><NavigationArea label=\"Any\"/></UILayoutDescription>"
                                       "</Layouts>");
    Start(m_folder.Text());
    EXPECT_TRUE(m_log.With(L"error").empty());
    EXPECT_EQ(Layout(kOnline), L"<UILayoutDescription progId=\"ZELK_HART_PELTO_Online.UICtrl\"><NavigationArea "
                               L"label=\"HART configuration\"/></UILayoutDescription>");
    // The file has no entry for this progId, so the description without a progId answers.
    EXPECT_EQ(Layout(L"ZELK_HART_PELTO_Observe.UICtrl"),
              L"<UILayoutDescription><NavigationArea label=\"Any\"/></UILayoutDescription>");
    LONG kind = -1;
    BSTR description = nullptr;
    EXPECT_EQ(m_core.GetParameterDescription(1, 0, 511, &kind, &description), S_OK);
    EXPECT_EQ(kind, 1) << "the parameters are described as in menu mode";
    SysFreeString(description);
}

TEST_F(CoreFileModeTest, AMissingLayoutFileTellsTheFrameAndLaterRequestsAnswerTheEmptyElements)
{
    Start(m_folder.Text());
    EXPECT_EQ(m_log.With(L"error"),
              std::vector<std::wstring>{L"error Error Loading UI Description! DTM's User Interfaces won't work!"});
    EXPECT_EQ(Layout(kOnline), L"<UILayoutDescription />");

    BSTR text = nullptr;
    EXPECT_EQ(m_core.GetViewData(_bstr_t(kOnline), 0, 1005010, &text), S_OK);
    EXPECT_EQ(std::wstring(text), L"<ViewData />");
    SysFreeString(text);
    text = nullptr;
    EXPECT_EQ(
        m_core.GetViewDataForControls(0, 0, _bstr_t(L"<ListOfControls><Control tag='511'/></ListOfControls>"), &text),
        S_OK);
    EXPECT_EQ(std::wstring(text), L"<ViewData />");
    SysFreeString(text);
    text = nullptr;
    LONG kind = -1;
    EXPECT_EQ(m_core.GetParameterDescription(0, 0, 511, &kind, &text), S_OK);
    EXPECT_EQ(std::wstring(text), L"<ControlData />");
    EXPECT_EQ(kind, 5);
    SysFreeString(text);
}
