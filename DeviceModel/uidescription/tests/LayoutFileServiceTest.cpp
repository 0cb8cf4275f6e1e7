// File mode: the layouts of the controls read from a layout file, each control's own description
// (or the common one) translated, and the degraded service that a layout file that does not load
// leaves behind.
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/LayoutBuilder.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "DeviceModel/uidescription/UIService.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "platform/win32/FilePaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace uiservice_test;

namespace {

// The test layout file has a description for this ProgID but none for kObserve, so the pair covers
// a direct hit and the fall back to the common description.
constexpr const wchar_t* kOnline = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr const wchar_t* kObserve = L"ZELK_HART_PELTO_Observe.UICtrl";

// The frame's side of the DTM's error messages.
class RecordingEvents : public IDTMNotification {
public:
    // Messages are kept in order of arrival and are only removed when a test clears the vector, so
    // a test can compare the whole list and notice a message sent twice.
    void SignalError(const _bstr_t& message) override { errors.push_back(message.wstr()); }
    void SignalProgress(const _bstr_t&, SHORT, bool) override {}
    std::vector<std::wstring> errors;
};

// A folder of its own for the layout files of one test.
class LayoutFolder {
public:
    // The process id and the name of the running test make the folder name distinct, so tests
    // running in parallel processes do not overwrite each other's files. There must be a running
    // test, because current_test_info() is null outside of one.
    LayoutFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("zelk-layout-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(m_path);
    }
    ~LayoutFolder()
    {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder in its destructor while the other object still hands out
    // paths into it.
    LayoutFolder(const LayoutFolder&) = delete;
    LayoutFolder& operator=(const LayoutFolder&) = delete;

    // The path text of a file written with the content.
    _bstr_t Write(const char* name, const std::string& content) const
    {
        // The stream is a temporary that is closed at the end of this statement, so the content is
        // on disk before the caller gets the path. Binary mode keeps the line ends as written.
        std::ofstream(m_path / name, std::ios::binary) << content;
        return Text(name);
    }
    // Builds the path only and creates nothing, which is how a test gets the path of a file that
    // does not exist.
    _bstr_t Text(const char* name) const { return _bstr_t(platform::FromSystemPath((m_path / name).string()).c_str()); }

private:
    std::filesystem::path m_path;
};

// Two descriptions carry a ProgID and two do not. The first one without a ProgID sits deeper,
// inside a Group, and the tests expect it to win over "Second common", so the document order
// decides and not the depth.
const std::string kLayoutFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Layouts>\n"
    "  <UILayoutDescription progId=\"ZELK_HART_PELTO_Online.UICtrl\"><NavigationArea label=\"{m_config_hart}\"/>"
    "<ApplicationArea><GenericView viewId=\"1\" label=\"Plain text\"/></ApplicationArea></UILayoutDescription>\n"
    "  <Group><UILayoutDescription><NavigationArea label=\"Common\"/></UILayoutDescription></Group>\n"
    "  <UILayoutDescription progId=\"Quoted'Control\"><NavigationArea label=\"quoted\"/></UILayoutDescription>\n"
    "  <UILayoutDescription><NavigationArea label=\"Second common\"/></UILayoutDescription>\n"
    "</Layouts>\n";

class LayoutFileServiceTest : public ::testing::Test {
protected:
    // The texts are set anew for each test, because one test replaces the text of m_config_hart
    // while it runs.
    LayoutFileServiceTest()
    {
        GetLanguageSupport().AddText(L"m_config_hart", L"HART configuration");
        GetLanguageSupport().AddText(L"ID_ERROR_NOPUILAYOUTFILE", L"No layout file");
        // Parameter 120 exists in both data sets, so an empty parameter description in the tests
        // comes from the missing builder and not from an unknown id.
        for (CVirtualMemory* dataSet : {&m_sets.online, &m_sets.offline})
            CParameterFactory(dataSet, nullptr).CreateNumericParameter(120, L"pressure", EUInt8);
    }
    // The structure holds plain pointers to members of the fixture, so a service built from it
    // must be gone before the fixture is. The tests keep their services as locals of the test body
    // for that reason.
    UIServiceCollaborators Collaborators()
    {
        UIServiceCollaborators collaborators;
        collaborators.parameters = &m_sets.parameters;
        collaborators.commonServices = &m_sets.services;
        collaborators.frameEvents = &m_events;
        return collaborators;
    }
    // Counts exact matches at error level only. Tests compare the count with a number, so a
    // message logged too often fails as well as a missing one.
    size_t Errors(const std::wstring& message) const
    {
        size_t count = 0;
        for (const auto& record : m_sets.services.logger.records)
            if (record.level == DeviceModelLogError && record.message == message)
                ++count;
        return count;
    }

