// The ControlData element of parameters of every kind, in the online and the offline data set.
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/HARTIndexArray.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/ParameterValidator.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/ComError.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace model_test;

namespace {

using Attributes = std::map<std::wstring, std::wstring>;

// What a ControlData answers for an attribute it does not have.
constexpr const wchar_t* MISSING = L"<missing>";

// A ControlData text, parsed, with its attributes and child lists.
class ControlData {
public:
    // The text needs ControlData as its root element, because the query starts at the document
    // root. With another root m_element stays null, and the accessors below have no node to read
    // from.
    explicit ControlData(const _bstr_t& xml) : m_xml(xml.wstr())
    {
        m_document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
        CComPtr<IXMLDOMNode> node;
        m_document->selectSingleNode(_bstr_t(L"/ControlData"), &node);
        m_element = node;
    }
    // Tells an absent attribute from an empty one: Has is true for value="" and false when the
    // attribute was not written.
    bool Has(const wchar_t* name) const { return Names().count(name) != 0; }
    // An absent attribute comes back as MISSING instead of an empty text, so a comparison with an
    // empty text fails when the builder leaves the attribute out.
    std::wstring operator[](const wchar_t* name) const
    {
        // Names builds a new map on every call. The iterator below and the end it is compared with
        // must come from the same map, so the map is kept here for the length of the call.
        const Attributes all = Names();
        const auto found = all.find(name);
        return found == all.end() ? MISSING : found->second;
    }
    // The attribute names in document order.
    std::vector<std::wstring> Order() const { return OrderOf(m_element); }
    // The attributes of every node the query selects below the element.
    std::vector<Attributes> Items(const wchar_t* query) const
    {
        // The query is relative to the ControlData element: "Validator" finds direct children,
        // "ChoiceCollection/Choice" finds grandchildren. When nothing matches, the list has length
        // 0 and the result is an empty vector, which the tests use to show that a child is absent.
        std::vector<Attributes> items;
        CComPtr<IXMLDOMNodeList> nodes;
        m_element->selectNodes(_bstr_t(query), &nodes);
        LONG count = 0;
        nodes->get_length(&count);
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> item;
            nodes->get_item(i, &item);
            items.push_back(AttributesOf(item));
        }
        return items;
    }
    const std::wstring& Xml() const { return m_xml; }

private:
    // Gives names together with values, read from the element again on every call, so nothing is
    // cached here.
    Attributes Names() const { return AttributesOf(m_element); }
    // Walks the attribute map of the node by position. The order has to be taken here, because the
    // Attributes map sorts by name and loses it.
    static std::vector<std::wstring> OrderOf(IXMLDOMNode* node)
    {
        std::vector<std::wstring> names;
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        node->get_attributes(&attributes);
        LONG count = 0;
        attributes->get_length(&count);
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> attribute;
            attributes->get_item(i, &attribute);
            CComBSTR name;
            attribute->get_nodeName(&name);
            names.push_back(_bstr_t(name).wstr());
        }
        return names;
    }
    // Takes the names from OrderOf and reads each value by its name. The result compares as a
    // whole, so an EXPECT_EQ on it also fails on an attribute too many.
    static Attributes AttributesOf(IXMLDOMNode* node)
    {
        Attributes values;
        for (const std::wstring& name : OrderOf(node))
            values[name] = CXMLUtilities::GetAttributeValue(node, L"", name.c_str(), true).wstr();
        return values;
    }

    // The text as the builder delivered it, kept to be printed when an expectation fails.
    std::wstring m_xml;
    // Holds the parsed tree that m_element points into.
    CComPtr<IXMLDOMDocument2> m_document;
    CComPtr<IXMLDOMNode> m_element;
};

// An 8-bit number that claims another value type, for the hooks of other value types.
class OtherTypeParameter : public CUInt8Parameter {
public:
    OtherTypeParameter(LONG id, IVirtualMemory* dataSet, LONG valueType) : CUInt8Parameter(id, L"other", dataSet)
    {
        // Runs after the base constructor and so replaces the type set there. The object itself
        // stays a CUInt8Parameter, and the builder sees a type that does not match the class.
        SetValueType(valueType);
    }
};

// A parameter whose value text cannot be read.
class BrokenParameter : public CUInt8Parameter {
public:
    BrokenParameter(LONG id, IVirtualMemory* dataSet) : CUInt8Parameter(id, L"broken", dataSet) {}
    // The exception is a std::runtime_error and no _com_error, so the failure test also covers
    // errors that do not come from COM. Its text is looked for in the log record there.
    _bstr_t GetEngineeringValue() override { throw std::runtime_error("value unreadable"); }
};

// Answers every check with the result and message it was built with, whatever the value is, so a
// test can choose the outcome of a check without having to find a value that causes it.
class FixedValidator : public IParameterValidator {
public:
    FixedValidator(bool result, const wchar_t* message) : m_result(result), m_message(message) {}
    bool Validate(CPrimitiveParameter&, _bstr_t& message) override
    {
        // The message is handed over for a passed check as well, so the builder has to decide by
        // the result and not by the message.
        message = m_message;
        return m_result;
    }
    bool ValidateAgain(CPrimitiveParameter&) override { return false; }

private:
    bool m_result;
    // Only the pointer is kept, so the text must outlive the validator. The tests pass string
    // literals.
    const wchar_t* m_message;
};

