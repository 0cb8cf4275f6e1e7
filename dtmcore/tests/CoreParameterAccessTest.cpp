// The parameter access of the controls on the core object: the data set behind a UI kind, the
// parameter descriptions and edited values of the UI service, the data set of a function call,
// and the read and apply requests that cannot be queued.
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmcore/tests/CoreWorkerTestSupport.h"

#include <string>

namespace {

using core_test::CoreFixture;
using core_test::Notification;

// Calls the core's control-facing methods directly and checks three things for each: the result
// code, the out arguments and the recorded events or error records. The UI kind passed in selects
// the data set, so the tests put different values into data sets 1 and 2 or use kind 3, for which
// the calls fail. Out arguments start with a marker value, which shows whether a failing call
// wrote to them. Nothing here starts the worker, so read and apply requests end in their refusal
// paths.
constexpr const wchar_t* kOffline = L"PELTOOffline.UICtrl";
constexpr const wchar_t* kOnline = L"ZELK_HART_PELTO_Online.UICtrl";
constexpr LONG kDescriptor = 511;
constexpr LONG kLoopCurrent = 531;
constexpr LONG kPercentRange = 534;

// A BSTR out argument that starts with a text of the caller's, as the controls' wrappers pass it.
class OutText {
public:
    // Both pointers start on the same string; m_initial keeps it reachable after a call has
    // replaced m_text. The initialisation relies on m_initial being declared first.
    OutText() : m_initial(SysAllocString(L"untouched")), m_text(m_initial) {}
    // A replaced m_text is a new string that the caller owns, so it is freed in addition to the
    // first one. The first is freed here in every case, so a called method must not free the text
    // it finds in the argument.
    ~OutText()
    {
        if (m_text != m_initial)
            SysFreeString(m_text);
        SysFreeString(m_initial);
    }
    // A copy would free the same strings a second time.
    OutText(const OutText&) = delete;
    OutText& operator=(const OutText&) = delete;
    // Lets a test write &text where a BSTR* is expected; the address of the object itself is then
    // only available through std::addressof.
    BSTR* operator&() { return &m_text; }
    std::wstring Text() const { return m_text ? m_text : L""; }

private:
    BSTR m_initial;
    BSTR m_text;
};

class CoreParameterAccessTest : public CoreFixture {
protected:
    // Counts the error records whose location begins with the given text, so whatever follows the
    // method name does not matter. The count covers the whole test, since the logger is cleared
    // only in the fixture's constructor.
    size_t Errors(const wchar_t* location)
    {
        size_t count = 0;
        for (const auto& record : m_logger.Records())
            if (record.level == LOG_LEVEL_ERROR && record.location.rfind(location, 0) == 0)
                ++count;
        return count;
    }
    // Data set 2 is the one that UI kinds 0, 2, 4 and 12 lead to. The pointers are not checked, so
    // the id must be a primitive parameter of that set.
    CPrimitiveParameter& Online(LONG id)
    {
        return *m_core.Model().GetParameters()->GetDataSet(2)->GetPrimitiveParameter(id);
    }
};

} // namespace

TEST(CoreUIKinds, EachUIKindNamesItsDataSet)
{
    // Kinds 0, 2, 4 and 12 share data set 2, and kind 1 has data set 1. The others come back
    // unchanged: 3 gives 3 and -1 gives -1, so a result need not name an existing data set.
    const std::pair<LONG, LONG> kinds[] = {{0, 2}, {1, 1}, {2, 2}, {4, 2}, {12, 2}, {3, 3}, {7, 7}, {-1, -1}};
    for (const auto& [kind, dataSet] : kinds) {
        EXPECT_EQ(CDTMCoreImpl::UIKindToDataSource(kind), dataSet) << kind;
        // Being online is narrower than using data set 2: kinds 4 and 12 read that set but do not
        // count as online.
        EXPECT_EQ(CDTMCoreImpl::IsOnlineUIKind(kind), kind == 0 || kind == 2) << kind;
    }
}