    LayoutFolder m_folder;
    TwoDataSets m_sets;
    RecordingEvents m_events;
};

} // namespace

TEST_F(LayoutFileServiceTest, EachControlGetsItsOwnLayoutOrTheCommonOneTranslated)
{
    CUIService service(Collaborators(), m_folder.Write("layout.xml", kLayoutFile));
    ASSERT_TRUE(service.HasLayout());
    EXPECT_TRUE(m_events.errors.empty());
    struct Case {
        std::wstring progId;
        std::wstring layout;
    };
    // The first case replaces the key {m_config_hart} and leaves "Plain text" alone. The
    // apostrophe in Quoted'Control would end a single-quoted XPath literal, so it shows that such
    // a name is still found. The last case differs from kOnline in letter case only and gets the
    // common description.
    const Case cases[] = {
        {kOnline, L"<UILayoutDescription progId=\"ZELK_HART_PELTO_Online.UICtrl\"><NavigationArea "
                  L"label=\"HART configuration\"/><ApplicationArea><GenericView viewId=\"1\" label=\"Plain text\"/>"
                  L"</ApplicationArea></UILayoutDescription>"},
        {kObserve, L"<UILayoutDescription><NavigationArea label=\"Common\"/></UILayoutDescription>"},
        {L"Quoted'Control", L"<UILayoutDescription progId=\"Quoted'Control\"><NavigationArea label=\"quoted\"/>"
                            L"</UILayoutDescription>"},
        // A ProgID is compared as a text: it cannot select another control's description.
        {L"x' or @progId='ZELK_HART_PELTO_Online.UICtrl",
         L"<UILayoutDescription><NavigationArea label=\"Common\"/></UILayoutDescription>"},
        {L"zelk_hart_pelto_online.uictrl",
         L"<UILayoutDescription><NavigationArea label=\"Common\"/></UILayoutDescription>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToSystemPath(c.progId));
        EXPECT_EQ(service.GetLayoutDescription(nullptr, _bstr_t(c.progId.c_str()), 2).wstr(), c.layout);
    }
    // The language changes between two requests: the next answer shows it.
    GetLanguageSupport().AddText(L"m_config_hart", L"HART-Konfiguration");
    // Translation has to happen per request: text translated once at load time would still read
    // "HART configuration" here.
    EXPECT_NE(service.GetLayoutDescription(nullptr, kOnline, 1).wstr().find(L"HART-Konfiguration"), std::wstring::npos);
    for (LONG view : {0, 1, 1005010})
        EXPECT_EQ(service.GetMenuLayoutDescription(nullptr, kOnline, 2, view).wstr(), L"<UILayoutDescription />");
    // The spelling without a blank belongs to a service with a loaded file. The service whose file
    // did not load answers "<ViewData />", so the two strings tell the cases apart.
    EXPECT_EQ(service.GetViewData(nullptr, kOnline, 2, 1).wstr(), L"<ViewData/>")
        << "file mode has no layout of a single view";
}

TEST_F(LayoutFileServiceTest, AFileWithoutADescriptionForTheControlAnswersTheEmptyLayout)
{
    // The only description names another ProgID and there is no common one, so both lookups come
    // up empty although the file itself loads.
    CUIService service(Collaborators(),
                       m_folder.Write("layout.xml", "<Layouts><UILayoutDescription progId=\"Other\"/></Layouts>"));
    ASSERT_TRUE(service.HasLayout());
    for (const wchar_t* progId : {kOnline, kObserve, L""})
        EXPECT_EQ(service.GetLayoutDescription(nullptr, progId, 2).wstr(), L"<UILayoutDescription />");
}

TEST_F(LayoutFileServiceTest, ALayoutFileThatDoesNotLoadLeavesAServiceThatAnswersEmptyAndTellsTheFrame)
{
    struct Case {
        const char* what;
        std::string content; // empty: no file at all
    };
    // The external entity case may end in two ways, depending on the parser: the load is refused
    // and the checks of the degraded service apply, or it succeeds and only the answer's text is
    // checked.
    const Case cases[] = {
        {"missing", ""},
        {"not well-formed", "<Layouts><UILayoutDescription></Layouts>"},
        {"with an external entity", "<?xml version=\"1.0\"?><!DOCTYPE Layouts [<!ENTITY secret SYSTEM "
                                    "\"file:///etc/passwd\">]><Layouts><UILayoutDescription label=\"&secret;\"/>"
                                    "</Layouts>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by the passes of this loop, and the checks below expect exact
        // counts, so both records have to start empty in each pass.
        m_events.errors.clear();
        m_sets.services.logger.records.clear();
        const _bstr_t path = c.content.empty() ? m_folder.Text("missing.xml") : m_folder.Write("bad.xml", c.content);
        CUIService service(Collaborators(), path);
        if (service.HasLayout()) {
            // A parser that loads the document never reads the entity's file.
            EXPECT_EQ(service.GetLayoutDescription(nullptr, kOnline, 2).wstr().find(L"root:"), std::wstring::npos);
            continue;
        }
        // One failed load gives one message to the frame and one in the log, with the same text.
        EXPECT_EQ(m_events.errors,
                  std::vector<std::wstring>{L"Error Loading UI Description! DTM's User Interfaces won't work!"});
        EXPECT_EQ(Errors(L"Error Loading UI Description! DTM's User Interfaces won't work!"), 1u);
        // Both builders are null from here on, so the requests below show that each entry point
        // copes without them.
        EXPECT_EQ(service.GetParameterDescriptionBuilder(), nullptr);
        EXPECT_EQ(service.GetViewBuilder(), nullptr);

        // Starts with a value that differs from the expected one, so the check below proves that
        // the call wrote it even though it had no description to give.
        LONG kind = -1;
        EXPECT_EQ(service.GetLayoutDescription(nullptr, kOnline, 2).wstr(), L"<UILayoutDescription />");
        EXPECT_EQ(Errors(L"Error in CUIService::GetLayoutDescription - there is no layout builder available"), 1u);
        EXPECT_EQ(service.GetParameterDescription(2, 0, 120, &kind).wstr(), L"<ControlData />");
        EXPECT_EQ(kind, CONTROL_KIND_NOT_PRIMITIVE);
        EXPECT_EQ(service.GetParameterDescription(1, 0, 120).wstr(), L"<ControlData />");
        EXPECT_EQ(service.GetViewData(nullptr, kOnline, 2, 1).wstr(), L"<ViewData />");
        EXPECT_EQ(service.GetViewDataForControls(2, 0, L"<ListOfControls><Control tag='120'/></ListOfControls>").wstr(),
                  L"<ViewData />");
        // GetViewData and GetViewDataForControls each log this same message once, which makes two.
        EXPECT_EQ(Errors(L"Error in CUIServiceBase::GetViewData - there is no view builder available"), 2u);
        // Storing a value needs neither of the two builders, so it goes on working after the
        // failed load.
        EXPECT_EQ(service.SetEngineeringValue(2, 120, L"7").wstr(), L"") << "edited values are still stored";
    }
}

TEST(LayoutBuilder, AFileThatDoesNotLoadRaisesTheLoadersFailureWithTheCoresLocation)
{
    CLayoutBuilder builder;
    try {
        // The builder itself throws on a failed load. It is the service around it that turns this
        // into empty answers and a message to the frame.
        builder.LoadLayoutFile(L"/nowhere/at/all/layout.xml");
        FAIL() << "a missing file loads";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 526);
        EXPECT_NE(error.GetLocation().wstr().find(L"CDTMCoreImpl::InitializeDeviceModel"), std::wstring::npos)
            << error.GetLocation().wstr();
    }
    // The failed load leaves the builder usable: it reports that nothing is loaded and answers
    // with the empty layout instead of throwing again.
    EXPECT_FALSE(builder.IsLoaded());
    EXPECT_EQ(builder.GetLayoutDescription(kOnline).wstr(), L"<UILayoutDescription />");
}