// Gives every test two data sets that share one set of services and differ in their name and in
// the online flag. Tests create parameters through Factory or Damping and read the builder's
// answer through Describe.
class ParameterDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Parameters are created with text keys, while the expectations hold the texts behind
        // them: a parameter labelled DAMPING_LABEL is expected to show "Damping". The keys must
        // therefore be registered before a description is built.
        InstallModelTexts();
        CLanguageSupportImpl& language = GetLanguageSupport();
        for (const auto& [key, text] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
                 {L"DAMPING_LABEL", L"Damping"},
                 {L"DAMPING_HELP", L"Time constant of the filter"},
                 {L"DAMPING_VIEW_LABEL", L"Filter time"},
                 {L"UNIT_SECONDS", L"s"},
                 {L"MODE_OFF", L"Off"},
                 {L"MODE_ON", L"On"},
                 {L"MODE_AUTO", L"Automatic"},
                 {L"ELEMENT_TEMPERATURE", L"Temperature"},
                 {L"ELEMENT_PRESSURE", L"Pressure"},
                 {L"ELEMENT_VOLUME", L"Volume"},
                 {L"IMAGE_RELATIVE", L"images\\pressure.bmp"},
                 {L"IMAGE_ABSOLUTE", L"C:\\pictures\\pressure.bmp"},
                 {L"UNKNOWN_VALUE", L"Unknown"},
             }) {
            language.AddText(key, text);
        }
        // Registers a description and a help text for bits 0 to 9. Bit 3 gets "Bit 3" under
        // BIT_3_DESC and "Help of bit 3" under BIT_3_HELP.
        for (int bit = 0; bit < 10; ++bit) {
            language.AddText(BitKey(bit, L"DESC").c_str(), (L"Bit " + std::to_wstring(bit)).c_str());
            language.AddText(BitKey(bit, L"HELP").c_str(), (L"Help of bit " + std::to_wstring(bit)).c_str());
        }
    }

    static std::wstring BitKey(int bit, const wchar_t* kind) { return L"BIT_" + std::to_wstring(bit) + L"_" + kind; }

    // Every call makes a new factory and keeps it until the fixture ends. The vector may move its
    // unique_ptrs when it grows, but the factories stay where they are, so references returned
    // earlier remain valid.
    CParameterFactory& Factory(CVirtualMemory& dataSet)
    {
        factories.push_back(std::make_unique<CParameterFactory>(&dataSet, &services));
        return *factories.back();
    }
    // Creates a 16-bit number with label, help and unit but without range, format or value; tests
    // add what they need. The name is the same for every id, so a test that needs several
    // parameters passes different ids.
    CNumericParameter* Damping(CVirtualMemory& dataSet, LONG id = 1001)
    {
        CNumericParameter* damping = Factory(dataSet).CreateNumericParameter(id, L"damping_value", EUInt16);
        damping->SetLabel(L"DAMPING_LABEL");
        damping->SetHelp(L"DAMPING_HELP");
        damping->SetConstantUnit(L"UNIT_SECONDS");
        return damping;
    }
    // Uses a new builder for each call, so settings such as the age limit do not carry over. Note
    // the order of the ids: the parameter comes first here, while the builder expects the view
    // first.
    ControlData Describe(CVirtualMemory& dataSet, LONG id, LONG viewId = 0, bool enabled = true)
    {
        CParameterDescriptionBuilder builder(&dataSet);
        return ControlData(builder.GetParameterDescription(viewId, id, enabled));
    }

    // The declaration order matters. The data sets take the address of services, and the factories
    // take the addresses of both. Members are destroyed in reverse order, so the factories go
    // first and the services last.
    TestCommonServices services;
    // The last argument marks the data set as online. Ageing, refreshing and immediate apply are
    // expected to depend on it.
    CVirtualMemory online{nullptr, &services, L"OnlineParameters", true};
    CVirtualMemory offline{nullptr, &services, L"OfflineParameters", false};
    std::vector<std::unique_ptr<CParameterFactory>> factories;
};

TEST_F(ParameterDescriptionTest, UnknownIdsAndMissingDataSetsAnswerTheEmptyElement)
{
    // With a parameter in the data set, the failed lookup of 4711 below is a miss among existing
    // entries and not the result of an empty data set.
    Damping(online, 1);
    CParameterDescriptionBuilder builder(&online);
    EXPECT_EQ(builder.GetParameterDescription(0, 4711, true).wstr(), L"<ControlData />");
    // Must be an ASSERT, because back() on an empty list of records is undefined.
    ASSERT_FALSE(services.logger.records.empty());
    EXPECT_EQ(services.logger.records.back().message, L"Access violation!");
    // Starts with a kind that would be wrong, so the check below proves that the builder
    // overwrites it even when it finds no parameter.
    ControlKind kind = CONTROL_KIND_NUMERIC;
    EXPECT_EQ(builder.GetParameterDescriptionAndKind(0, 4711, kind).wstr(), L"<ControlData />");
    EXPECT_EQ(kind, CONTROL_KIND_UNKNOWN);

    CParameterDescriptionBuilder withoutDataSet(nullptr);
    EXPECT_EQ(withoutDataSet.GetParameterDescription(0, 1, true).wstr(), L"<ControlData />");
    EXPECT_EQ(withoutDataSet.GetControlKind(1), CONTROL_KIND_UNKNOWN);
    // The parameter exists, but the builder has no data set to judge it by. The expected answer is
    // the harmless one: current, not modified and no failed check.
    const ParameterState state = withoutDataSet.CheckParameterState(online.GetParameter(1));
    EXPECT_TRUE(state.current);
    EXPECT_FALSE(state.modified);
    EXPECT_FALSE(state.checkFailed);
    // The data set can be named later.
    withoutDataSet.SetDataSet(&online);
    EXPECT_EQ(ControlData(withoutDataSet.GetParameterDescription(0, 1, true))[L"tag"], L"1");
}