TEST_F(CoreParameterAccessTest, ParameterDescriptionsComeFromTheDataSetOfTheUIKind)
{
    // The same parameter gets a different value in each set, so the value in a description tells
    // which set it was read from.
    _bstr_t message;
    ASSERT_TRUE(m_core.Model()
                    .GetParameters()
                    ->GetDataSet(1)
                    ->GetPrimitiveParameter(kDescriptor)
                    ->SetFromEngineeringValue(L"OFFLINE", message));
    ASSERT_TRUE(Online(kDescriptor).SetFromEngineeringValue(L"ONLINE", message));

    for (const auto& [kind, text] : {std::pair<LONG, std::wstring>{1, L"OFFLINE"}, {0, L"ONLINE"}, {12, L"ONLINE"}}) {
        OutText description;
        LONG controlKind = -1;
        ASSERT_EQ(m_core.GetParameterDescription(kind, 0, kDescriptor, &controlKind, &description), S_OK);
        EXPECT_NE(description.Text().find(L"value=\"" + text), std::wstring::npos) << description.Text();
        EXPECT_NE(description.Text().find(L"tag=\"511\""), std::wstring::npos) << description.Text();
        EXPECT_EQ(controlKind, 1) << "a string";
    }
    OutText withoutKind;
    // Both out pointers are required, and neither is written when the other is null: the text
    // stays untouched here and the kind stays 77 below.
    EXPECT_EQ(m_core.GetParameterDescription(0, 0, kLoopCurrent, nullptr, &withoutKind), E_POINTER);
    EXPECT_EQ(withoutKind.Text(), L"untouched");
    EXPECT_EQ(m_core.GetParameterDescription(0, 0, kLoopCurrent, nullptr, nullptr), E_POINTER);
    LONG untouched = 77;
    EXPECT_EQ(m_core.GetParameterDescription(0, 0, kLoopCurrent, &untouched, nullptr), E_POINTER);
    EXPECT_EQ(untouched, 77);

    OutText unknown;
    LONG controlKind = -1;
    EXPECT_EQ(m_core.GetParameterDescription(3, 0, kLoopCurrent, &controlKind, &unknown), E_FAIL);
    EXPECT_EQ(unknown.Text(), L"untouched");
    EXPECT_EQ(controlKind, -1);
    // The one record belongs to kind 3; the calls with null pointers add none.
    EXPECT_EQ(Errors(L"CDTMCoreImpl::GetParameterDescription"), 1u);
}

TEST_F(CoreParameterAccessTest, AnEngineeringValueIsSetAndTheOfflineControlGetsItsNavigationStatus)
{
    OutText error;
    ASSERT_EQ(m_core.SetEngineeringValue(1, kDescriptor, _bstr_t(L"TANK 7"), &error), S_OK);
    EXPECT_EQ(error.Text(), L"");
    EXPECT_EQ(Value(1, kDescriptor), L"TANK 7");
    // The expected text is taken from the core itself, so the test ties the notification to the
    // stored status without fixing its wording.
    const std::wstring status = m_core.LastNavigationStatus().wstr();
    EXPECT_FALSE(status.empty());
    EXPECT_EQ(m_log.Events(), std::vector<std::wstring>{Notification(kOffline, 131, status)});

    m_log.Clear();
    EXPECT_EQ(m_core.SetEngineeringValue(0, kLoopCurrent, _bstr_t(L"12.5"), nullptr), S_OK)
        << "the result text may be dropped";
    // Compared as a number, so a text such as 12.50 would pass as well.
    EXPECT_EQ(std::stod(Value(2, kLoopCurrent)), 12.5);
    EXPECT_TRUE(m_log.With(L"notify " + std::wstring(kOffline)).empty()) << "online edits send no status";

    OutText refused;
    // The text has 19 characters. A refused value is not a failed call: the result is S_OK, the
    // reason is in the out text and the stored value stays as it was.
    EXPECT_EQ(m_core.SetEngineeringValue(1, kDescriptor, _bstr_t(L"LONGER THAN SIXTEEN"), &refused), S_OK);
    EXPECT_NE(refused.Text(), L"");
    EXPECT_EQ(Value(1, kDescriptor), L"TANK 7");

    OutText unknown;
    EXPECT_EQ(m_core.SetEngineeringValue(3, kDescriptor, _bstr_t(L"X"), &unknown), E_FAIL);
    EXPECT_EQ(unknown.Text(), L"untouched");
    EXPECT_EQ(Errors(L"CDTMCoreImpl::SetEngineeringValue"), 1u);
}

