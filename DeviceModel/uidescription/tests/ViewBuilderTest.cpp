// The ViewData of a view of a layout and of a list of controls: one ControlData per parameter
// control of the request's data set (or of the offline data set for an instance value), the
// buttons of device methods, the pre-edit flag, the language texts of the keys the builders
// write, and the empty answer of a request that fails; each description as the builder writes it
// alone.
#include "DeviceModel/uidescription/ViewBuilder.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace uiservice_test;

namespace {

// Compares the XML that a view builder answers, mostly as whole texts, with descriptions spelled
// out here or written by the parameter builder alone. A request names either a view of a layout or
// a list of controls; the builder walks the controls in order, describes parameters from its
// current data set, turns method names into buttons and skips what it cannot find. List answers
// also carry the pre-edit flag. A malformed request gives a fixed empty element and one log
// record. The builder keeps the last list it read, and pointing it to another data set moves its
// parameter builder along.
constexpr LONG kPressure = 120;
constexpr LONG kDescriptor = 102;
// Written into the XML as an unsigned 32-bit number: 4294967296 - 254 = 4294967042. A control has
// to use that form, as the signed one fails the request.
constexpr LONG kTag = -254;
// The same id as the scripted float that TwoDataSets puts into both sets. The tests expect the
// numeric parameter created by the fixture under this id, with its pre-edit action.
constexpr LONG kDamping = 130;

// The ControlData of the three parameters as the builder writes them for the fixture's values.
const std::wstring kPressureData =
    L"<ControlData tag=\"120\" name=\"pressure\" label=\"Pressure\" value=\"42\" unit=\"bar\" dynamic=\"0\" "
    L"available=\"1\" enabled=\"1\" modified=\"0\" parameterID=\"120\" tooltip=\"Measured pressure\" simulated=\"0\" "
    L"handling=\"ParameterHandlingBoth\" visible=\"1\" valueType=\"EUInt8\" min=\"0\" max=\"100\" editFormat=\"%u\">"
    L"<Validator type=\"numericRange\" min=\"0\" max=\"100\"/></ControlData>";
// The value goes into the text unescaped, so this serves plain values only. The enabled flag is a
// parameter because a control of a layout can switch it off. There is no tooltip, since the
// descriptor gets no help text.
std::wstring DescriptorData(const std::wstring& value, const wchar_t* enabled = L"1")
{
    return L"<ControlData tag=\"102\" name=\"descriptor\" label=\"Descriptor\" value=\"" + value +
           L"\" unit=\"\" dynamic=\"0\" available=\"1\" enabled=\"" + enabled +
           L"\" modified=\"0\" parameterID=\"102\" simulated=\"0\" handling=\"ParameterHandlingBoth\" visible=\"1\" "
           L"valueType=\"EAscii\" stringLength=\"8\"/>";
}
const std::wstring kTagData =
    L"<ControlData tag=\"4294967042\" name=\"tag\" label=\"Tag\" value=\"PT-4711\" unit=\"\" dynamic=\"0\" "
    L"available=\"1\" enabled=\"1\" modified=\"0\" parameterID=\"4294967042\" simulated=\"0\" "
    L"handling=\"ParameterHandlingBoth\" visible=\"1\" valueType=\"EAscii\" stringLength=\"8\"/>";
// A button carries the method's name as its tag and has an empty name. Its label and tooltip come
// from the method, not from the control.
const std::wstring kSetLrvButton = L"<ControlData tag=\"meth_set_lrv\" label=\"Set lower range value\" name=\"\" "
                                   L"tooltip=\"Takes the current pressure as 4 mA\" onlineMethod=\"1\" enabled=\"1\"/>";
const std::wstring kResetButton =
    L"<ControlData tag=\"meth_reset\" label=\"Reset\" name=\"\" tooltip=\"\" onlineMethod=\"1\" enabled=\"0\"/>";

// The first view mixes usable controls with ones to be skipped: 700 names no parameter and one tag
// is empty. Its label attributes must not reach the answer. The other two views each hold one
// control that makes the request fail: a signed tag and an enabled text that is no flag.
constexpr const wchar_t* kLayout =
    L"<UILayoutDescription><ApplicationArea>"
    L"<GenericView viewId='1005010'>"
    L"<FdtNumericControl controlId='1' tag='120' label='{PRESSURE_LABEL}'/>"
    L"<FdtButtonControl controlId='2' tag='meth_set_lrv' label='x'/>"
    L"<FdtCustomDialog controlId='3' tag='700'/>"
    L"<Group><FdtTextControl controlId='4' tag='102' enabled='0'/><FdtTextControl controlId='5' tag=''/></Group>"
    L"<FdtTextControl controlId='6' tag='4294967042'/>"
    L"<FdtButtonControl controlId='7' tag='meth_reset'/>"
    L"</GenericView>"
    L"<GenericView viewId='1005020'><FdtNumericControl controlId='1' tag='-254'/></GenericView>"
    L"<GenericView viewId='1005030'><FdtNumericControl controlId='1' tag='130' enabled='maybe'/></GenericView>"
    L"</ApplicationArea></UILayoutDescription>";

class ViewBuilderTest : public ::testing::Test {
protected:
    ViewBuilderTest()
    {
        static const wchar_t* const texts[][2] = {
            {L"PRESSURE_LABEL", L"Pressure"},
            {L"PRESSURE_HELP", L"Measured pressure"},
            {L"UNIT_BAR", L"bar"},
            // A language text that is itself a key: the final pass translates it in a label.
            {L"DESCRIPTOR_LABEL", L"{DESCRIPTOR_TEXT}"},
            {L"DESCRIPTOR_TEXT", L"Descriptor"},
            {L"TAG_LABEL", L"Tag"},
            {L"DAMPING_LABEL", L"Damping"},
            {L"SET_LRV_LABEL", L"Set lower range value"},
            {L"SET_LRV_HELP", L"Takes the current pressure as 4 mA"},
            {L"RESET_LABEL", L"Reset"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        // The same parameters in both sets, so that a description differs between them only by the
        // values set further down.
        for (CVirtualMemory* dataSet : {&m_sets.online, &m_sets.offline}) {
            CParameterFactory factory(dataSet, nullptr);
            CNumericParameter* pressure = factory.CreateNumericParameter(kPressure, L"pressure", EUInt8);
            pressure->SetLabel(L"PRESSURE_LABEL");
            pressure->SetHelp(L"PRESSURE_HELP");
            pressure->SetConstantUnit(L"UNIT_BAR");
            pressure->SetDisplayFormat(_bstr_t(L"%u"));
            // The limits appear twice in the expected text, as attributes of the description and
            // again in its validator.
            pressure->SetMinimum(0, 0);
            pressure->SetMaximum(100, 0);
            // Writes the stored number directly, without a conversion from text. Both sets hold
            // 42, so the pressure does not tell them apart.
            pressure->GetValueWrapper()->SetUInt8(42);
            factory.CreateStringParameter(kDescriptor, L"descriptor", EAscii, 8)->SetLabel(L"DESCRIPTOR_LABEL");
            factory.CreateStringParameter(kTag, L"tag", EAscii, 8)->SetLabel(L"TAG_LABEL");
            CNumericParameter* damping = factory.CreateNumericParameter(kDamping, L"damping", EUInt8);
            damping->SetLabel(L"DAMPING_LABEL");
            // Damping alone gets a pre-edit action, in both sets. A list has its flag set exactly
            // when it loads and names 130.
            damping->SetPreEditAction(20999, &m_methods);
        }
        Set(m_sets.online, kDescriptor, L"ONLINE");
        Set(m_sets.offline, kDescriptor, L"OFFLINE");
        // Only the online tag gets a value; the offline one stays empty, which the test of the
        // data set change relies on.
        Set(m_sets.online, kTag, L"PT-4711");
        m_methods.Add(L"meth_set_lrv", L"SET_LRV_LABEL", L"SET_LRV_HELP");
        m_methods.Add(L"meth_reset", L"RESET_LABEL", L"", false);
        // HasMethod() says yes to this name, but GetMethodByName() throws for it. The views have
        // to skip such a control and go on.
        m_methods.AddUnavailable(L"meth_gone");
    }

    // A function of its own also because the constructor calls it: a fatal check needs a void
    // function to return from and cannot stand in a constructor.
    static void Set(IVirtualMemory& dataSet, LONG id, const wchar_t* text)
    {
        _bstr_t message;
        ASSERT_TRUE(dataSet.GetPrimitiveParameter(id)->SetFromEngineeringValue(_bstr_t(text), message))
            << message.wstr();
    }
    // Views and lists report a failure with the same message, so this counts both. It adds up over
    // the whole test.
    size_t Failures() const
    {
        // Kept in a local, so that begin and end belong to the same container.
        const auto records = m_logger.Records();
        return static_cast<size_t>(std::count_if(records.begin(), records.end(), [](const Testing::LogRecord& r) {
            return r.level == LOG_LEVEL_ERROR && r.message == L"Error in GetViewData()";
        }));
    }

    Testing::ScopedCapturingLogger m_logger;
    TwoDataSets m_sets;
    MethodStore m_methods;
    CParameterDescriptionBuilder m_builder{&m_sets.online};
    CParameterDescriptionBuilder m_offlineBuilder{&m_sets.offline};
    // Declared last because it is given pointers to the members above, which must be built before
    // it and destroyed after it. The second builder serves the controls that ask for the instance
    // value.
    CViewBuilder m_view{&m_builder, &m_sets.online, &m_methods, &m_offlineBuilder};
};

} // namespace

TEST_F(ViewBuilderTest, AViewOfALayoutDescribesItsParameterControlsAndMethodButtonsInOrder)
{
    // Eight controls give five descriptions, and the one inside the group keeps its place. The
    // descriptor is disabled by its control, the reset button by its method.
    EXPECT_EQ(m_view.GetViewData(kLayout, 1005010).wstr(), L"<ViewData>" + kPressureData + kSetLrvButton +
                                                               DescriptorData(L"ONLINE", L"0") + kTagData +
                                                               kResetButton + L"</ViewData>");
    EXPECT_EQ(Failures(), 0u) << "700 names no parameter and the empty tag no control: both are skipped";

    // One call moves both the view builder and its parameter builder; the offline builder is not
    // affected.
    m_view.SetDataSet(&m_sets.offline);
    EXPECT_EQ(m_builder.GetDataSet(), &m_sets.offline) << "the ControlData builder follows the view builder";
    const std::wstring offline = m_view.GetViewData(kLayout, 1005010).wstr();
    EXPECT_NE(offline.find(DescriptorData(L"OFFLINE", L"0")), std::wstring::npos) << offline;
    EXPECT_EQ(offline.find(L"PT-4711"), std::wstring::npos) << "the offline tag is still empty";
}

TEST_F(ViewBuilderTest, AViewTheLayoutDoesNotHoldIsAnsweredWithoutControls)
{
    // Without the space this is a serialized view that holds nothing. The answer to a failure is
    // "<ViewData />", so the two can be told apart.
    EXPECT_EQ(m_view.GetViewData(kLayout, 42).wstr(), L"<ViewData/>");
    EXPECT_EQ(m_view.GetViewData(L"<UILayoutDescription />", 1005010).wstr(), L"<ViewData/>");
    EXPECT_EQ(Failures(), 0u);
}

TEST_F(ViewBuilderTest, AListOfControlsIsDescribedWithTheInstanceValuesAndThePreEditFlag)
{
    // Seven controls, four descriptions. The first 102 asks for the instance value and comes from
    // the offline set, the second from the online set. The method that cannot be given, the
    // unknown id and the empty tag are passed over, and 'false' is a valid flag that keeps 120 in
    // the current set.
    const wchar_t* list = L"<ListOfControls><Control tag='102' showInstanceDatasetIcon='1'/>"
                          L"<Control tag='102'/><Control tag='meth_set_lrv'/><Control tag='meth_gone'/>"
                          L"<Control tag='4711'/><Control tag=''/><Control tag='120' showInstanceDatasetIcon='false'/>"
                          L"</ListOfControls>";
    EXPECT_EQ(m_view.GetViewDataForControls(0, list).wstr(),
              L"<ViewData preEditActionFlag=\"0\">" + DescriptorData(L"OFFLINE") + DescriptorData(L"ONLINE") +
                  kSetLrvButton + kPressureData + L"</ViewData>");

    const std::wstring flagged =
        m_view.GetViewDataForControls(0, L"<ListOfControls><Control tag='102'/><Control tag='130'/></ListOfControls>")
            .wstr();
    // rfind from position 0 matches at the start only, so this checks how the answer begins.
    EXPECT_EQ(flagged.rfind(L"<ViewData preEditActionFlag=\"1\"><ControlData tag=\"102\"", 0), 0u) << flagged;
    // A list without controls still states its flag, which the view of a layout does not have.
    EXPECT_EQ(m_view.GetViewDataForControls(0, L"<ListOfControls/>").wstr(), L"<ViewData preEditActionFlag=\"0\"/>");
    EXPECT_EQ(Failures(), 0u);
}

TEST_F(ViewBuilderTest, ThePreEditFlagAloneIsTheFlagOfTheListsViewData)
{
    struct Case {
        const char* what;
        const wchar_t* list;
        bool flag;
    };
    // In the last three rows the answer is the failed one, which has no flag at all. In two of
    // them the damping control comes first, so an action already found must not survive the
    // failure that follows it.
    const Case cases[] = {
        {"a parameter with a pre-edit action",
         L"<ListOfControls><Control tag='102'/><Control tag='130'/></ListOfControls>", true},
        {"shown from the instance data set",
         L"<ListOfControls><Control tag='130' showInstanceDatasetIcon='1'/>"
         L"</ListOfControls>",
         true},
        {"parameters without one", L"<ListOfControls><Control tag='102'/><Control tag='120'/></ListOfControls>", false},
        {"methods, unknown ids and empty tags",
         L"<ListOfControls><Control tag='meth_set_lrv'/><Control tag='meth_gone'/><Control tag='4711'/>"
         L"<Control tag=''/></ListOfControls>",
         false},
        {"no controls", L"<ListOfControls/>", false},
        {"a tag that is no id after the action",
         L"<ListOfControls><Control tag='130'/><Control tag='120x'/>"
         L"</ListOfControls>",
         false},
        {"an instance flag that is no flag after the action",
         L"<ListOfControls><Control tag='130'/><Control tag='102' showInstanceDatasetIcon='yes'/></ListOfControls>",
         false},
        {"a list that does not load", L"<ListOfControls><Control tag='130'>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring viewData = m_view.GetViewDataForControls(0, c.list).wstr();
        // Both ways of asking are checked against the same expectation, so that they cannot drift
        // apart.
        EXPECT_EQ(viewData.find(L"preEditActionFlag=\"1\"") != std::wstring::npos, c.flag) << viewData;
        EXPECT_EQ(m_view.HasPreEditAction(c.list), c.flag);
    }
}

TEST_F(ViewBuilderTest, AFailedRequestAnswersTheEmptyElementEvenAfterASuccessfulOne)
{
    // A request that succeeds comes first; anything left over from it would show in the failed
    // answers below.
    ASSERT_NE(m_view.GetViewData(kLayout, 1005010).wstr(), L"<ViewData />");
    struct Case {
        const char* what;
        bool list;
        const wchar_t* text;
        LONG view;
    };
    // Tags have to be plain unsigned 32-bit numbers. 4294967296 is one more than the largest,
    // 4294967295, and must be refused, not wrapped to 0.
    const Case cases[] = {
        {"a signed tag", false, kLayout, 1005020},
        {"an enabled text that is no flag", false, kLayout, 1005030},
        {"a layout that does not load", false, L"<UILayoutDescription><ApplicationArea>", 1005010},
        {"a signed tag in a list", true, L"<ListOfControls><Control tag='-254'/></ListOfControls>", 0},
        {"a tag with trailing characters", true, L"<ListOfControls><Control tag='120x'/></ListOfControls>", 0},
        {"a tag beyond 32 bits", true, L"<ListOfControls><Control tag='4294967296'/></ListOfControls>", 0},
        {"an instance flag that is no flag", true,
         L"<ListOfControls><Control tag='120' showInstanceDatasetIcon='yes'/></ListOfControls>", 0},
        {"a list that does not load", true, L"<ListOfControls><Control tag='120'>", 0},
    };
    size_t failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const _bstr_t answer =
            c.list ? m_view.GetViewDataForControls(c.view, c.text) : m_view.GetViewData(c.text, c.view);
        EXPECT_EQ(answer.wstr(), L"<ViewData />");
        // Counts along with the rows: each failure leaves exactly one record.
        EXPECT_EQ(Failures(), ++failures);
    }
}

TEST_F(ViewBuilderTest, OnlyTheLanguageTextsOfTheBuildersAreTranslated)
{
    // The device's texts may look like keys: a value, a name and a unit stay as they are.
    GetLanguageSupport().AddText(L"PT", L"translated");
    // Looking up the unit gives "{PT}", which looks like a key again. A second pass over it would
    // give "translated".
    GetLanguageSupport().AddText(L"UNIT_KEY", L"{PT}");
    Set(m_sets.online, kDescriptor, L"{PT}");
    m_sets.online.GetNumericParameter(kPressure)->SetConstantUnit(L"UNIT_KEY");
    const std::wstring answer =
        m_view.GetViewDataForControls(0, L"<ListOfControls><Control tag='102'/><Control tag='120'/></ListOfControls>")
            .wstr();
    EXPECT_NE(answer.find(L"value=\"{PT}\""), std::wstring::npos) << answer;
    EXPECT_NE(answer.find(L"unit=\"{PT}\""), std::wstring::npos) << answer;
    // The label does get the second pass: DESCRIPTOR_LABEL gives "{DESCRIPTOR_TEXT}", and that
    // gives "Descriptor".
    EXPECT_NE(answer.find(L"label=\"Descriptor\""), std::wstring::npos) << answer;
    EXPECT_EQ(answer.find(L"translated"), std::wstring::npos) << answer;

    // A unit the user named: an entry whose description is the user's text, beside one of a key.
    constexpr LONG kUnits = 140;
    GetLanguageSupport().AddText(L"UNIT_LITRE", L"litre");
    CEnumParameter* units = CParameterFactory(&m_sets.online, nullptr).CreateEnumParameter(kUnits, L"units", EEnum8);
    // The factory hands back the general enumeration type, while the entries are added through the
    // 8-bit one.
    auto* units8 = dynamic_cast<CEnum8Parameter*>(units);
    ASSERT_NE(units8, nullptr);
    units8->AddPossibleValue(41, L"UNIT_LITRE", L"");
    units8->AddPossibleValue(240, L"{PT}", L"");
    // Marks the description of entry 240 as a text and not a key, so its caption stays "{PT}".
    // Entry 41 is not marked and is looked up as "litre".
    units->MarkDescriptionAsText(240);
    // The same parameter asked for through a list and through a layout, since both ways have to
    // leave the user's text alone.
    for (const std::wstring& view :
         {m_view.GetViewDataForControls(0, L"<ListOfControls><Control tag='140'/></ListOfControls>").wstr(),
          m_view
              .GetViewData(L"<UILayoutDescription><ApplicationArea><GenericView viewId='1'>"
                           L"<FdtCustomComboBoxControl controlId='1' tag='140'/></GenericView></ApplicationArea>"
                           L"</UILayoutDescription>",
                           1)
              .wstr()}) {
        EXPECT_NE(view.find(L"<Choice caption=\"litre\" tag=\"41\"/>"), std::wstring::npos) << view;
        EXPECT_NE(view.find(L"<Choice caption=\"{PT}\" tag=\"240\"/>"), std::wstring::npos) << view;
        EXPECT_EQ(view.find(L"translated"), std::wstring::npos) << view;
    }
}

TEST_F(ViewBuilderTest, TheServiceAnswersTheViewsOfItsDataSets)
{
    UIServiceCollaborators collaborators;
    collaborators.parameters = &m_sets.parameters;
    collaborators.commonServices = &m_sets.services;
    // With the method layer set, the service can also describe buttons. The data set comes from
    // the first argument of each request, so the test does not switch it.
    collaborators.operations = &m_methods;
    CMenuBuilder service(collaborators);
    const wchar_t* list = L"<ListOfControls><Control tag='102'/><Control tag='meth_reset'/></ListOfControls>";
    EXPECT_EQ(service.GetViewDataForControls(1, 0, list).wstr(),
              L"<ViewData preEditActionFlag=\"0\">" + DescriptorData(L"OFFLINE") + kResetButton + L"</ViewData>");
    EXPECT_EQ(service.GetViewDataForControls(2, 0, list).wstr(),
              L"<ViewData preEditActionFlag=\"0\">" + DescriptorData(L"ONLINE") + kResetButton + L"</ViewData>");
    EXPECT_EQ(service.GetViewDataForControls(2, 0, L"<ListOfControls><Control tag='-254'/></ListOfControls>").wstr(),
              L"<ViewData />");
}

TEST_F(ViewBuilderTest, TheViewDataHoldsEachControlsDescriptionAsTheBuilderWritesItAlone)
{
    // Parameters of every kind, texts with markup, line breaks and a control character, and a label
    // whose language text is a key again.
    constexpr LONG kUnits = 140;
    // These parameters exist in the online set only; a request for the offline set would skip
    // them.
    constexpr LONG kStatus = 141;
    constexpr LONG kDate = 142;
    constexpr LONG kMessage = 143;
    GetLanguageSupport().AddText(L"UNIT_LITRE", L"litre & <more>");
    GetLanguageSupport().AddText(L"BIT_ONE", L"first\tbit");
    GetLanguageSupport().AddText(L"BIT_HELP", L"line one\r\nline \"two\"");
    CParameterFactory factory(&m_sets.online, nullptr);
    auto* units = dynamic_cast<CEnum8Parameter*>(factory.CreateEnumParameter(kUnits, L"units", EEnum8));
    ASSERT_NE(units, nullptr);
    units->SetLabel(L"DESCRIPTOR_LABEL");
    units->AddPossibleValue(41, L"UNIT_LITRE", L"");
    units->AddPossibleValue(240, L"{PT}", L"");
    factory.CreateBitEnumParameter(kStatus, L"status", EBitEnum8)->AddBit(1, L"BIT_ONE", L"BIT_HELP");
    factory.CreateDateParameter(kDate, L"date");
    factory.CreateStringParameter(kMessage, L"message", EAscii, 16);
    // The markup characters must be escaped in an attribute, and the code 0x01 is not allowed in
    // XML 1.0 at all, so this value shows whether both ways of writing treat it alike.
    Set(m_sets.online, kMessage, L"a<b>&'\"\x01");
    // A bare line break in an attribute is read back as a space, so it survives only when it is
    // written as a character reference.
    Set(m_sets.online, kDescriptor, L"x\ny");

    // As the views were answered when each description was written alone: the descriptions one
    // after the other, read as one document, translated and written again.
    auto expected = [](const std::wstring& start, const std::wstring& descriptions) {
        // Goes through the same loader and serializer as a real answer, so quotes and empty
        // elements come out in one form and the start tag may use single quotes.
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(
            _bstr_t((start + descriptions + L"</ViewData>").c_str()), false, &g_NullNamespaceManager);
        // Translates the joined document as a whole, after all descriptions are in it. This turns
        // a label that is still a key into its text.
        layout_xml::LayoutTranslator().TranslateAttributeValues(document);
        return layout_xml::Xml(document).wstr();
    };
    // Writes one description through the given builder, untranslated by the view. The flag stands
    // for the enabled state that a control of a layout may override.
    auto alone = [&](CParameterDescriptionBuilder& builder, LONG id, bool enabled = true) {
        return builder.GetParameterDescription(0, id, enabled).wstr();
    };
    const std::wstring all = L"<Control tag='120'/><Control tag='102'/><Control tag='4294967042'/>"
                             L"<Control tag='130'/><Control tag='140'/><Control tag='141'/><Control tag='142'/>"
                             L"<Control tag='143'/><Control tag='102' showInstanceDatasetIcon='1'/>"
                             L"<Control tag='meth_set_lrv'/><Control tag='meth_reset'/><Control tag='meth_gone'/>";
    // In the order of the controls above. The second descriptor comes from the offline builder
    // because its control asks for the instance value, and the method that cannot be given adds
    // nothing.
    const std::wstring descriptions = alone(m_builder, kPressure) + alone(m_builder, kDescriptor) +
                                      alone(m_builder, kTag) + alone(m_builder, kDamping) + alone(m_builder, kUnits) +
                                      alone(m_builder, kStatus) + alone(m_builder, kDate) + alone(m_builder, kMessage) +
                                      alone(m_offlineBuilder, kDescriptor) + kSetLrvButton + kResetButton;
    EXPECT_EQ(m_view.GetViewDataForControls(0, (L"<ListOfControls>" + all + L"</ListOfControls>").c_str()).wstr(),
              expected(L"<ViewData preEditActionFlag='1'>", descriptions));
    // A button between two parameters, and no damping this time, so the flag is 0.
    const std::wstring some = alone(m_builder, kStatus) + kSetLrvButton + alone(m_builder, kMessage);
    EXPECT_EQ(m_view
                  .GetViewDataForControls(0, L"<ListOfControls><Control tag='141'/><Control tag='meth_set_lrv'/>"
                                             L"<Control tag='143'/></ListOfControls>")
                  .wstr(),
              expected(L"<ViewData preEditActionFlag='0'>", some));

    // Covers what a list does not have: a control inside a group and the enabled attribute. The
    // units are switched off by it, hence the false passed for them below.
    const wchar_t* layout = L"<UILayoutDescription><ApplicationArea><GenericView viewId='7'>"
                            L"<FdtTextControl controlId='1' tag='143'/><Group><FdtCustomComboBoxControl controlId='2' "
                            L"tag='140' enabled='0'/></Group><FdtButtonControl controlId='3' tag='meth_reset'/>"
                            L"<FdtBitEnumControl controlId='4' tag='141' enabled='1'/>"
                            L"</GenericView></ApplicationArea></UILayoutDescription>";
    EXPECT_EQ(m_view.GetViewData(layout, 7).wstr(),
              expected(L"<ViewData>", alone(m_builder, kMessage) + alone(m_builder, kUnits, false) + kResetButton +
                                          alone(m_builder, kStatus)));
    EXPECT_EQ(Failures(), 0u);
}

TEST_F(ViewBuilderTest, TheListOfARefreshIsReadOnceForItsViewDataAndItsPreEditFlag)
{
    const _bstr_t list(L"<ListOfControls><Control tag='102'/><Control tag='130'/></ListOfControls>");
    const _bstr_t other(L"<ListOfControls><Control tag='120'/></ListOfControls>");
    // Counts from here, so the checks do not depend on what was read before.
    const std::size_t before = m_view.GetControlListsRead();
    const std::wstring viewData = m_view.GetViewDataForControls(0, list).wstr();
    EXPECT_TRUE(m_view.HasPreEditAction(list));
    EXPECT_EQ(m_view.GetViewDataForControls(0, list).wstr(), viewData);
    // Three requests with the same list cost one read.
    EXPECT_EQ(m_view.GetControlListsRead(), before + 1);

    // Another list is read, and what is answered is always of the list and data set asked for.
    EXPECT_FALSE(m_view.HasPreEditAction(other));
    // Asking for the flag alone reads a new list too, and the view request that follows uses what
    // was read.
    EXPECT_EQ(m_view.GetControlListsRead(), before + 2);
    EXPECT_EQ(m_view.GetViewDataForControls(0, other).wstr(),
              L"<ViewData preEditActionFlag=\"0\">" + kPressureData + L"</ViewData>");
    // Only the latest list is kept, so going back to the first one reads it again: the third read.
    EXPECT_TRUE(m_view.HasPreEditAction(list));
    // Changing the data set does not drop the list that was read, but the values are described
    // anew from the offline set, as the next checks show.
    m_view.SetDataSet(&m_sets.offline);
    const std::wstring offline = m_view.GetViewDataForControls(0, list).wstr();
    EXPECT_NE(offline.find(DescriptorData(L"OFFLINE")), std::wstring::npos) << offline;
    EXPECT_EQ(m_view.GetControlListsRead(), before + 3);

    // A list that does not load fails every time it is asked for, and is not kept.
    const _bstr_t broken(L"<ListOfControls><Control tag='130'>");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_view.GetViewDataForControls(0, broken).wstr(), L"<ViewData />");
        EXPECT_FALSE(m_view.HasPreEditAction(broken));
    }
    // Two rounds with two requests each. The question for the flag reports its failure just as the
    // view request does.
    EXPECT_EQ(Failures(), 4u);
    EXPECT_TRUE(m_view.HasPreEditAction(list));
    // The four failed loads are not counted. The one further read is that of the good list, which
    // was no longer kept after the broken one.
    EXPECT_EQ(m_view.GetControlListsRead(), before + 4);
}