TEST_F(ParameterDescriptionTest, ANumericParameterGetsItsAttributesInTheirOrder)
{
    CNumericParameter* damping = Damping(online);
    // The value 5 set below lies inside 0 to 60. A value outside would add a semanticError
    // attribute, as the test of the failed checks shows, and the exact list of names would no
    // longer match.
    damping->AddRange(0.0, 60.0);
    damping->SetDisplayFormat(L"%.1f");
    damping->GetValueWrapper()->SetUInt16(5);

    const ControlData data = Describe(online, 1001);
    // The order is compared on its own, because the map of expected values further down is sorted
    // by name and cannot show it.
    const std::vector<std::wstring> order = {L"tag",     L"name",      L"label",     L"value",    L"unit",
                                             L"dynamic", L"available", L"enabled",   L"modified", L"parameterID",
                                             L"tooltip", L"simulated", L"handling",  L"visible",  L"valueType",
                                             L"min",     L"max",       L"editFormat"};
    EXPECT_EQ(data.Order(), order) << data.Xml();
    // Value and limits are taken from the parameter's own text methods, so the test fixes where
    // these texts end up and not how numbers are formatted.
    const Attributes expected = {{L"tag", L"1001"},
                                 {L"name", L"damping_value"},
                                 {L"label", L"Damping"},
                                 {L"value", damping->GetEngineeringValue().wstr()},
                                 {L"unit", L"s"},
                                 {L"dynamic", L"0"},
                                 {L"available", L"1"},
                                 {L"enabled", L"1"},
                                 {L"modified", L"0"},
                                 {L"parameterID", L"1001"},
                                 {L"tooltip", L"Time constant of the filter"},
                                 {L"simulated", L"0"},
                                 {L"handling", L"ParameterHandlingBoth"},
                                 {L"visible", L"1"},
                                 {L"valueType", L"EUInt16"},
                                 {L"min", damping->GetMinimumText().wstr()},
                                 {L"max", damping->GetMaximumText().wstr()},
                                 {L"editFormat", L"%.1f"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(data[name.c_str()], value) << name;
    // Without this, limits that both came out as the same text would pass the comparisons above.
    EXPECT_NE(data[L"min"], data[L"max"]);
    // The Validator child repeats the two limits. Its type is the one for doubles although the
    // parameter is a 16-bit integer, since the display format %.1f shows decimals.
    const std::vector<Attributes> validators = data.Items(L"Validator");
    ASSERT_EQ(validators.size(), 1u);
    EXPECT_EQ(
        validators[0],
        (Attributes{{L"type", L"numericRange_double"}, {L"min", expected.at(L"min")}, {L"max", expected.at(L"max")}}));
}

// One parameter per case; the cases differ only in their data.
struct KindCase {
    const char* name;
    LONG id;
    // Adds the parameter with the given id. The data set is passed beside the factory for the case
    // whose parameter class is constructed directly.
    std::function<void(CParameterFactory&, CVirtualMemory&, LONG)> make;
    ControlKind kind;
    // Only the attributes listed here are compared; further ones in the description do not fail
    // the case.
    Attributes attributes;
    // Attributes that must not be written at all, which is more than being empty.
    std::vector<std::wstring> absent;
    const wchar_t* validator; // type of the Validator child, null for none
};

TEST_F(ParameterDescriptionTest, EachValueTypeGetsItsControlKindAndItsAttributes)
{
    // Returns a creator for the make field. The captures are copies, because the parameters of
    // this lambda are gone by the time the loop calls the creator.
    auto numeric = [](LONG type, const wchar_t* display, const wchar_t* edit = L"") {
        return [=](CParameterFactory& f, CVirtualMemory&, LONG id) {
            CNumericParameter* parameter = f.CreateNumericParameter(id, L"number", type);
            parameter->SetDisplayFormat(display);
            parameter->SetEditFormat(edit);
        };
    };
    // The length is given in the unit of the value type: 8 means characters for packed ASCII but
    // bytes for an octet string, which is expected to report a stringLength of 16, two characters
    // per byte.
    auto text = [](LONG type, DWORD length) {
        return
            [=](CParameterFactory& f, CVirtualMemory&, LONG id) { f.CreateStringParameter(id, L"text", type, length); };
    };
    // All cases land in the same online data set, so the ids must differ. For integers the format
    // picks the validator: %.2f gives numericRange_double, %u or no format gives numericRange. An
    // edit format wins over a display format, so %.1f with %.3f yields %.3f. Negative ids are
    // written as unsigned 32-bit numbers: -254 becomes 4294967296 - 254 = 4294967042.
    const KindCase cases[] = {
        {"16-bit integer shown with decimals",
         1,
         numeric(EUInt16, L"%.2f"),
         CONTROL_KIND_NUMERIC,
         {{L"editFormat", L"%.2f"}, {L"valueType", L"EUInt16"}},
         {},
         L"numericRange_double"},
        {"16-bit integer shown as integer",
         2,
         numeric(EUInt16, L"%u"),
         CONTROL_KIND_NUMERIC,
         {{L"editFormat", L"%u"}},
         {},
         L"numericRange"},
        {"16-bit integer without format",
         3,
         numeric(EUInt16, L""),
         CONTROL_KIND_NUMERIC,
         {},
         {L"editFormat"},
         L"numericRange"},
        {"edit format before display format",
         4,
         numeric(EInt32, L"%.1f", L"%.3f"),
         CONTROL_KIND_NUMERIC,
         {{L"editFormat", L"%.3f"}, {L"valueType", L"EInt32"}},
         {},
         L"numericRange_double"},
        {"float without format",
         5,
         numeric(EFloat, L""),
         CONTROL_KIND_NUMERIC,
         {{L"valueType", L"EFloat"}},
         {L"editFormat"},
         L"numericRange_double"},
        {"double", 6, numeric(EDouble, L"%g"), CONTROL_KIND_NUMERIC, {}, {}, L"numericRange_double"},
        {"device tag as packed ASCII",
         -254,
         text(EPackedAscii, 8),
         CONTROL_KIND_STRING,
         {{L"tag", L"4294967042"}, {L"parameterID", L"4294967042"}, {L"stringLength", L"8"}},
         {L"min", L"max"},
         nullptr},
        {"ASCII", 7, text(EAscii, 32), CONTROL_KIND_STRING, {{L"stringLength", L"32"}}, {}, nullptr},
        {"bit string", 8, text(EBitString, 16), CONTROL_KIND_STRING, {{L"stringLength", L"16"}}, {}, nullptr},
        {"octet string of 8 bytes",
         9,
         text(EOctetString, 8),
         CONTROL_KIND_STRING,
         {{L"stringLength", L"16"}},
         {},
         nullptr},
        {"date",
         10,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) {
             CValueWrapper* date = f.CreateDateParameter(id, L"date")->GetValueWrapper();
             // The wrapper takes the full year, and the month counts from one: 1900 + 124, 3 and 5
             // are expected as 2024-03-05.
             date->SetYear(1900 + 124);
             date->SetMonth(3);
             date->SetDay(5);
         },
         CONTROL_KIND_DATE_TIME,
         {{L"value", L"2024-03-05"}, {L"valueType", L"EDate"}},
         {L"stringLength"},
         nullptr},
        {"HART time",
         11,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) { f.CreateHartTimeParameter(id, L"t"); },
         CONTROL_KIND_DATE_TIME,
         {{L"valueType", L"EHARTTime"}},
         {L"min"},
         nullptr},
        {"8-bit index",
         12,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) { f.CreateIndexParameter(id, L"i", 1, 46000); },
         CONTROL_KIND_ENUMERATION,
         {{L"tag", L"12"}, {L"selectedIndex", L"0"}, {L"valueType", L"EIndex8"}},
         {L"min"},
         nullptr},
        {"8-bit enumeration",
         13,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) { f.CreateEnumParameter(id, L"e", EEnum8); },
         CONTROL_KIND_ENUMERATION,
         {{L"selectedIndex", L"0"}},
         {},
         nullptr},
        {"16-bit bit enumeration",
         14,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) { f.CreateBitEnumParameter(id, L"b", EBitEnum16); },
         CONTROL_KIND_BIT_ENUMERATION,
         {{L"valueType", L"EBitEnum16"}},
         {L"selectedIndex"},
         nullptr},
        {"image",
         15,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) {
             // An image is described with attributes of its own, such as actionId, yet its control
             // kind is expected to be unknown.
             f.CreateImageParameter(id, L"img", L"IMAGE_RELATIVE", 7);
         },
         CONTROL_KIND_UNKNOWN,
         {{L"tag", L"15"}, {L"name", L""}, {L"label", L""}, {L"value", L""}, {L"actionId", L"7"}},
         {L"parameterID", L"handling"},
         nullptr},
        {"collection",
         16,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) { f.CreateCollection(id, L"record"); },
         CONTROL_KIND_NOT_PRIMITIVE,
         {{L"tag", L""}, {L"name", L""}},
         {L"handling", L"valueType"},
         nullptr},
        {"index array",
         17,
         [](CParameterFactory& f, CVirtualMemory&, LONG id) { f.CreateIndexArray(id, L"array"); },
         CONTROL_KIND_UNKNOWN,
         {{L"tag", L""}},
         {L"handling"},
         nullptr},
        {"other value type",
         18,
         [](CParameterFactory&, CVirtualMemory& d, LONG id) {
             // The parameter is built directly with a type of its own choosing and then registered
             // in the data set under the same id, so that the builder can find it.
             d.AddParameter(new OtherTypeParameter(id, &d, EBoolean), id);
         },
         CONTROL_KIND_UNKNOWN,
         {{L"valueType", L"EBoolean"}},
         {L"min", L"editFormat"},
         nullptr},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(Factory(online), online, c.id);
        CParameterDescriptionBuilder builder(&online);
        // A marker value: if the builder did not write the kind, the comparison below would show
        // -1.
        ControlKind kind = static_cast<ControlKind>(-1);
        const ControlData data(builder.GetParameterDescriptionAndKind(0, c.id, kind));
        EXPECT_EQ(kind, c.kind);
        // The kind can be asked for with or without the description, and both ways must give the
        // same answer.
        EXPECT_EQ(builder.GetControlKind(c.id), c.kind);
        for (const auto& [name, value] : c.attributes)
            EXPECT_EQ(data[name.c_str()], value) << name << " in " << data.Xml();
        for (const std::wstring& name : c.absent)
            EXPECT_FALSE(data.Has(name.c_str())) << name << " in " << data.Xml();
        const std::vector<Attributes> validators = data.Items(L"Validator");
        // Stops the test when the count is wrong, because the lines below read the first validator
        // without a further check.
        ASSERT_EQ(validators.size(), c.validator != nullptr ? 1u : 0u) << data.Xml();
        if (c.validator != nullptr) {
            EXPECT_EQ(validators[0].at(L"type"), c.validator);
            // The limits in the Validator child must be the same texts as the attributes of the
            // element itself.
            EXPECT_EQ(validators[0].at(L"min"), data[L"min"]);
            EXPECT_EQ(validators[0].at(L"max"), data[L"max"]);
        }
    }
}