TEST_F(CoreParameterAccessTest, ParameterExistsInTheDataSetOfTheUIKind)
{
    VARIANT_BOOL exists = VARIANT_FALSE;
    EXPECT_EQ(m_core.ParameterExists(0, kLoopCurrent, &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);
    // An unknown id in an existing data set is a valid question with the answer false; only the
    // missing data set of kind 3 below makes the call fail.
    EXPECT_EQ(m_core.ParameterExists(1, 4711, &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_FALSE);
    // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so finding it again proves that
    // nothing was written.
    exists = 5;
    EXPECT_EQ(m_core.ParameterExists(3, kLoopCurrent, &exists), E_FAIL);
    EXPECT_EQ(exists, 5);
    EXPECT_EQ(m_core.ParameterExists(0, kLoopCurrent, nullptr), E_POINTER);
}

TEST_F(CoreParameterAccessTest, TheDataSetOfAFunctionCallFollowsItsFunctionId)
{
    const auto call = [](const wchar_t* id) {
        return std::wstring(L"<FDT xmlns:func=\"x-schema:DTMFunctionsSchema.xml\"><func:FunctionCall ") + id +
               L"/></FDT>";
    };
    struct Case {
        std::wstring text;
        HRESULT result;
        LONG dataSource;
    };
    // Id 3 leads to data set 2 and id 2 to data set 1. Id 5 succeeds but leaves the 99, so a
    // caller must preset the variable to notice it. A missing attribute, an id that is no number
    // and malformed XML fail and leave the 99 too.
    const Case cases[] = {
        {call(L"func:functionId=\"3\""), S_OK, 2},        {call(L"func:functionId=\"2\""), S_OK, 1},
        {call(L"func:functionId=\"5\""), S_OK, 99},       {call(L"func:other=\"3\""), E_FAIL, 99},
        {call(L"func:functionId=\"three\""), E_FAIL, 99}, {L"<FDT><unclosed></FDT>", E_FAIL, 99},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        LONG dataSource = 99;
        EXPECT_EQ(m_core.GetDataSourceOfFunction(_bstr_t(test.text.c_str()), &dataSource), test.result);
        EXPECT_EQ(dataSource, test.dataSource);
    }
    EXPECT_EQ(m_core.GetDataSourceOfFunction(_bstr_t(call(L"func:functionId=\"3\"").c_str()), nullptr), E_POINTER);
}

TEST_F(CoreParameterAccessTest, LayoutsAndViewDataAreTheUIServicesAnswers)
{
    // One menu with the descriptor, built as the generated menus build theirs.
    auto* menus = dynamic_cast<IMenuBuilder*>(m_core.Model().GetUIService());
    // The cast gives null when the UI service builds no menus; the assertion ends the test before
    // the pointer is used.
    ASSERT_NE(menus, nullptr);
    menus->BeginLayout(_bstr_t(kOnline), false);
    menus->BeginMenu(1005010, L"Online menu: identification", L"Identification", true, -1);
    menus->AddParameter(kDescriptor, true, false, false, -1, -1, false);
    menus->EndMenu();

    OutText layout, menu, view, controls;
    EXPECT_EQ(m_core.GetLayoutDescription(_bstr_t(kOnline), 0, &layout), S_OK);
    EXPECT_EQ(layout.Text(), L"<UILayoutDescription progId=\"ZELK_HART_PELTO_Online.UICtrl\"><NavigationArea "
                             L"hide=\"0\"><Entry label=\"Identification\" assignedApplicationViewId=\"1005010\" "
                             L"tag=\"RootItem\" dataStatus=\"0\" semanticError=\"\"/></NavigationArea><ApplicationArea "
                             L"enableIconTooltip=\"1\"><GenericView viewId=\"0\" layoutManager=\"SingleColumnLayout\"/>"
                             L"</ApplicationArea></UILayoutDescription>");
    EXPECT_EQ(m_core.GetMenuLayoutDescription(_bstr_t(kOnline), 0, 1005010, &menu), S_OK);
    EXPECT_NE(menu.Text().find(L"<GenericView viewId=\"1005010\" label=\"Identification\" "
                               L"layoutManager=\"MultiColumnLayout\" verticalDivider=\"1\"><FdtPackedAsciiControl "
                               L"tag=\"511\""),
              std::wstring::npos)
        << menu.Text();
    EXPECT_EQ(m_core.GetViewData(_bstr_t(kOnline), 0, 1005010, &view), S_OK);
    EXPECT_EQ(view.Text().rfind(L"<ViewData><ControlData tag=\"511\"", 0), 0u) << view.Text();
    OutText other;
    EXPECT_EQ(m_core.GetMenuLayoutDescription(_bstr_t(kOffline), 1, 1005010, &other), S_OK);
    EXPECT_EQ(other.Text(),
              L"<UILayoutDescription><NavigationArea/><ApplicationArea enableIconTooltip='1'>\t<GenericView "
              L"viewId='0' layoutManager='SingleColumnLayout'/></ApplicationArea></UILayoutDescription>")
        << "a control without menus gets the template as it stands";
    // An empty list is valid and gives a view without control data.
    EXPECT_EQ(m_core.GetViewDataForControls(1, 0, _bstr_t(L"<ListOfControls/>"), &controls), S_OK);
    EXPECT_EQ(controls.Text(), L"<ViewData preEditActionFlag=\"0\"/>");
    // All four calls run while the list is built, before the first comparison.
    for (HRESULT hr : {m_core.GetLayoutDescription(_bstr_t(kOnline), 0, nullptr),
                       m_core.GetMenuLayoutDescription(_bstr_t(kOnline), 0, 1, nullptr),
                       m_core.GetViewData(_bstr_t(kOnline), 0, 1, nullptr),
                       m_core.GetViewDataForControls(0, 0, _bstr_t(L""), nullptr)})
        EXPECT_EQ(hr, E_POINTER);

    // A core whose device model was never set up has no UI service to ask.
    CDTMCoreImpl fresh;
    OutText none;
    EXPECT_EQ(fresh.GetLayoutDescription(_bstr_t(kOnline), 0, &none), E_FAIL);
    EXPECT_EQ(none.Text(), L"untouched");
    VARIANT_BOOL exists = VARIANT_FALSE;
    EXPECT_EQ(fresh.ParameterExists(0, kLoopCurrent, &exists), E_FAIL);
    EXPECT_EQ(Errors(L"CDTMCoreImpl::UIService"), 1u) << "logged with the trail of the failure";
}

TEST_F(CoreParameterAccessTest, ReadsThatCannotBeQueuedAnswerFalseOrFail)
{
    struct Case {
        LONG id;
        HRESULT read;
        HRESULT apply;
    };
    const Case cases[] = {
        {4711, S_OK, E_FAIL},  // not in the online data set
        {60000, S_OK, E_FAIL}, // an image
        {538, S_OK, S_OK},     // a helper, not a device parameter
        {46008, E_FAIL, E_FAIL},
    };
    // With the online state set, the refusals below come from the parameters and not from the
    // state, which the next test covers.
    m_core.m_state = DtmStateOnline;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.id);
        VARIANT_BOOL posted = 7;
        EXPECT_EQ(m_core.RequestParameterRead(0, _bstr_t(L"view"), test.id, VARIANT_FALSE, &posted), test.read);
        // 7 is no VARIANT_BOOL constant, so it shows that a failing call leaves the answer alone,
        // while a successful one writes false.
        EXPECT_EQ(posted, test.read == S_OK ? VARIANT_FALSE : 7);
        posted = 7;
        EXPECT_EQ(m_core.RequestApplyData(0, _bstr_t(L"<ApplyData/>"), test.id, _bstr_t(L"1"), VARIANT_FALSE, &posted),
                  test.apply);
        EXPECT_EQ(posted, test.apply == S_OK ? VARIANT_FALSE : 7);
    }
    // Covers all cases together: no control was notified and no data-set lock was requested.
    EXPECT_TRUE(m_log.Events().empty());
    EXPECT_EQ(m_core.RequestParameterRead(0, _bstr_t(L"view"), kLoopCurrent, VARIANT_FALSE, nullptr), E_POINTER);
    EXPECT_EQ(m_core.RequestApplyData(0, _bstr_t(L""), kLoopCurrent, _bstr_t(L"1"), VARIANT_FALSE, nullptr), E_POINTER);
    EXPECT_FALSE(m_core.EditSessionRunning());
}

