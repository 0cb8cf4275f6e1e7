// The FDT documentation of the device data: section models, a print layout of the tests walked
// screen by screen, registered documentations, the escaped text of a function call's
// documentation, the printing requests and the failures the frame hears of.
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/tests/MenuTestSupport.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/FunctionManagerImpl.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace menu_test;

namespace {

// The layout built by BuildPrintLayout and the control of function 16 must carry this same name,
// or the function finds no layout to document.
constexpr const wchar_t* kPrintLayout = L"ZelkTest.PRINT";

// The events of the documentation service to the frame.
class RecordingNotification : public IDTMNotification {
public:
    void SignalError(const _bstr_t& message) override
    {
        std::lock_guard lock(m_mutex);
        errors.push_back(message.wstr());
    }
    // Only the title is kept; the progress value and the flag are dropped because no test looks at
    // them.
    void SignalProgress(const _bstr_t& title, SHORT, bool) override
    {
        std::lock_guard lock(m_mutex);
        progress.push_back(title.wstr());
    }
    void SignalPrint(LONG functionId, bool checkPrintable) override
    {
        std::lock_guard lock(m_mutex);
        prints.emplace_back(functionId, checkPrintable);
    }

    // Each callback locks this mutex before it writes. The tests read the vectors directly, so
    // they may do so only after the calls that signal have returned.
    std::mutex m_mutex;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> progress;
    std::vector<std::pair<LONG, bool>> prints;
};

// The root element of a documentation text as the golden files are compared.
std::wstring Root(const _bstr_t& documentation)
{
    // Parsing and writing the text again leaves out whatever stands before the root element, such
    // as an XML declaration. It works only for a text that has a root, so an empty answer must be
    // compared directly instead.
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(documentation, false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(&root);
    CComBSTR xml;
    root->get_xml(&xml);
    return xml.m_str ? xml.m_str : L"";
}

class DocumentationServiceTest : public ::testing::Test {
protected:
    DocumentationServiceTest()
    {
        // The schemas have to be loaded before a documentation is registered, since registration
        // validates the text against them.
        GetXMLLoader()->AddSchemasFromFolder(
            _bstr_t(
                (std::filesystem::path(ZELK_SOURCE_DIR) / "tools/testframe/schemas").wstring().c_str()),
            false);
        static const wchar_t* const texts[][2] = {
            {L"descriptor_Label", L"Descriptor"},
            {L"longTag_Label", L"Long tag"},
            {L"pin_Label", L"PIN"},
            {L"pressure_Label", L"Pressure"},
            {L"urv_Label", L"Upper range value"},
            {L"setpoint_Label", L"Setpoint"},
            {L"units_Label", L"Pressure unit"},
            {L"status_Label", L"Device status"},
            {L"code_Label", L"Device variable"},
            {L"mode_Label", L"Mode"},
            {L"unit_bar", L"bar"},
            {L"UNIT_BAR", L"bar"},
            {L"dv_pressure", L"Pressure"},
            {L"BIT_SET_PRINTING", L"set"},
            {L"BIT_NOT_SET_PRINTING", L"not set"},
            {L"SERVICE_TITLE", L"Service sheet"},
            {L"MAIN_SECTION", L"Main values"},
            {L"RANGE_SECTION", L"Ranges"},
            {L"PRINT_DTM_DATA_SET_HEADLINE", L"Data set printout"},
            {L"DOCUMENTATION_SERVICE_CONSTRUCTING_ERROR", L"The documentation could not be built."},
            {L"DOCUMENTATION_PREPARE_DOCUMENTATION_PROGRESS_TITLE", L"Preparing the documentation"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        // Both data sets get the same labels and values. Tests that change a parameter do so in
        // the offline set and expect the printout to follow.
        for (CVirtualMemory* dataSet : {&m_fixture.sets.online, &m_fixture.sets.offline})
            SetUpValues(*dataSet);
        m_functions.Initialize(nullptr, nullptr, nullptr, nullptr);
        // Function 3 passes true as its last argument and function 16 passes false; the printing
        // test expects the frame to be asked for function 3 only.
        m_functions.AddStandardFunction(3, 12, L"ZelkTest.UICtrl", 2, true);
        m_functions.AddActiveXFunction(16, L"", kPrintLayout, 2, false);
        // No layout of this name is ever begun, which gives the tests a function that opens a
        // control without anything to print.
        m_functions.AddActiveXFunction(17, L"", L"Unknown.PRINT", 2, false);
        // The user interface service is handed over here, before any test asks for a documentation
        // that walks a layout.
        m_service.SetUIService(m_fixture.builder.get());
        // Setting up can leave records of its own. Both loggers are emptied last, because several
        // tests compare the complete list of records or expect it to be empty.
        m_fixture.sets.services.logger.records.clear();
        m_logger.Clear();
    }

    void SetUpValues(CVirtualMemory& dataSet)
    {
        const std::pair<LONG, const wchar_t*> labels[] = {
            {kDescriptor, L"descriptor_Label"},
            {kLongTag, L"longTag_Label"},
            {kPin, L"pin_Label"},
            {kPressure, L"pressure_Label"},
            {kUpperRange, L"urv_Label"},
            {kSetpoint, L"setpoint_Label"},
            {kUnits, L"units_Label"},
            {kStatus, L"status_Label"},
            {kVariableCode, L"code_Label"},
            {kMode, L"mode_Label"},
        };
        // The labels are keys of the texts registered in the constructor, so a printout that shows
        // "urv_Label" instead of "Upper range value" has missed its translation.
        for (const auto& [id, label] : labels)
            dataSet.LookupParameter(id)->SetLabel(_bstr_t(label));
        for (LONG id : {kPressure, kUpperRange, kSetpoint})
            m_fixture.Get<CNumericParameter>(dataSet, id).SetDisplayFormat(_bstr_t(L"%.1f"));
        auto& range = m_fixture.Get<CNumericParameter>(dataSet, kUpperRange);
        range.AddRange(0, 100);
        range.SetConstantUnit(_bstr_t(L"UNIT_BAR"));
        auto& setpoint = m_fixture.Get<CNumericParameter>(dataSet, kSetpoint);
        // Two separate ranges with a gap between 0 and 5. The setpoint 7 set below lies in the
        // second one.
        setpoint.AddRange(-10, 0);
        setpoint.AddRange(5, 20);
        dataSet.LookupParameter(kPin)->SetSecret(true);
        // The parameter is made invalid on purpose: the print layout contains it, and the layout
        // test expects it to be skipped with a record. It gets no value below for the same reason.
        dataSet.GetPrimitiveParameter(kMode)->SetValidity(false);
        const std::pair<LONG, const wchar_t*> values[] = {
            {kDescriptor, L"TANK 7"}, {kLongTag, L"PT-100 NORTH"}, {kPin, L"1234"},
            {kUpperRange, L"42.5"},   {kSetpoint, L"7"},           {kUnits, L"7"},
            {kStatus, L"5"},          {kVariableCode, L"1"},
        };
        // Values are given as a user would type them, so enumerations take their number as text:
        // "7" for the units is later printed as "bar". A refused value is reported with its id and
        // message.
        for (const auto& [id, value] : values) {
            _bstr_t message;
            EXPECT_TRUE(dataSet.GetPrimitiveParameter(id)->SetFromEngineeringValue(value, message))
                << id << " " << message.wstr();
        }
    }

    // The print layout of the tests, and a layout of a control that repeats one of its menu ids.
    void BuildPrintLayout()
    {
        // Every Begin call opens a level that the following Add calls fill until its End call, so
        // the calls must stay properly nested. Moving one changes the tree and with it the golden
        // file.
        CMenuBuilder& menus = *m_fixture.builder;
        menus.BeginLayout(kPrintLayout, false);
        menus.BeginMenu(1007000, L"Printing Device Configuration", L"{PRINT_DTM_DATA_SET_HEADLINE}", true, -1);
        menus.AddCaption(L"{PRINT_DTM_DATA_SET_HEADLINE}", true);
        menus.AddParameter(kDescriptor, true, false, false, -1, -1, false);
        menus.BeginMenu(1050002, L"device", L"{m_device}", true, -1);
        // The order of this list is part of what the golden file compares, just like the order of
        // the calls around it.
        for (LONG id : {kLongTag, kUnits, kUpperRange, kSetpoint, kPressure, kStatus})
            menus.AddParameter(id, true, false, false, -1, -1, false);
        // The bits are added one by one although the whole status is already in the list above, so
        // the printout has to cope with both forms of the same parameter.
        for (DWORD bit : {1u, 2u, 3u})
            menus.AddParameterBit(kStatus, bit, true, false, false, -1, -1, false);
        // A picture, a secret value and an index code are placed among ordinary values to check
        // how the printout treats each of them.
        for (LONG id : {kPicture, kPin, kVariableCode})
            menus.AddParameter(id, true, false, false, -1, -1, false);
        menus.AddMethod(L"meth_zero", true);
        menus.AddParameter(kMode, true, false, false, -1, -1, false);
        menus.EndMenu();
        menus.BeginTabContainer(1050003, L"tabs", L"{m_tabs}", true, -1);
        menus.BeginTabPage(1050031, L"page one", L"{p_one}", true, -1);
        menus.AddParameter(kDescriptor, true, false, false, -1, -1, false);
        menus.EndTabPage();
        // Unlike page one, this page passes false for its flag, so the golden file covers both
        // settings.
        menus.BeginTabPage(1050032, L"page two", L"{p_two}", false, -1);
        menus.AddParameter(kLongTag, true, false, false, -1, -1, false);
        menus.EndTabPage();
        // This call closes the tab container, which is ended like a menu; only its pages have an
        // end call of their own.
        menus.EndMenu();
        menus.BeginMenu(1005005, L"identity", L"{m_identity}", true, -1);
        menus.AddParameter(kUnits, true, false, false, -1, -1, false);
        menus.EndMenu();
        menus.EndMenu();
        // Begun last: the global index finds this one under 1005005.
        menus.BeginLayout(L"ZelkTest.UICtrl", false);
        menus.BeginMenu(1005005, L"identity of the control", L"{m_identity}", true, -1);
        // This menu holds the PIN, while the menu with the same id in the print layout holds the
        // units. If the printout followed the id into the wrong tree, the golden comparison would
        // show the PIN in place of the units.
        menus.AddParameter(kPin, true, false, false, -1, -1, false);
        menus.EndMenu();
    }
    std::wstring Document(LONG functionId)
    {
        // The text starts empty, and the tests rely on an empty result for a function without
        // documentation and for a build that failed.
        _bstr_t text;
        m_service.GetDocumentation(text, functionId, true);
        return text.wstr();
    }

    // Declared first, the capturing logger is in place before the other members are built and
    // stays until they are gone.
    Testing::ScopedCapturingLogger m_logger;
    MenuFixture m_fixture;
    CFunctionManagerImpl m_functions;
    CDeviceType m_deviceType{_bstr_t(L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
                                     L"manufacturerId=\"107\" deviceTypeId=\"233\" dtmDevTypeID=\"ZELK_HART_PELTO\" "
                                     L"dtmDevTypeIDVersion=\"1\"><fdt:VersionInformation name=\"PELTO 3000\" "
                                     L"vendor=\"Zelk Instruments\" version=\"1.0.0\" date=\"2024-03-01\"/>"
                                     L"</fdt:DtmDeviceType>"),
                             nullptr};
    RecordingNotification m_notification;
    // The service is given the addresses of the members above, so it has to remain the last one:
    // it is then built after them and destroyed before them.
    CDocumentationService m_service{&m_fixture.sets.services,
                                    &m_fixture.sets.parameters,
                                    nullptr,
                                    &m_notification,
                                    &m_deviceType,
                                    &m_functions,
                                    nullptr};
};

} // namespace

TEST_F(DocumentationServiceTest, AModelWithOneCaptionedSectionNamesTheTopGroupByItsCaption)
{
    ASSERT_TRUE(m_service.AddDocumentation(20, L"{SERVICE_TITLE}", L"{MAIN_SECTION}"));
    // A second model under a used id is refused and must leave the first one unchanged, so "other"
    // may not appear in the golden file.
    EXPECT_FALSE(m_service.AddDocumentation(20, L"other", L"other"));
    // Adding checks neither that the parameter exists nor that it can be printed: 4711 is unknown
    // and is still accepted. Such entries are sorted out when the document is built. The casts
    // give the braced list one common type.
    for (LONG id : {LONG(kUnits), LONG(kStatus), LONG(kUpperRange), LONG(kPicture), LONG(4711), LONG(kLongTag)})
        EXPECT_TRUE(m_service.AddParameterToSection(id, 20, 0));
    // An invisible parameter is left out as well. The change is made in the offline set alone,
    // which is the one the printout is read from.
    m_fixture.sets.offline.GetPrimitiveParameter(kDescriptor)->SetVisible(false);
    EXPECT_TRUE(m_service.AddParameterToSection(kDescriptor, 20, 0));
    EXPECT_EQ(Root(_bstr_t(Document(20).c_str())), Golden("documentation/section_single.xml"));
    EXPECT_TRUE(m_fixture.sets.services.logger.records.empty()) << "skipped parameters leave no record";
    EXPECT_TRUE(m_notification.errors.empty());
}

TEST_F(DocumentationServiceTest, AModelWithTwoSectionsPrintsAGroupPerSectionAndGeneralForTheFirst)
{
    // The new model already has its section 0, so the first section added by hand has the number
    // 1. With an empty caption, section 0 is called "General" once there are two groups.
    ASSERT_TRUE(m_service.AddDocumentation(21, L"", L""));
    ASSERT_TRUE(m_service.AddSection(1, L"{RANGE_SECTION}", 21));
    // A section number that is taken and a function without a model are both refused.
    EXPECT_FALSE(m_service.AddSection(1, L"again", 21));
    EXPECT_FALSE(m_service.AddSection(2, L"no model", 99));
    EXPECT_TRUE(m_service.AddParameterToSection(kUnits, 21, 0));
    EXPECT_TRUE(m_service.AddParameterToSection(kSetpoint, 21, 1));
    EXPECT_TRUE(m_service.AddParameterToSection(kDescriptor, 21, 1));
    EXPECT_TRUE(m_service.AddParameterToSection(kPressure, 21, 1));
    // A missing section and a missing model are answered differently: adding to section 7 reports
    // success without effect, while function 99 reports failure. Removing from a missing section
    // reports failure too.
    EXPECT_TRUE(m_service.AddParameterToSection(kPressure, 21, 7)) << "a missing section adds nothing";
    EXPECT_FALSE(m_service.AddParameterToSection(kPressure, 99, 0));
    // The descriptor was added above and is removed before the document is built, so section 1
    // prints only the setpoint and the pressure.
    EXPECT_TRUE(m_service.RemoveParameterFromSection(kDescriptor, 21, 1));
    EXPECT_FALSE(m_service.RemoveParameterFromSection(kDescriptor, 21, 7));
    EXPECT_EQ(Root(_bstr_t(Document(21).c_str())), Golden("documentation/section_two.xml"));
    EXPECT_EQ(m_service.FindDocumentationModel(21)->FindSection(0)->GetCaption(), _bstr_t(L"General"));

    ASSERT_TRUE(m_service.RemoveSection(1, 21));
    EXPECT_FALSE(m_service.RemoveSection(1, 21));
    // This sets the caption of section 0. As section 1 is gone, the units move from a group of
    // their own into the top group, which now bears this caption, and their value 7 is shown as
    // "bar".
    m_service.SetDefaultSectionCaption(L"{MAIN_SECTION}", 21);
    EXPECT_NE(Document(21).find(L"<DocumentVariables fdt:name=\"Main values\"><DocumentVariable fdt:name=\"Pressure "
                                L"unit\" fdt:display=\"bar\"/></DocumentVariables>"),
              std::wstring::npos)
        << "one section again: the parameters in the top group";
    EXPECT_EQ(Document(99), L"") << "nothing known of the function";
}

TEST_F(DocumentationServiceTest, TheDevicesAndTheUsersTextsArePrintedAsTheyAreThoughTheyLookLikeKeys)
{
    IVirtualMemory& offline = m_fixture.sets.offline;
    auto& units = dynamic_cast<CEnum8Parameter&>(*offline.GetPrimitiveParameter(kUnits));
    // The stored value 7 stays, but its description is replaced by a text that looks exactly like
    // a registered key. Marking it as text is what keeps it from being translated to "Main
    // values".
    units.RemoveAllPossibleValues(7);
    units.AddPossibleValue(7, L"{MAIN_SECTION}", L"");
    units.MarkDescriptionAsText(7);
    // The setpoint now takes its unit from the units parameter, so the same description also has
    // to survive on that second path.
    m_fixture.Get<CNumericParameter>(offline, kSetpoint).SetUnitParameter(&units);
    _bstr_t message;
    ASSERT_TRUE(offline.GetPrimitiveParameter(kLongTag)->SetFromEngineeringValue(L"{MAIN_SECTION}", message));
    // The section caption uses the very same string as a real key. One document thus shows both
    // results: the caption translated, the device and user texts left alone.
    ASSERT_TRUE(m_service.AddDocumentation(22, L"{SERVICE_TITLE}", L"{MAIN_SECTION}"));
    for (LONG id : {LONG(kLongTag), LONG(kUnits), LONG(kSetpoint)})
        EXPECT_TRUE(m_service.AddParameterToSection(id, 22, 0));
    const std::wstring printout = Document(22);
    EXPECT_NE(printout.find(L"fdt:name=\"Main values\""), std::wstring::npos) << "the section's key: " << printout;
    EXPECT_NE(printout.find(L"fdt:display=\"{MAIN_SECTION}\""), std::wstring::npos) << printout;
    EXPECT_NE(printout.find(L"<fdt:EnumeratorEntry index=\"1\" name=\"{MAIN_SECTION}\"/>"), std::wstring::npos)
        << "the unit: " << printout;
    // The quotation marks on both sides limit the count to attributes whose entire value is the
    // key. Each search starts one character further on, so no place is counted twice.
    size_t displays = 0;
    for (size_t at = printout.find(L"\"{MAIN_SECTION}\""); at != std::wstring::npos;
         at = printout.find(L"\"{MAIN_SECTION}\"", at + 1))
        ++displays;
    EXPECT_EQ(displays, 3u) << "the long tag, the unit and the setpoint's unit: " << printout;
}

TEST_F(DocumentationServiceTest, ThePrintLayoutIsDocumentedScreenByScreenFromItsOwnTree)
{
    BuildPrintLayout();
    // A documentation bound to a user interface takes its content from the layout of the control
    // that function 16 opens, not from sections added by hand.
    ASSERT_TRUE(m_service.AddUserInterfaceDocumentation(16, 1, L"{PRINT_DTM_DATA_SET_HEADLINE}", L"{SECTION}"));
    EXPECT_EQ(Root(_bstr_t(Document(16).c_str())), Golden("documentation/print_layout.xml"));
    EXPECT_TRUE(m_notification.errors.empty());
    // The title arrives translated from its key, and it must be the first one that the frame
    // receives.
    EXPECT_EQ(m_notification.progress.front(), L"Preparing the documentation");
    bool skipped = false;
    for (const auto& record : m_logger.Records())
        skipped = skipped || record.message == L"Documentation: Skipped parameter mode(Validity == false)";
    EXPECT_TRUE(skipped) << "an invalid parameter is left out with a record";
    // A documentation of an id with a model is not bound to a user interface.
    EXPECT_FALSE(m_service.AddUserInterfaceDocumentation(16, 2, L"other", L"other"));
    // The refused call above passed 2 as its kind, so reading back 1 proves that it changed
    // nothing. Starting at -1 shows that the value was really written.
    LONG uiKind = -1;
    EXPECT_TRUE(m_service.GetUIKind(16, uiKind));
    EXPECT_EQ(uiKind, 1);
}

TEST_F(DocumentationServiceTest, AFailureWhileBuildingIsLoggedAndReportedToTheFrame)
{
    // Function 17 opens a control that has no print layout; function 18 is none the manager knows.
    ASSERT_TRUE(m_service.AddUserInterfaceDocumentation(17, 1, L"{PRINT_DTM_DATA_SET_HEADLINE}", L""));
    EXPECT_NE(Document(17).find(L"<DocumentVariables fdt:name=\"\"/>"), std::wstring::npos)
        << "a layout without entries prints the top group only";
    EXPECT_TRUE(m_notification.errors.empty());
    // Binding succeeds even for a function the manager does not know; the function is looked up
    // only when the document is built. That is why the failure shows in the next call and not
    // here.
    ASSERT_TRUE(m_service.AddUserInterfaceDocumentation(18, 1, L"{PRINT_DTM_DATA_SET_HEADLINE}", L""));
    EXPECT_EQ(Document(18), L"");
    // Comparing the whole vector also proves that the frame hears of the failure exactly once, and
    // that function 17 added nothing.
    EXPECT_EQ(m_notification.errors, std::vector<std::wstring>{L"The documentation could not be built."});
    bool logged = false;
    // The record is recognised by its level and by the method name inside its location, so the
    // test does not depend on the exact wording of the message.
    for (const auto& record : m_logger.Records())
        logged = logged || (record.level == LOG_LEVEL_ERROR &&
                            record.location.find(L"CDocumentationService::GetDocumentation") != std::wstring::npos);
    EXPECT_TRUE(logged);
}

TEST_F(DocumentationServiceTest, ARegisteredDocumentationWinsAndOnlyAValidOneIsTaken)
{
    const wchar_t* registered =
        L"<FDT xmlns=\"x-schema:DTMDocumentationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
        L"title=\"Control's own\"><DocumentVariables fdt:name=\"Own\"/></FDT>";
    ASSERT_TRUE(m_service.AddDocumentation(20, L"{SERVICE_TITLE}", L"{MAIN_SECTION}"));
    // The model of function 20 exists already. The registered text takes precedence over it and is
    // returned character for character, without being written anew.
    ASSERT_TRUE(m_service.RegisterFunctionDocumentation(20, registered));
    EXPECT_EQ(Document(20), registered);
    EXPECT_FALSE(m_service.RegisterFunctionDocumentation(20, L"<FDT xmlns=\"x-schema:DTMDocumentationSchema.xml\" "
                                                             L"title=\"second\"><DocumentVariables/></FDT>"));
    EXPECT_EQ(Document(20), registered) << "the first one stays";
    EXPECT_TRUE(m_service.UnregisterFunctionDocumentation(20));
    // A second removal has nothing left to remove and says so; the model was only hidden and
    // answers again.
    EXPECT_FALSE(m_service.UnregisterFunctionDocumentation(20));
    EXPECT_NE(Document(20).find(L"title=\"Service sheet\""), std::wstring::npos) << "the model again";

    // A text that does not validate (no title) or does not parse reaches no frame.
    for (const wchar_t* invalid : {L"<FDT xmlns=\"x-schema:DTMDocumentationSchema.xml\"><DocumentVariables "
                                   L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" fdt:name=\"x\"/></FDT>",
                                   L"<FDT><unclosed></FDT>"}) {
        // The records are cleared for each text so that exactly one record per refusal can be
        // checked. Nothing is registered at this point, so the refusal comes from the text itself
        // and not from an occupied place.
        m_fixture.sets.services.logger.records.clear();
        EXPECT_FALSE(m_service.RegisterFunctionDocumentation(20, invalid)) << invalid;
        EXPECT_EQ(m_fixture.Records(DeviceModelLogError),
                  std::vector<std::wstring>{L"Failed to validate user documentation XML"});
    }
    EXPECT_NE(Document(20).find(L"title=\"Service sheet\""), std::wstring::npos);
    // The refused texts have not taken the place, so a valid one can still be registered. Clear is
    // then checked with both a model and a registration present.
    EXPECT_TRUE(m_service.RegisterFunctionDocumentation(20, registered));
    m_service.Clear();
    EXPECT_EQ(Document(20), L"") << "models and registrations are gone";
}

TEST_F(DocumentationServiceTest, TheDocumentationOfAFunctionCallEscapesEveryCharacterBeyondAscii)
{
    // One character is below U+FFFF and one above it. Where wchar_t has 16 bits, the second is
    // stored as two units but still has to become one reference.
    GetLanguageSupport().AddText(L"TEMPERATURE_TITLE", L"Temperature in \u00b0C \U0001F321");
    ASSERT_TRUE(m_service.AddDocumentation(20, L"{TEMPERATURE_TITLE}", L""));
    _bstr_t plain;
    // The plain request keeps the characters as they are; only the documentation of a function
    // call is escaped.
    m_service.GetDocumentation(plain, 20, false);
    EXPECT_NE(plain.wstr().find(L"title=\"Temperature in \u00b0C \U0001F321\""), std::wstring::npos);
    const _bstr_t call = m_functions.GetFunctionCall(20, false, 0, 0);
    _bstr_t escaped;
    m_service.GetFunctionCallDocumentation(escaped, call, false);
    // The references are decimal code points: U+00B0 is 176 and U+1F321 is 127777.
    EXPECT_NE(escaped.wstr().find(L"title=\"Temperature in &#176;C &#127777;\""), std::wstring::npos) << escaped.wstr();
    for (wchar_t c : escaped.wstr())
        EXPECT_LT(static_cast<unsigned>(c), 128u);
    // The escaped text is one an XML parser reads back to the same characters.
    CComPtr<IXMLDOMDocument2> parsed = GetXMLLoader()->LoadFromString(escaped, false, &g_NullNamespaceManager);
    EXPECT_EQ(CXMLUtilities::GetAttributeValue(parsed, L"/FDT", L"title", true),
              _bstr_t(L"Temperature in \u00b0C \U0001F321"));

    // Three ways for a call to carry no usable function id: an id that is no number, no id at all,
    // and a text that is not XML.
    for (const wchar_t* unusable :
         {L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
          L"<FDTFunctionCall func:functionId='twenty'/></FDT>",
          L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml'><FDTFunctionCall/></FDT>", L"<not xml"}) {
        // The text is filled first, so an empty result proves that the method clears its output
        // instead of leaving it alone.
        escaped = L"untouched";
        m_service.GetFunctionCallDocumentation(escaped, unusable, false);
        EXPECT_EQ(escaped, _bstr_t(L"")) << unusable;
    }
    // Unusable calls give an empty answer, but they are not reported to the frame as errors.
    EXPECT_TRUE(m_notification.errors.empty());
}

TEST(EscapeXmlCharacterReferences, EachCharacterIsOneReferenceOfItsCodePoint)
{
    // Markup characters stay as they are because the input is finished XML, and escaping them
    // would destroy its tags. The halves 0xD83D and 0xDE00 join as 0x10000 + 0x3D * 0x400 + 0x200
    // = 0x1F600, which is 128512. A lone half becomes 65533, the replacement character U+FFFD.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"plain <&> text", L"plain <&> text"},
        {L"\u00b0", L"&#176;"},
        {L"\u20ac5", L"&#8364;5"},
        {L"\U0001F600", L"&#128512;"},
        // The two halves of a UTF-16 pair that a conversion left apart are one character.
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, L"&#128512;"},
        // A lone half is no character at all.
        {std::wstring{L'a', wchar_t(0xD83D), L'b'}, L"a&#65533;b"},
        {std::wstring{wchar_t(0xDE00)}, L"&#65533;"},
        {L"", L""},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(EscapeXmlCharacterReferences(_bstr_t(text.c_str())).wstr(), escaped);
}

TEST_F(DocumentationServiceTest, PrintingIsAskedOfTheFrameForAPrintableFunctionOnly)
{
    m_service.RequestPrinting(3);
    EXPECT_EQ(m_notification.prints, (std::vector<std::pair<LONG, bool>>{{3, true}}));
    EXPECT_TRUE(m_fixture.sets.services.logger.records.empty());
    // Function 16 is known but not printable, and 99 is unknown. Both are refused with the same
    // record.
    for (LONG function : {16L, 99L}) {
        m_fixture.sets.services.logger.records.clear();
        m_service.RequestPrinting(function);
        // The count stays at the one request made for function 3, so neither refusal has reached
        // the frame.
        EXPECT_EQ(m_notification.prints.size(), 1u) << function;
        EXPECT_EQ(m_fixture.Records(DeviceModelLogError), std::vector<std::wstring>{L"Error requesting printing."})
            << function;
    }
}