TEST_F(ParameterDescriptionTest, FillingWithoutValidatorFlagWritesTheLimitsButNoValidator)
{
    // The parameter lives in the online data set, but the builder below never learns of that data
    // set; it gets the parameter itself.
    Damping(online);
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(L"<Page><ControlData/></Page>", false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> node;
    document->selectSingleNode(_bstr_t(L"//ControlData"), &node);
    // The query yields a plain node, while the builder needs an element. The smart pointer asks
    // the node for that interface, and both then refer to the same place in the page, so changes
    // made through element show up in node.
    CComQIPtr<IXMLDOMElement> element(node.p);
    // A method page fills its own element through a builder without data set.
    CParameterDescriptionBuilder builder(nullptr);
    builder.FillControlData(element, 0, online.GetParameter(1001), false);
    // The filled element is turned back into text, because ControlData parses a text whose root is
    // the element. The surrounding Page is left out that way.
    CComBSTR xml;
    node->get_xml(&xml);
    const ControlData data{_bstr_t(xml)};
    EXPECT_EQ(data[L"label"], L"Damping");
    EXPECT_TRUE(data.Has(L"min"));
    EXPECT_TRUE(data.Items(L"Validator").empty());
    EXPECT_FALSE(data.Has(L"available"));
    // Here a null parameter raises an error. The empty element is an answer of
    // GetParameterDescription, not of this method.
    EXPECT_THROW(builder.FillControlData(element, 0, nullptr, true), _com_error);
}

TEST_F(ParameterDescriptionTest, ASecretValueIsNeitherDescribedNorFilledIntoAPage)
{
    CStringParameter* password = Factory(offline).CreateStringParameter(1, L"v_wp_password", EPackedAscii, 8);
    // There are two ways to mark a value as secret, SetPassword on a text and SetSecret on a
    // number. Parameters 1 and 2 cover one each.
    password->SetPassword(true);
    _bstr_t message;
    // An ASSERT, because a rejected text would leave no secret in the parameter and the checks
    // below would then pass without proving anything.
    ASSERT_TRUE(password->SetFromEngineeringValue(L"PIN4711", message));
    CNumericParameter* pin = Damping(offline, 2);
    pin->SetSecret(true);
    pin->GetValueWrapper()->SetUInt16(4711);
    // The same number without the secret mark. It is expected to appear at the end, which shows
    // that the mark and not the number keeps the value out.
    CNumericParameter* open = Damping(offline, 3);
    open->GetValueWrapper()->SetUInt16(4711);

    for (LONG id : {1, 2}) {
        SCOPED_TRACE(id);
        const ControlData data = Describe(offline, id);
        EXPECT_EQ(data[L"value"], L"");
        // Searches the whole text and not just the value attribute, so a secret that slipped into
        // another attribute or a child is found too. The ids 1 and 2 cannot match by accident.
        EXPECT_EQ(data.Xml().find(L"4711"), std::wstring::npos) << data.Xml();
        EXPECT_EQ(data[L"tag"], std::to_wstring(id)) << "the rest of the description stays";

        CComPtr<IXMLDOMDocument2> page =
            GetXMLLoader()->LoadFromString(L"<Page><ControlData/></Page>", false, &g_NullNamespaceManager);
        CComPtr<IXMLDOMNode> node;
        page->selectSingleNode(_bstr_t(L"//ControlData"), &node);
        CComQIPtr<IXMLDOMElement> element(node.p);
        // The second way to a description: the parameter is handed directly to a builder without
        // data set, so the secret must be held back here as well.
        CParameterDescriptionBuilder(nullptr).FillControlData(element, 0, offline.GetParameter(id), true);
        CComBSTR xml;
        node->get_xml(&xml);
        EXPECT_EQ(ControlData(_bstr_t(xml))[L"value"], L"") << "the control data of a method page";
    }
    EXPECT_EQ(Describe(offline, 3)[L"value"], open->GetEngineeringValue().wstr()) << "an ordinary value is shown";
}

TEST_F(ParameterDescriptionTest, AvailabilityFollowsTheAgeTheUpToDateFlagAndTheHandling)
{
    // Time stands still, so that no stamp ages by crossing a second while a case runs.
    platform::ScopedClockForTesting useClock(std::make_shared<platform::ManualClock>());
    // The largest DWORD, 4294967295, stands for no limit: the case that uses it has an age of 11
    // and is still expected to be available.
    const DWORD noLimit = static_cast<DWORD>(-1);
    struct Case {
        const char* name;
        bool online;
        // How far the stamp lies before the current one. A negative age puts it into the future:
        // -100 gives a stamp 100 ahead.
        LONGLONG age;
        DWORD limit;
        LONG handling;
        bool upToDate;
        bool deviceParameter;
        bool visible;
        const wchar_t* available;
    };
    // Neighbouring rows differ in few columns to isolate one rule. Age 10 with limit 10 is still
    // available, age 11 is not. Age counts only online and only for device parameters. A
    // write-only parameter is exempt from ageing while visible, but the last row expects an old,
    // invisible one to be unavailable. The up-to-date flag counts online for visible parameters
    // that can be read.
    const Case cases[] = {
        {"older than the limit", true, 11, 10, PARAMETER_HANDLING_READ_WRITE, true, true, true, L"0"},
        {"as old as the limit", true, 10, 10, PARAMETER_HANDLING_READ_WRITE, true, true, true, L"1"},
        {"without limit", true, 11, noLimit, PARAMETER_HANDLING_READ_WRITE, true, true, true, L"1"},
        {"offline", false, 11, 10, PARAMETER_HANDLING_READ_WRITE, true, true, true, L"1"},
        {"not from the device", true, 11, 10, PARAMETER_HANDLING_READ_WRITE, true, false, true, L"1"},
        {"stamped in the future", true, -100, 10, PARAMETER_HANDLING_READ_WRITE, true, true, true, L"1"},
        {"write-only and old", true, 11, 10, PARAMETER_HANDLING_WRITE, true, true, true, L"1"},
        {"write-only and outdated", true, 0, 10, PARAMETER_HANDLING_WRITE, false, true, true, L"1"},
        {"outdated", true, 0, 10, PARAMETER_HANDLING_READ, false, true, true, L"0"},
        {"outdated offline", false, 0, 10, PARAMETER_HANDLING_READ, false, true, true, L"1"},
        {"outdated but invisible", true, 0, 10, PARAMETER_HANDLING_READ, false, true, false, L"1"},
        {"old and invisible", true, 11, 10, PARAMETER_HANDLING_WRITE, true, true, false, L"0"},
    };
    // Incremented before use, so the cases take ids from 2 upwards and stay clear of the id 100
    // used after the loop.
    LONG id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVirtualMemory& dataSet = c.online ? online : offline;
        CNumericParameter* parameter = Damping(dataSet, ++id);
        parameter->SetHandling(c.handling);
        parameter->SetValueUpToDate(c.upToDate);
        parameter->SetDeviceParameter(c.deviceParameter);
        parameter->SetVisible(c.visible);
        parameter->GetValueWrapper()->SetUInt16(7);
        // Setting the stamp last makes sure the parameter has the age of the case when the
        // description is built, whatever the calls above do to it. Age 11 gives a stamp 11 before
        // now.
        parameter->SetTimeStamp(CParameterBase::CurrentTimeStamp() - c.age);
        CParameterDescriptionBuilder builder(&dataSet);
        // Each builder starts with the default limit, which shows that the limit belongs to the
        // builder and not to the data set it shares with the others.
        EXPECT_EQ(builder.GetValueAgeLimit(), CParameterDescriptionBuilder::DEFAULT_VALUE_AGE_LIMIT);
        builder.SetValueAgeLimit(c.limit);
        const ControlData data(builder.GetParameterDescription(0, id, true));
        EXPECT_EQ(data[L"available"], c.available) << data.Xml();
        // The state and the available attribute must come to the same verdict, since callers may
        // use either one.
        EXPECT_EQ(builder.CheckParameterState(parameter).current, std::wstring(c.available) == L"1");
        // A write-only value is never shown.
        EXPECT_EQ(data[L"value"],
                  c.handling == PARAMETER_HANDLING_WRITE ? L"" : parameter->GetEngineeringValue().wstr());
        EXPECT_FALSE(data.Has(L"refreshing"));
    }
    // Stamps at the ends of their range.
    CNumericParameter* extreme = Damping(online, 100);
    // This builder keeps the default age limit.
    CParameterDescriptionBuilder builder(&online);
    // Subtracting this stamp from a current one that is not negative exceeds the range of
    // LONGLONG. A wrapped result would be negative and look like a stamp in the future, yet the
    // value has to count as old.
    extreme->SetTimeStamp(std::numeric_limits<LONGLONG>::min());
    EXPECT_FALSE(builder.CheckParameterState(extreme).current);
    // A stamp far in the future counts as current, in line with the case of age -100 above.
    extreme->SetTimeStamp(std::numeric_limits<LONGLONG>::max());
    EXPECT_TRUE(builder.CheckParameterState(extreme).current);
}