TEST_F(CoreParameterAccessTest, AReadWhileNotOnlineMarksTheValueNotUpToDate)
{
    for (DtmState state : {DtmStateConfigured, DtmStateCommunicationSet}) {
        SCOPED_TRACE(state);
        m_log.Clear();
        // Set again in each round, because the round before has left the value marked as not up to
        // date.
        Online(kLoopCurrent).SetValueUpToDate(true);
        m_core.m_state = state;
        VARIANT_BOOL posted = VARIANT_TRUE;
        EXPECT_EQ(m_core.RequestParameterRead(0, _bstr_t(L"view"), kLoopCurrent, VARIANT_TRUE, &posted), S_OK);
        EXPECT_EQ(posted, VARIANT_FALSE);
        EXPECT_FALSE(Online(kLoopCurrent).IsValueUpToDate());
        // The whole log is compared, so this is the only event: code 100 to the online control,
        // with the id of the parameter as text.
        EXPECT_EQ(m_log.Events(), std::vector<std::wstring>{Notification(kOnline, 100, L"531")});
    }
}

TEST_F(CoreParameterAccessTest, AReadTheStoppedWorkerRefusesMarksItsWholeCommandFailed)
{
    m_core.m_state = DtmStateOnline;
    // Marked up to date first, so that the false below can only come from the refused request,
    // although that names just the loop current.
    Online(kPercentRange).SetValueUpToDate(true);
    VARIANT_BOOL posted = VARIANT_TRUE;
    EXPECT_EQ(m_core.RequestParameterRead(0, _bstr_t(L"view"), kLoopCurrent, VARIANT_FALSE, &posted), S_OK);
    EXPECT_EQ(posted, VARIANT_FALSE);
    EXPECT_FALSE(Online(kLoopCurrent).IsValueUpToDate());
    EXPECT_FALSE(Online(kPercentRange).IsValueUpToDate()) << "read by the same command";
    EXPECT_FALSE(m_core.EditSessionRunning());

    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(m_core.CancelParameterReads(_bstr_t(L"view"), VARIANT_FALSE, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE) << "also when there is no running worker to cancel in";
    // Reset, so that the true below must come from the second call.
    done = VARIANT_FALSE;
    EXPECT_EQ(m_core.CancelApplyData(_bstr_t(L""), VARIANT_TRUE, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    EXPECT_EQ(m_core.CancelParameterReads(_bstr_t(L""), VARIANT_TRUE, nullptr), E_POINTER);
}
