// The layout of a method page: the method view with its attributes, the date, numeric and HART
// time controls, and the control that shows one device parameter of each value-type family.
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An 8-bit number that claims another value type.
class OtherTypeParameter : public CUInt8Parameter {
public:
    // The object stays an 8-bit number whatever type it claims, so a test can separate what the
    // claimed type decides from what the class decides. The label has a text, installed by the
    // test fixture, so a control written by mistake would show up as "Other".
    OtherTypeParameter(LONG id, IVirtualMemory* dataSet, LONG valueType) : CUInt8Parameter(id, L"other", dataSet)
    {
        SetValueType(valueType);
        SetLabel(L"OTHER_LABEL");
    }
};

// The documents start as a bare UILayoutDescription element, so the ApplicationArea expected here
// must come from the writer. These are plain pointers: joining one to a literal needs a
// std::wstring as one of the two operands.
constexpr const wchar_t* kOpen = L"<UILayoutDescription><ApplicationArea>";
constexpr const wchar_t* kClose = L"</ApplicationArea></UILayoutDescription>";

class MethodViewLayoutTest : public ::testing::Test {
protected:
    MethodViewLayoutTest()
    {
        // The texts must be in place before a page is built, since the expected pages contain the
        // texts and not their ids.
        model_test::InstallModelTexts();
        static const wchar_t* const texts[][2] = {
            {L"PRESSURE_LABEL", L"Pressure"}, {L"PV_CODE_LABEL", L"PV code"}, {L"BIT_1", L"Bit one"},
            {L"BIT_1_HELP", L"Help one"},     {L"BIT_2", L"Bit two"},         {L"BIT_8", L"Bit eight"},
            {L"OTHER_LABEL", L"Other"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        // Gives a test a document to write into at once. Tests that build several pages replace it
        // with a new one each time.
        m_document = GetXMLLoader()->LoadFromString(L"<UILayoutDescription/>", false, &g_NullNamespaceManager);
    }
    std::wstring Xml()
    {
        // The whole document that m_document points to is written out, so a test must have given
        // that same document to its writer.
        CComBSTR xml;
        m_document->get_xml(&xml);
        return _bstr_t(xml).wstr();
    }
    // The page of one parameter control as the value-input page writes it.
    std::wstring PageOf(CPrimitiveParameter& parameter, const wchar_t* label = L"")
    {
        // A new document for each call keeps the controls of an earlier parameter out of the
        // result.
        m_document = GetXMLLoader()->LoadFromString(L"<UILayoutDescription/>", false, &g_NullNamespaceManager);
        CDeviceModelUILayoutDescription writer(m_document);
        // The method view has to exist before the control is added, because a control needs a
        // container. Its plain arguments give a view with just a layout manager and a view id, so
        // the expected text stays short.
        writer.BuildMethodView(999999, 0, false, 0);
        // The 3 is the control id and comes back as controlId="3" in the expected pages. An empty
        // label makes the control use the parameter's own label.
        BuildParameterControlForMethodPage(label, parameter, writer, 3, true);
        return Xml();
    }

    // The data set takes the address of the services, so these must be declared first; they are
    // then also destroyed after it.
    model_test::TestCommonServices m_services;
    CVirtualMemory m_dataSet{nullptr, &m_services, L"OnlineParameters", true};
    CComPtr<IXMLDOMDocument2> m_document;
};

} // namespace

TEST_F(MethodViewLayoutTest, AMethodViewWritesOnlyTheAttributesItIsGiven)
{
    struct Case {
        ULONG view;
        LONG layout;
        bool autoSize;
        ULONG help;
        std::wstring element;
    };
    // Layout 1 gives DummyLayout, while 0, 2 and -1 give SingleColumnLayout. Auto size and help
    // context are left out when false or 0, not written as "0". Ids are unsigned, so the largest
    // one reads 4294967295 and not -1. The comparison is on text, so the order of the attributes
    // and the spelling autoSizeLables are part of what is checked.
    const Case cases[] = {
        {999999, 0, false, 0, L"<MethodView layoutManager=\"SingleColumnLayout\" viewId=\"999999\"/>"},
        {7, 1, true, 1234,
         L"<MethodView layoutManager=\"DummyLayout\" autoSizeLables=\"1\" helpContextId=\"1234\" viewId=\"7\"/>"},
        {8, 2, false, 0, L"<MethodView layoutManager=\"SingleColumnLayout\" viewId=\"8\"/>"},
        {4294967295u, -1, false, 4294967295u,
         L"<MethodView layoutManager=\"SingleColumnLayout\" helpContextId=\"4294967295\" viewId=\"4294967295\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // Each case starts from an empty document; otherwise the views of earlier cases would
        // stand in front of the expected one.
        m_document = GetXMLLoader()->LoadFromString(L"<UILayoutDescription/>", false, &g_NullNamespaceManager);
        CDeviceModelUILayoutDescription writer(m_document);
        writer.BuildMethodView(c.view, c.layout, c.autoSize, c.help);
        EXPECT_EQ(Xml(), kOpen + c.element + kClose);
    }
}

TEST_F(MethodViewLayoutTest, TheControlsOfAMethodViewAreItsChildrenInOrder)
{
    CDeviceModelUILayoutDescription writer(m_document);
    // The failed call must also leave nothing behind: the text compared at the end has control 1
    // just once, inside the first view.
    EXPECT_THROW(writer.AddNumericControl(1, L"120", L"Pressure"), _com_error) << "no container yet";
    writer.BuildMethodView(7, 1, true, 1234);
    writer.AddNumericControl(1, L"120", L"Pressure");
    // The ampersand checks the escaping: the label is passed as plain text and is expected as
    // &amp; in the XML.
    writer.AddDatePickerControl(2, L"550", L"Date & time");
    // The control id is signed and stays "-3" in the output, unlike the view id.
    CComPtr<IXMLDOMElement> time = writer.AddHartTimePickerControl(-3, L"551", L"Time");
    // The group type goes to the control added last. In the expected text it appears on the time
    // picker alone.
    EXPECT_TRUE(writer.SetGroupType(2)) << "the time picker became the current control";
    // A second view is opened beside the first, not inside it, and becomes the container for the
    // controls that follow.
    writer.BuildMethodView(8, 0, false, 0);
    writer.AddNumericControl(4, L"4294967042", L"Tag");
    EXPECT_EQ(Xml(), std::wstring(kOpen) +
                         L"<MethodView layoutManager=\"DummyLayout\" autoSizeLables=\"1\" helpContextId=\"1234\" "
                         L"viewId=\"7\"><FdtNumericControl controlId=\"1\" label=\"Pressure\" tag=\"120\" "
                         L"showInstanceDatasetIcon=\"0\"/><FdtDatePickerControl controlId=\"2\" label=\"Date &amp; "
                         L"time\" tag=\"550\" showInstanceDatasetIcon=\"0\"/><FdtHartTimePickerControl "
                         L"controlId=\"-3\" label=\"Time\" tag=\"551\" showInstanceDatasetIcon=\"0\" groupType=\"2\"/>"
                         L"</MethodView><MethodView layoutManager=\"SingleColumnLayout\" viewId=\"8\">"
                         L"<FdtNumericControl controlId=\"4\" label=\"Tag\" tag=\"4294967042\" "
                         L"showInstanceDatasetIcon=\"0\"/></MethodView>" +
                         kClose);
}

TEST_F(MethodViewLayoutTest, EachValueTypeFamilyGetsItsControl)
{
    CParameterFactory factory(&m_dataSet, nullptr);
    // The unsigned, float and signed parameters below are expected to share one numeric control,
    // whatever their width.
    factory.CreateNumericParameter(120, L"pressure", EUInt16)->SetLabel(L"PRESSURE_LABEL");
    factory.CreateNumericParameter(121, L"level", EFloat)->SetLabel(L"PRESSURE_LABEL");
    factory.CreateNumericParameter(122, L"offset", EInt32)->SetLabel(L"PRESSURE_LABEL");
    factory.CreateEnumParameter(539, L"primary_variable_code", EEnum8)->SetLabel(L"PV_CODE_LABEL");
    // The index array gets no elements and enumeration 539 no values; both combo boxes are
    // expected with an empty ChoiceCollection.
    factory.CreateIndexArray(46001, L"deviceVariables");
    factory.CreateIndexParameter(538, L"device_variable_code", 1, 46001)->SetLabel(L"PV_CODE_LABEL");
    CBitEnumParameter* status = factory.CreateBitEnumParameter(481, L"standardized_status_1", EBitEnum8);
    status->SetLabel(L"PRESSURE_LABEL");
    // The bits leave out 4 on purpose of the list: the expected page holds just the bits added
    // here, in this order. An empty help id gives an empty tooltip attribute, which is still
    // written.
    status->AddBit(1, L"BIT_1", L"BIT_1_HELP");
    status->AddBit(2, L"BIT_2", L"");
    status->AddBit(8, L"BIT_8", L"");
    // Without bits the control is still written, with an empty list in it.
    factory.CreateBitEnumParameter(482, L"no_bits", EBitEnum16)->SetLabel(L"PRESSURE_LABEL");
    CStringParameter* password = factory.CreateStringParameter(420, L"v_wp_password", EPackedAscii, 8);
    // The flag is expected as isPassword="1" on the packed ASCII control; the plain text control
    // of the tag has "0".
    password->SetPassword(true);
    password->SetLabel(L"PRESSURE_LABEL");
    // The tag attribute holds the id as an unsigned 32-bit number, so -254 becomes 4294967296 -
    // 254 = 4294967042.
    factory.CreateStringParameter(-254, L"tag", EAscii, 16)->SetLabel(L"PRESSURE_LABEL");
    factory.CreateDateParameter(550, L"last_clock_date")->SetLabel(L"PRESSURE_LABEL");
    factory.CreateHartTimeParameter(551, L"last_clock_time")->SetLabel(L"PRESSURE_LABEL");
    // A real string parameter, but of a type without a control: its case below has an empty
    // control text.
    factory.CreateStringParameter(560, L"octets", EOctetString, 8)->SetLabel(L"PRESSURE_LABEL");

    // Holds just the opening tag of the view; the lambda below adds the control and the closing
    // tags.
    const std::wstring view = L"<MethodView layoutManager=\"SingleColumnLayout\" viewId=\"999999\">";
    auto page = [&](const std::wstring& control) { return kOpen + view + control + L"</MethodView>" + kClose; };
    struct Case {
        LONG id;
        const wchar_t* label;
        std::wstring control;
    };
    // An empty label falls back on the parameter's label. Parameter 121 has the label "Pressure"
    // too, but the page is expected to show the "Level" it was given, so a given label wins.
    const Case cases[] = {
        {120, L"",
         L"<FdtNumericControl controlId=\"3\" label=\"Pressure\" tag=\"120\" showInstanceDatasetIcon=\"0\"/>"},
        {121, L"Level",
         L"<FdtNumericControl controlId=\"3\" label=\"Level\" tag=\"121\" showInstanceDatasetIcon=\"0\"/>"},
        {122, L"",
         L"<FdtNumericControl controlId=\"3\" label=\"Pressure\" tag=\"122\" showInstanceDatasetIcon=\"0\"/>"},
        {539, L"",
         L"<FdtComboBoxControl controlId=\"3\" label=\"PV code\" tag=\"539\" showInstanceDatasetIcon=\"0\">"
         L"<ChoiceCollection/></FdtComboBoxControl>"},
        {538, L"",
         L"<FdtComboBoxControl controlId=\"3\" label=\"PV code\" tag=\"538\" showInstanceDatasetIcon=\"0\">"
         L"<ChoiceCollection/></FdtComboBoxControl>"},
        {481, L"",
         L"<FdtBitEnumeratedControl controlId=\"3\" label=\"Pressure\" tag=\"481\" showInstanceDatasetIcon=\"0\">"
         L"<BitEnumeratorList><BitEnumerator label=\"Bit one\" value=\"1\" tooltip=\"Help one\" status=\"ok\"/>"
         L"<BitEnumerator label=\"Bit two\" value=\"2\" tooltip=\"\" status=\"ok\"/>"
         L"<BitEnumerator label=\"Bit eight\" value=\"8\" tooltip=\"\" status=\"ok\"/></BitEnumeratorList>"
         L"</FdtBitEnumeratedControl>"},
        {482, L"",
         L"<FdtBitEnumeratedControl controlId=\"3\" label=\"Pressure\" tag=\"482\" showInstanceDatasetIcon=\"0\">"
         L"<BitEnumeratorList/></FdtBitEnumeratedControl>"},
        {420, L"",
         L"<FdtPackedAsciiControl controlId=\"3\" label=\"Pressure\" tag=\"420\" stringLength=\"8\" "
         L"showInstanceDatasetIcon=\"0\" isPassword=\"1\"/>"},
        {-254, L"",
         L"<FdtTextControl controlId=\"3\" label=\"Pressure\" tag=\"4294967042\" resizeLabelWidth=\"1\" "
         L"stringLength=\"16\" showInstanceDatasetIcon=\"0\" isPassword=\"0\"/>"},
        {550, L"",
         L"<FdtDatePickerControl controlId=\"3\" label=\"Pressure\" tag=\"550\" showInstanceDatasetIcon=\"0\"/>"},
        {551, L"",
         L"<FdtHartTimePickerControl controlId=\"3\" label=\"Pressure\" tag=\"551\" showInstanceDatasetIcon=\"0\"/>"},
        {560, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // An element without children is written as a self-closing tag. For a case without a
        // control, the last ">" of the view is therefore cut off and "/>" put in its place. The
        // result of the lookup is dereferenced, so an id in the table must have been created
        // above.
        EXPECT_EQ(PageOf(*m_dataSet.GetPrimitiveParameter(c.id), c.label),
                  c.control.empty() ? kOpen + view.substr(0, view.size() - 1) + L"/>" + kClose : page(c.control));
    }
}

TEST_F(MethodViewLayoutTest, ValueTypesWithoutAControlWriteNothing)
{
    const std::wstring empty =
        std::wstring(kOpen) + L"<MethodView layoutManager=\"SingleColumnLayout\" viewId=\"999999\"/>" + kClose;
    // Octet strings appear in the test above as a string parameter and here as a mere claim of an
    // 8-bit number; neither gets a control. For the two ASCII types the class decides: a string
    // parameter gets its control, this one does not.
    const LONG types[] = {EUInt40, EUInt64, EInt40, EInt64, EBitString, EOctetString, ETime, EBoolean, 100, 104,
                          // String types of a parameter that is no string parameter.
                          EPackedAscii, EAscii};
    for (LONG type : types) {
        SCOPED_TRACE(type);
        // The parameter lives on the stack and is not added to the data set by the test; the page
        // is built from the object itself.
        OtherTypeParameter parameter(1, &m_dataSet, type);
        EXPECT_EQ(PageOf(parameter), empty);
    }
}