TEST_F(ParameterDescriptionTest, TheHandlingAndTheEnabledFlagDecideWhetherTheControlIsEnabled)
{
    struct Case {
        LONG handling;
        bool enabled;
        const wchar_t* expectedEnabled;
        const wchar_t* handlingName;
    };
    // The control is enabled when the caller allows it and the handling is not read-only.
    // Read-only with the flag set therefore gives 0, and read-write with the flag cleared gives 0
    // too. The number 9 is no known handling and is named like none, without disabling the
    // control.
    const Case cases[] = {
        {PARAMETER_HANDLING_READ, true, L"0", L"ParameterHandlingRead"},
        {PARAMETER_HANDLING_WRITE, true, L"1", L"ParameterHandlingWrite"},
        {PARAMETER_HANDLING_READ_WRITE, true, L"1", L"ParameterHandlingBoth"},
        {PARAMETER_HANDLING_NONE, true, L"1", L"ParameterHandlingNone"},
        {9, true, L"1", L"ParameterHandlingNone"},
        {PARAMETER_HANDLING_READ_WRITE, false, L"0", L"ParameterHandlingBoth"},
        {PARAMETER_HANDLING_WRITE, false, L"0", L"ParameterHandlingWrite"},
    };
    LONG id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handling << " " << c.enabled);
        Damping(offline, ++id)->SetHandling(c.handling);
        const ControlData data = Describe(offline, id, 0, c.enabled);
        EXPECT_EQ(data[L"enabled"], c.expectedEnabled);
        EXPECT_EQ(data[L"handling"], c.handlingName);
    }
}

TEST_F(ParameterDescriptionTest, CyclicRefreshAndImmediateApplyAreReportedOnlyInTheOnlineDataSet)
{
    // The data sets are independent, so the same three ids can be used in both.
    for (CVirtualMemory* dataSet : {&online, &offline}) {
        Damping(*dataSet, 1)->SetDynamic(true);
        Damping(*dataSet, 2);
        CBitEnumParameter* bits = Factory(*dataSet).CreateBitEnumParameter(3, L"bits", EBitEnum8);
        bits->SetApplyImmediately(true);
        const bool isOnline = dataSet == &online;
        SCOPED_TRACE(isOnline ? "online" : "offline");
        const ControlData dynamic = Describe(*dataSet, 1);
        // Offline the attribute must be absent; a written 0 would fail the comparison with
        // MISSING.
        EXPECT_EQ(dynamic[L"refreshing"], isOnline ? L"1" : MISSING);
        // SetDynamic shows up as refreshing and not in the attribute called dynamic, which stays 0
        // even for this parameter.
        EXPECT_EQ(dynamic[L"dynamic"], L"0");
        EXPECT_FALSE(Describe(*dataSet, 2).Has(L"refreshing"));
        EXPECT_FALSE(Describe(*dataSet, 2).Has(L"localBitEnumChangesAppliedImmediately"));
        const ControlData immediate = Describe(*dataSet, 3);
        EXPECT_EQ(immediate[L"localBitEnumChangesAppliedImmediately"], isOnline ? L"1" : MISSING);
    }
}

TEST_F(ParameterDescriptionTest, TheLabelIsTheOneOfTheRequestedView)
{
    CNumericParameter* damping = Damping(offline);
    // The label belongs to this one view id. View 0 and the neighbouring id 1005011 have no label
    // of their own and are expected to fall back to the general one.
    damping->SetLabelForContext(1005010, L"DAMPING_VIEW_LABEL");
    damping->SetSimulated(true);
    EXPECT_EQ(Describe(offline, 1001, 1005010)[L"label"], L"Filter time");
    EXPECT_EQ(Describe(offline, 1001, 0)[L"label"], L"Damping");
    EXPECT_EQ(Describe(offline, 1001, 1005011)[L"label"], L"Damping");
    EXPECT_EQ(Describe(offline, 1001)[L"simulated"], L"1");
}

TEST_F(ParameterDescriptionTest, EnumerationsListTheirChoicesAndTheIndexOfTheCurrentValue)
{
    // The factory returns a more general type, while AddPossibleValue is called on the class for
    // the value's width. The cast is valid because EEnum8 was requested; the two further down pair
    // EEnum32 and EEnum16 with their classes likewise.
    auto* mode = static_cast<CEnum8Parameter*>(Factory(offline).CreateEnumParameter(1, L"mode", EEnum8));
    mode->AddPossibleValue(0, L"MODE_OFF", L"");
    mode->AddPossibleValue(1, L"MODE_ON", L"");
    mode->AddPossibleValue(5, L"MODE_AUTO", L"");
    mode->AddPossibleValue(9, L"Vendor \"special\" <&>", L"");
    // Marks the description of value 9 as the text itself instead of a key to look up. Its quotes,
    // angle brackets and ampersand also show that captions survive being written to XML and read
    // back.
    mode->MarkDescriptionAsText(9);
    const std::vector<Attributes> choices = {{{L"caption", L"Off"}, {L"tag", L"0"}},
                                             {{L"caption", L"On"}, {L"tag", L"1"}},
                                             {{L"caption", L"Automatic"}, {L"tag", L"5"}},
                                             {{L"caption", L"Vendor \"special\" <&>"}, {L"tag", L"9"}}};
    // selectedIndex is the position in the list and not the value: 5 is the third choice and gives
    // 2, 9 gives 3. The value 7 is not among the choices and gives 0, the same answer as for the
    // first choice.
    const std::pair<BYTE, const wchar_t*> selections[] = {{5, L"2"}, {9, L"3"}, {0, L"0"}, {7, L"0"}};
    for (const auto& [value, index] : selections) {
        mode->GetValueWrapper()->SetUInt8(value);
        const ControlData data = Describe(offline, 1);
        EXPECT_EQ(data.Items(L"ChoiceCollection/Choice"), choices);
        EXPECT_EQ(data[L"selectedIndex"], index) << static_cast<int>(value);
    }

    auto* wide = static_cast<CEnum32Parameter*>(Factory(offline).CreateEnumParameter(2, L"wide", EEnum32));
    // The highest bit is set, so a tag written as a signed number would read -1. Expected is
    // 4294967295, and 65535 for the 16-bit value below.
    wide->AddPossibleValue(0xFFFFFFFFu, L"MODE_ON", L"");
    auto* narrow = static_cast<CEnum16Parameter*>(Factory(offline).CreateEnumParameter(3, L"narrow", EEnum16));
    narrow->AddPossibleValue(0xFFFF, L"MODE_ON", L"");
    EXPECT_EQ(Describe(offline, 2).Items(L"ChoiceCollection/Choice").at(0).at(L"tag"), L"4294967295");
    EXPECT_EQ(Describe(offline, 3).Items(L"ChoiceCollection/Choice").at(0).at(L"tag"), L"65535");
}

TEST_F(ParameterDescriptionTest, BitEnumeratorsCarryTheirTextsMasksAndStatusClasses)
{
    CBitEnumParameter* bits = Factory(online).CreateBitEnumParameter(-256, L"device_status", EBitEnum16);
    // Bit 0 never gets a class; bit 9 gets one without a name.
    const LONG classes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const wchar_t* statusTexts[] = {L"ok",
                                    L"warning",
                                    L"error",
                                    L"normal",
                                    L"maintenance_required",
                                    L"out_of_specification",
                                    L"function_check",
                                    L"failure",
                                    L"no_effect",
                                    L"ok"};
    for (int bit = 0; bit < 10; ++bit) {
        // One mask per bit: bit 3 gives 8, which is also the number expected in the value
        // attribute.
        const DWORD mask = 1u << bit;
        // Even bits have a help text.
        bits->AddBit(mask, BitKey(bit, L"DESC").c_str(), bit % 2 == 0 ? BitKey(bit, L"HELP").c_str() : L"");
        if (classes[bit] != 0)
            bits->SetBitStatusClass(mask, classes[bit]);
    }
    // Adds the highest of the 16 bits, whose label is expected to be the text registered under
    // UNKNOWN_VALUE. The mask 0x8000 must appear as the positive number 32768.
    bits->AddBit(0x8000, L"", L"");
    const std::vector<Attributes> enumerators = Describe(online, -256).Items(L"BitEnumeratorList/BitEnumerator");
    // Ten bits from the loop and the one added after it. The checks below index into the list, so
    // a wrong count has to stop the test.
    ASSERT_EQ(enumerators.size(), 11u);
    for (int bit = 0; bit < 10; ++bit) {
        SCOPED_TRACE(bit);
        // The whole map is compared, so an attribute beyond these four would fail as well.
        const Attributes expected = {{L"label", L"Bit " + std::to_wstring(bit)},
                                     {L"value", std::to_wstring(1u << bit)},
                                     {L"tooltip", bit % 2 == 0 ? L"Help of bit " + std::to_wstring(bit) : L""},
                                     {L"status", statusTexts[bit]}};
        EXPECT_EQ(enumerators[bit], expected);
    }
    EXPECT_EQ(enumerators[10].at(L"label"), L"Unknown");
    EXPECT_EQ(enumerators[10].at(L"value"), L"32768");
}

TEST_F(ParameterDescriptionTest, FailedChecksGiveTheirErrorText)
{
    CNumericParameter* ranged = Damping(offline, 1);
    ranged->AddRange(0.0, 10.0);
    // 20 lies above the upper limit of 10. The description still counts as available, since a
    // failed check and an outdated value are reported separately.
    ranged->GetValueWrapper()->SetUInt16(20);
    const ControlData outOfRange = Describe(offline, 1);
    EXPECT_EQ(outOfRange[L"semanticError"], ranged->FormatRangeError().wstr());
    // Guards the line before it, which would also hold if both texts were empty.
    EXPECT_NE(outOfRange[L"semanticError"], L"");
    EXPECT_EQ(outOfRange[L"available"], L"1");
    // The upper limit itself belongs to the range, so 10 passes the check and the attribute
    // disappears.
    ranged->GetValueWrapper()->SetUInt16(10);
    EXPECT_FALSE(Describe(offline, 1).Has(L"semanticError"));

    struct Case {
        bool result;
        const wchar_t* message;
        const wchar_t* expected; // null: no attribute
    };
    const Case cases[] = {
        {false, L"Too high for this mode", L"Too high for this mode"}, {false, L"", L""}, {true, L"", nullptr}};
    LONG id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << " " << c.message);
        // Each case runs for a number and for a text, because both kinds of parameter must respect
        // a validator. Expressions in a braced list are evaluated from left to right, so the two
        // increments give defined ids: 11 and 12 for the first case.
        for (CPrimitiveParameter* parameter :
             {static_cast<CPrimitiveParameter*>(Damping(offline, ++id)),
              static_cast<CPrimitiveParameter*>(Factory(offline).CreateStringParameter(++id, L"text", EAscii, 8))}) {
            parameter->SetValidator(new FixedValidator(c.result, c.message));
            const ControlData data = Describe(offline, parameter->GetId());
            // Null in the table stands for an attribute that is not written, which ControlData
            // reports as MISSING.
            EXPECT_EQ(data[L"semanticError"], c.expected != nullptr ? c.expected : MISSING) << data.Xml();
            const ParameterState state = CParameterDescriptionBuilder(&offline).CheckParameterState(parameter);
            EXPECT_EQ(state.checkFailed, !c.result);
        }
    }
}

TEST_F(ParameterDescriptionTest, IndexParametersListTheElementsOfTheirArray)
{
    // The id 46000 ties the two together: the index parameter created below names it as its last
    // argument.
    CHARTIndexArray* array = Factory(online).CreateIndexArray(46000, L"device_variables");
    array->AddElement(0, 41000, L"ELEMENT_TEMPERATURE", L"");
    array->AddElement(1, 41001, L"ELEMENT_PRESSURE", L"");
    // Index 2 is left out on purpose of the example: with a gap, the position of an element and
    // its index differ.
    array->AddElement(3, 41003, L"ELEMENT_VOLUME", L"");
    Factory(online).CreateIndexParameter(1, L"variable", 1, 46000)->GetValueWrapper()->SetUInt8(3);
    const ControlData data = Describe(online, 1);
    EXPECT_EQ(data.Items(L"ChoiceCollection/Choice"),
              (std::vector<Attributes>{{{L"caption", L"Temperature"}, {L"tag", L"0"}},
                                       {{L"caption", L"Pressure"}, {L"tag", L"1"}},
                                       {{L"caption", L"Volume"}, {L"tag", L"3"}}}));
    // Unlike an enumeration, an index parameter reports the index itself: Volume is the third
    // choice, at position 2, but selectedIndex is 3, the same number as its tag.
    EXPECT_EQ(data[L"selectedIndex"], L"3");

    // Without an array behind the index only the current index is written.
    Factory(online).CreateIndexParameter(2, L"dangling", 4, 4711)->GetValueWrapper()->SetUInt32(0x80000000u);
    // The id 2 exists but belongs to the index parameter created just before and not to an array,
    // so the builder must check what it finds. The third argument is the width in bytes and
    // matches the setter used: 2 with SetUInt16, 4 with SetUInt32.
    Factory(online).CreateIndexParameter(3, L"misdirected", 2, 2)->GetValueWrapper()->SetUInt16(0xFFFF);
    const ControlData dangling = Describe(online, 2);
    EXPECT_TRUE(dangling.Items(L"ChoiceCollection").empty());
    // 0x80000000 is written as an unsigned number; read as signed it would be negative.
    EXPECT_EQ(dangling[L"selectedIndex"], L"2147483648");
    const ControlData misdirected = Describe(online, 3);
    EXPECT_TRUE(misdirected.Items(L"ChoiceCollection").empty());
    EXPECT_EQ(misdirected[L"selectedIndex"], L"65535");
}

TEST_F(ParameterDescriptionTest, ImagesNameTheirPictureBesideTheLibraryAndNowhereElse)
{
    wchar_t file[4096] = {};
    // A null module handle asks for the path of the running executable. The call returns 0 on
    // failure, and the folder derived from it would then be useless.
    ASSERT_GT(GetModuleFileNameW(nullptr, file, 4096), 0u);
    const std::wstring executable(file);
    const std::wstring folder = executable.substr(0, executable.rfind(L'\\') + 1);
    // An absolute path that lies inside the folder is accepted, so it is the place that decides
    // and not the way the path is written.
    GetLanguageSupport().AddText(L"IMAGE_INSIDE", _bstr_t((folder + L"images\\level.bmp").c_str()));
    GetLanguageSupport().AddText(L"IMAGE_UP", L"..\\..\\etc\\passwd");
    struct Case {
        const wchar_t* key;
        LONG action;
        std::wstring path;
        std::wstring actionId;
    };
    // Only the path is withheld when an image lies outside the folder: the action id is still
    // expected. An action of -1 is written as the unsigned number 4294967295.
    const Case cases[] = {
        {L"IMAGE_RELATIVE", 7, folder + L"images\\pressure.bmp", L"7"},
        {L"IMAGE_INSIDE", 0, folder + L"images\\level.bmp", L"0"},
        {L"IMAGE_ABSOLUTE", -1, L"", L"4294967295"}, // a drive, not the DTM's folder
        {L"IMAGE_UP", 2, L"", L"2"},
    };
    LONG id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToSystemPath(c.key));
        // Created anew for every case, so the count at the end of the loop holds the records of
        // this one image only.
        Testing::ScopedCapturingLogger process;
        Factory(online).CreateImageParameter(++id, L"picture", c.key, c.action);
        const ControlData data = Describe(online, id);
        EXPECT_EQ(data[L"imagePath"], c.path);
        EXPECT_EQ(data[L"actionId"], c.actionId);
        EXPECT_EQ(data[L"available"], L"1");
        EXPECT_EQ(data[L"tag"], std::to_wstring(id));
        const auto records = process.Records();
        // Exactly one error is expected for a withheld path and none for an accepted one.
        // Filtering by level and text keeps other records out of the count.
        EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                [](const Testing::LogRecord& record) {
                                    return record.level == LOG_LEVEL_ERROR &&
                                           record.message ==
                                               L"The image path leaves the folder of the DTM and is not shown";
                                }),
                  c.path.empty() ? 1 : 0);
    }
}

TEST_F(ParameterDescriptionTest, TextsOfTheDeviceAreEscapedIntoTheAttributes)
{
    // Holds the characters that could end an attribute or open an element. At 17 characters it
    // fits into the 32 of the parameter.
    const std::wstring hostile = L"a\"b' <c/> & d=\"1\"";
    CStringParameter* text = Factory(offline).CreateStringParameter(1, L"message", EAscii, 32);
    text->GetValueWrapper()->SetValueText(hostile.c_str());
    const ControlData data = Describe(offline, 1);
    EXPECT_EQ(data[L"value"], text->GetEngineeringValue().wstr());
    // The line before compares with the parameter's own text and would also pass if the parameter
    // had changed it; this one ties the result to the original characters.
    EXPECT_EQ(data[L"value"], hostile);
    // If the text had been written as markup, its c would have become a child element.
    EXPECT_TRUE(data.Items(L"c").empty());
}

TEST_F(ParameterDescriptionTest, ModifiedReportsAValueThatDiffersFromTheReferenceCopy)
{
    CNumericParameter* damping = Damping(offline);
    CParameterDescriptionBuilder builder(&offline);
    // Fixes the reference that later values are compared with. It has to come after the parameter
    // is created and before the value is changed.
    offline.CreateWorkingCopy();
    EXPECT_EQ(ControlData(builder.GetParameterDescription(0, 1001, true))[L"modified"], L"0");
    damping->GetValueWrapper()->SetUInt16(42);
    EXPECT_EQ(ControlData(builder.GetParameterDescription(0, 1001, true))[L"modified"], L"1");
    EXPECT_TRUE(builder.CheckParameterState(damping).modified);
    // Makes the changed value the new reference: 42 is still the value, but it no longer differs.
    // The same builder is used throughout, so it must not remember the earlier answer.
    offline.CommitWorkingCopy();
    EXPECT_EQ(ControlData(builder.GetParameterDescription(0, 1001, true))[L"modified"], L"0");
    EXPECT_FALSE(builder.CheckParameterState(damping).modified);
}

TEST_F(ParameterDescriptionTest, AFailureIsLoggedAndAnswersTheEmptyElement)
{
    // Has to be in place before the description is requested, or the record of the failure would
    // be missed.
    Testing::ScopedCapturingLogger capture;
    online.AddParameter(new BrokenParameter(5, &online), 5);
    CParameterDescriptionBuilder builder(&online);
    EXPECT_EQ(builder.GetParameterDescription(0, 5, true).wstr(), L"<ControlData />");
    const std::vector<Testing::LogRecord> records = capture.Records();
    // One failure must give one record, not one per level it passes through. The ASSERT also
    // protects the accesses to the first record below.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LOG_LEVEL_ERROR);
    EXPECT_NE(records[0].location.find(L"CParameterDescriptionBuilder::GetParameterDescription"), std::wstring::npos);
    EXPECT_NE(records[0].location.find(L"ParameterDescriptionBuilder.cpp"), std::wstring::npos);
    EXPECT_NE(records[0].details.find(L"value unreadable"), std::wstring::npos);
    // The parts the other builders call let the failure through.
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(L"<ControlData/>", false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMElement> element;
    document->get_documentElement(&element);
    // The exception arrives with its own type, so the conversion into a log record and an empty
    // element happens in GetParameterDescription and not here.
    EXPECT_THROW(builder.FillControlData(element, 0, online.GetParameter(5), true), std::runtime_error);
}

// A builder of a device that knows one more value type.
class BooleanAwareBuilder : public CParameterDescriptionBuilder {
public:
    using CParameterDescriptionBuilder::CParameterDescriptionBuilder;
    // Adds one attribute that the base class does not write, which makes a call of this hook
    // visible in the description.
    void FillCustomControlData(CParameterBase* parameter, IXMLDOMElement* controlData) override
    {
        CXMLUtilities::SetAttributeValue(controlData, L"", L"checked", parameter->GetEngineeringValue());
    }
    // Answers the same kind for every parameter it is asked about, so a known type that wrongly
    // came here would be noticed: the numeric parameter at the end of the test would turn into an
    // enumeration.
    ControlKind GetCustomControlKind(CParameterBase*) override { return CONTROL_KIND_ENUMERATION; }
};

TEST_F(ParameterDescriptionTest, OtherValueTypesGoThroughTheHooks)
{
    // Two value types are tried, so that the hook is shown to serve unknown types in general and
    // not just EBoolean.
    online.AddParameter(new OtherTypeParameter(1, &online, EBoolean), 1);
    online.AddParameter(new OtherTypeParameter(2, &online, EUInt64), 2);
    BooleanAwareBuilder custom(&online);
    CParameterDescriptionBuilder plain(&online);
    for (LONG id : {1, 2}) {
        ControlKind kind = CONTROL_KIND_UNKNOWN;
        const ControlData data(custom.GetParameterDescriptionAndKind(0, id, kind));
        EXPECT_EQ(kind, CONTROL_KIND_ENUMERATION);
        EXPECT_EQ(data[L"checked"], online.GetParameter(id)->GetEngineeringValue().wstr());
        // The builder without hooks describes the same parameters in the same data set, so the
        // difference can come only from the overrides.
        EXPECT_EQ(plain.GetControlKind(id), CONTROL_KIND_UNKNOWN);
        EXPECT_FALSE(ControlData(plain.GetParameterDescription(0, id, true)).Has(L"checked"));
    }
    // Known value types never reach the hooks.
    Damping(online, 3);
    EXPECT_EQ(custom.GetControlKind(3), CONTROL_KIND_NUMERIC);
    EXPECT_FALSE(ControlData(custom.GetParameterDescription(0, 3, true)).Has(L"checked"));
}

} // namespace
