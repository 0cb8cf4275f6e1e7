// The query forms the system writes, in both matching modes: names as written (no selection
// namespaces) and names by namespace (selection namespaces set).
#include "platform/win32/tests/CommaLocale.h"
#include "platform/xml/tests/XmlTestSupport.h"

using namespace xmltest;

namespace {

// Selection namespaces in the form of xmlns declarations separated by blanks; the prefixes are
// those the queries use, whatever a document writes. The default namespace of kParameters is not
// among them, yet unprefixed steps such as /FDT/FDTChannel match there: in this mode, too, a name
// without prefix finds elements written without one, as VersionInformation finds Plain but not
// Other in kOtherPrefix.
const wchar_t* const kFdtCommon =
    L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' "
    L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml' "
    L"xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' ";

// A parameter document: default namespace, the fdt and func prefixes.
const wchar_t* const kParameters =
    L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'"
    L" xmlns:func='x-schema:DTMFunctionsSchema.xml' fdt:dataSetState='allDataLoaded'>"
    L"<DtmDevice id='dev' fdt:tag='PT-101'>"
    L"<fdt:DtmDeviceType id='t0'><fdt:VersionInformation name='Pelto' version='1.0'/></fdt:DtmDeviceType>"
    L"<BusInformation><SlaveAddress slaveAddress='3' fdt:readAccess='true'/></BusInformation>"
    L"</DtmDevice>"
    L"<FDTChannel id='c1' fdt:tag='PV' fdt:signalType='output' byteLength='4'/>"
    L"<FDTChannel id='c2' fdt:tag='SV' fdt:signalType='input' byteLength='2'/>"
    L"<FDTFunctionCall func:functionId='7'/>"
    L"<DtmDeviceTypes><fdt:DtmDeviceType id='t1'/><fdt:DtmDeviceType id='t2'/></DtmDeviceTypes>"
    L"</FDT>";

// The same namespaces under other prefixes: matching by namespace still finds the elements.
const wchar_t* const kOtherPrefix =
    L"<dt:DtmDeviceType xmlns:dt='x-schema:FDTDataTypesSchema.xml' id='root'>"
    L"<dt:VersionInformation name='Other'/><VersionInformation name='Plain'/></dt:DtmDeviceType>";

// Layout, language and reply documents without namespaces.
const wchar_t* const kLayout =
    L"<Root>"
    L"<UILayoutDescription id='u1' progId='Ctl.One'><ApplicationArea id='area' enableIconTooltip='1'>"
    L"<GenericView id='g1' viewId='1' refreshing='1' parameterID='10'><Location x='5' y='6'/></GenericView>"
    L"<GenericView id='g2' viewId='2' refreshing='0' parameterID='11'/></ApplicationArea></UILayoutDescription>"
    L"<UILayoutDescription id='u2'><NavigationArea hide='0'><Entry id='e0'/><Entry id='e1'/></NavigationArea>"
    L"</UILayoutDescription>"
    L"<languages><language id='de' lcid='1031' code='de'/><language id='en' lcid='1033' code='en'/></languages>"
    L"<Response year='2024'><Value value='5'/><Value value='6' tag='t'/></Response>"
    L"<Functions id='f'/><StandardFunctions id='sf'/>"
    L"</Root>";

// FDT itself is in no namespace; the rest is in that of fdt. The three categories differ so that a
// predicate can single out each: b1 has both busCategory and a child, b2 has the attribute alone,
// b3 the child alone. Among the documents d2 is the one without a language id. LowerRawValue
// stands before UpperRawValue, so a union written the other way round shows whether results are
// put in document order.
const wchar_t* const kBus =
    L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategories>"
    L"<fdt:BusCategory id='b1' busCategory='hart'><fdt:CommunicationTypeEntry communicationType='required'/>"
    L"</fdt:BusCategory><fdt:BusCategory id='b2' busCategory='profi'/>"
    L"<fdt:BusCategory id='b3'><fdt:CommunicationTypeEntry communicationType='supported'/></fdt:BusCategory>"
    L"</fdt:BusCategories><fdt:DtmDocuments>"
    L"<fdt:DtmDocument id='d1' documentClassification='manual' documentLanguageId='1033'/>"
    L"<fdt:DtmDocument id='d2' documentClassification='manual'/>"
    L"<fdt:DtmDocument id='d3' documentClassification='sheet' documentLanguageId='1031'/>"
    L"</fdt:DtmDocuments><fdt:Value><fdt:Variant><fdt:BitEnumeratorVariable><fdt:BitVariable>"
    L"<fdt:EnumeratorEntry id='ee'/></fdt:BitVariable></fdt:BitEnumeratorVariable></fdt:Variant></fdt:Value>"
    L"<fdt:LowerRawValue id='lo'/><fdt:UpperRawValue id='hi'/></FDT>";

// In document order this reads a, @x, b, @y, c, @z, d, @w and the text, an element's attributes
// coming before its children. The expected strings of the unions on this document follow that
// sequence.
const wchar_t* const kAttributes = L"<a x='1'><b y='2'><c z='3'/></b><d w='4'>text</d></a>";

// The same kind of list in three forms: default namespace, prefix, and no namespace. One union has
// to serve all of them. For this form both branches match, the first by unprefixed names and the
// second by namespace, and n1 and n2 must still come out once each; the prefixed form matches
// through the second branch, the plain one through the first.
const wchar_t* const kDeviceListDefault =
    L"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList><Device id='n1'/><Device id='n2'/></DeviceList></FDT>";
const wchar_t* const kDeviceListPrefixed =
    L"<devList:FDT xmlns:devList='x-schema:DTMDeviceListSchema.xml'><devList:DeviceList>"
    L"<devList:Device id='p1'/></devList:DeviceList></devList:FDT>";
const wchar_t* const kDeviceListPlain = L"<FDT><DeviceList><Device id='q1'/></DeviceList></FDT>";
const wchar_t* const kDevList = L"xmlns:devList='x-schema:DTMDeviceListSchema.xml' ";

// One row of kCases, run by both SelectionTable tests. The context is itself a query, and the
// first node it finds becomes the starting node.
struct Case {
    const wchar_t* doc;
    const wchar_t* namespaces; // null: names as written
    const wchar_t* context;    // null: the document
    const wchar_t* query;
    const wchar_t* expected; // "!" for a refused query
};

const Case kCases[] = {
    // Absolute paths, prefixes as written and by namespace, the default namespace.
    {kParameters, nullptr, nullptr, L"/FDT/FDTChannel/@fdt:signalType",
     L"@fdt:signalType=output @fdt:signalType=input"},
    {kParameters, kFdtCommon, nullptr, L"/FDT/FDTChannel/@fdt:signalType",
     L"@fdt:signalType=output @fdt:signalType=input"},
    {kParameters, nullptr, nullptr, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name", L"@name=Pelto"},
    {kParameters, kFdtCommon, nullptr, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name", L"@name=Pelto"},
    {kParameters, nullptr, nullptr, L"//@func:functionId", L"@func:functionId=7"},
    {kParameters, kFdtCommon, nullptr, L"//@func:functionId", L"@func:functionId=7"},
    {kParameters, nullptr, nullptr, L"//FDT/DtmDevice/@fdt:tag", L"@fdt:tag=PT-101"},
    {kParameters, kFdtCommon, nullptr, L"//DtmDevice/@fdt:tag", L"@fdt:tag=PT-101"},
    {kParameters, nullptr, nullptr, L"//FDT/@fdt:dataSetState", L"@fdt:dataSetState=allDataLoaded"},
    {kParameters, nullptr, nullptr, L"/FDT/*/@fdt:tag", L"@fdt:tag=PT-101 @fdt:tag=PV @fdt:tag=SV"},
    {kParameters, kFdtCommon, nullptr, L"/FDT/*/@fdt:tag", L"@fdt:tag=PT-101 @fdt:tag=PV @fdt:tag=SV"},
    {kParameters, nullptr, nullptr, L"//BusInformation/SlaveAddress/@fdt:readAccess", L"@fdt:readAccess=true"},
    {kParameters, nullptr, nullptr, L"/FDT/FDTChannel[@fdt:tag='SV']/@byteLength", L"@byteLength=2"},
    // "[n]" counts from 0, in both modes.
    {kParameters, nullptr, nullptr, L"//DtmDeviceTypes/fdt:DtmDeviceType[0]", L"fdt:DtmDeviceType#t1"},
    {kParameters, kFdtCommon, nullptr, L"//DtmDeviceTypes/fdt:DtmDeviceType[1]", L"fdt:DtmDeviceType#t2"},
    {kParameters, nullptr, nullptr, L"//DtmDeviceTypes/fdt:DtmDeviceType[2]", L""},
    {kParameters, nullptr, nullptr, L"//fdt:DtmDeviceType[0]", L"fdt:DtmDeviceType#t0 fdt:DtmDeviceType#t1"},
    // Prefixes: as written they must match the document's prefix; by namespace they need not.
    {kOtherPrefix, nullptr, nullptr, L"//fdt:VersionInformation/@name", L""},
    {kOtherPrefix, kFdtCommon, nullptr, L"//fdt:VersionInformation/@name", L"@name=Other"},
    {kOtherPrefix, nullptr, nullptr, L"//dt:VersionInformation/@name", L"@name=Other"},
    {kOtherPrefix, kFdtCommon, nullptr, L"//dt:VersionInformation/@name", L"!"},
    {kOtherPrefix, kFdtCommon, nullptr, L"/fdt:DtmDeviceType/VersionInformation/@name", L"@name=Plain"},
    {kOtherPrefix, nullptr, nullptr, L"/dt:DtmDeviceType/*/@name", L"@name=Other @name=Plain"},
    {kOtherPrefix, nullptr, nullptr, L"/dt:*/dt:*", L"dt:VersionInformation"},
    {kOtherPrefix, kFdtCommon, nullptr, L"/fdt:*/fdt:*", L"dt:VersionInformation"},
    // Predicates: attributes, child paths, and, or, not.
    {kLayout, nullptr, nullptr, L"//*[@refreshing='1']/@parameterID", L"@parameterID=10"},
    {kLayout, kFdtCommon, nullptr, L"//*[@refreshing='1']/@parameterID", L"@parameterID=10"},
    {kLayout, nullptr, nullptr, L"//UILayoutDescription[not(@progId)]", L"UILayoutDescription#u2"},
    {kLayout, nullptr, nullptr, L"//UILayoutDescription[@progId='Ctl.One']", L"UILayoutDescription#u1"},
    {kLayout, nullptr, nullptr, L"//languages/language[@lcid='1033']", L"language#en"},
    {kLayout, nullptr, nullptr, L"//languages/language[@lcid='1033']/@code", L"@code=en"},
    {kLayout, nullptr, nullptr, L"//Response/Value/@value", L"@value=5 @value=6"},
    {kLayout, nullptr, nullptr, L"//Value[@tag='t']/@value", L"@value=6"},
    {kLayout, nullptr, nullptr, L"//Response/@year", L"@year=2024"},
    {kLayout, nullptr, nullptr, L"//UILayoutDescription/ApplicationArea/GenericView[@viewId='2']", L"GenericView#g2"},
    {kLayout, nullptr, nullptr, L"//GenericView[@viewId='1' and @refreshing='1']", L"GenericView#g1"},
    {kLayout, nullptr, nullptr, L"//GenericView[@viewId='3' or @refreshing='0']", L"GenericView#g2"},
    {kLayout, nullptr, nullptr, L"//GenericView[Location/@x='5']", L"GenericView#g1"},
    {kLayout, nullptr, nullptr, L"//GenericView[Location]", L"GenericView#g1"},
    {kLayout, nullptr, nullptr, L"//GenericView[@viewId!='1']", L"GenericView#g2"},
    {kLayout, nullptr, nullptr, L"//NavigationArea/Entry[1]", L"Entry#e1"},
    {kLayout, nullptr, nullptr, L"//NavigationArea/@hide", L"@hide=0"},
    {kLayout, nullptr, nullptr, L"//ApplicationArea/@enableIconTooltip", L"@enableIconTooltip=1"},
    // Unions, with and without parentheses, come out in document order.
    {kLayout, nullptr, nullptr, L"(//Functions|//StandardFunctions)", L"Functions#f StandardFunctions#sf"},
    {kLayout, nullptr, nullptr, L"//StandardFunctions|//Functions", L"Functions#f StandardFunctions#sf"},
    {kLayout, nullptr, nullptr, L"(//language|//Entry)/@id", L"@id=e0 @id=e1 @id=de @id=en"},
    {kBus, nullptr, nullptr, L"(//fdt:LowerRawValue|//fdt:UpperRawValue)",
     L"fdt:LowerRawValue#lo fdt:UpperRawValue#hi"},
    {kBus, kFdtCommon, nullptr, L"(//fdt:UpperRawValue|//fdt:LowerRawValue)",
     L"fdt:LowerRawValue#lo fdt:UpperRawValue#hi"},
    // Relative paths from a node: ".", "..", ".//", "*".
    {kLayout, nullptr, L"//ApplicationArea", L"./GenericView/@viewId", L"@viewId=1 @viewId=2"},
    {kLayout, nullptr, L"//ApplicationArea", L"GenericView/@viewId", L"@viewId=1 @viewId=2"},
    {kLayout, nullptr, L"//ApplicationArea", L"../@progId", L"@progId=Ctl.One"},
    {kLayout, nullptr, L"//ApplicationArea", L".", L"ApplicationArea#area"},
    {kLayout, nullptr, L"//ApplicationArea", L"..", L"UILayoutDescription#u1"},
    {kLayout, nullptr, L"//ApplicationArea", L".//Location/@x", L"@x=5"},
    {kLayout, nullptr, L"//ApplicationArea", L"./*/@parameterID", L"@parameterID=10 @parameterID=11"},
    {kLayout, nullptr, L"//ApplicationArea", L"//Entry", L"Entry#e0 Entry#e1"},
    {kLayout, nullptr, L"//GenericView", L"./@refreshing", L"@refreshing=1"},
    {kBus, nullptr, L"/FDT", L".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType='required']",
     L"fdt:BusCategory#b1"},
    {kBus, kFdtCommon, L"/FDT", L".//fdt:BusCategory[not(fdt:CommunicationTypeEntry)]", L"fdt:BusCategory#b2"},
    {kBus, nullptr, L"/FDT", L".//fdt:BusCategory/@busCategory", L"@busCategory=hart @busCategory=profi"},
    {kBus, kFdtCommon, L"/FDT", L".//fdt:DtmDocument[@documentClassification='manual' and @documentLanguageId='1033']",
     L"fdt:DtmDocument#d1"},
    {kBus, nullptr, L"/FDT", L".//fdt:DtmDocument[@documentLanguageId]", L"fdt:DtmDocument#d1 fdt:DtmDocument#d3"},
    {kBus, kFdtCommon, L"/FDT",
     L".//fdt:Value/fdt:Variant/fdt:BitEnumeratorVariable/fdt:BitVariable/fdt:EnumeratorEntry",
     L"fdt:EnumeratorEntry#ee"},
    // The same relative forms with selection namespaces set.
    {kLayout, kFdtCommon, L"//ApplicationArea", L".", L"ApplicationArea#area"},
    {kLayout, kFdtCommon, L"//ApplicationArea", L"..", L"UILayoutDescription#u1"},
    {kLayout, kFdtCommon, L"//ApplicationArea", L"GenericView/@viewId", L"@viewId=1 @viewId=2"},
    {kLayout, kFdtCommon, L"//ApplicationArea", L"//Entry", L"Entry#e0 Entry#e1"},
    {kLayout, kFdtCommon, nullptr, L"//UILayoutDescription[not(@progId)]", L"UILayoutDescription#u2"},
    {kLayout, kFdtCommon, nullptr, L"//GenericView[Location/@x='5']", L"GenericView#g1"},
    {kBus, kFdtCommon, L"//fdt:DtmDocuments", L"//fdt:EnumeratorEntry", L"fdt:EnumeratorEntry#ee"},
    {kBus, nullptr, L"//fdt:DtmDocuments", L"//fdt:EnumeratorEntry", L"fdt:EnumeratorEntry#ee"},
    {kBus, kFdtCommon, L"//fdt:BusCategory", L"..", L"fdt:BusCategories"},
    {kBus, kFdtCommon, L"//fdt:BusCategory", L"./@*", L"@id=b1 @busCategory=hart"},
    {kBus, nullptr, L"//fdt:BusCategory", L"./@*", L"@id=b1 @busCategory=hart"},
    {kBus, kFdtCommon, L"/FDT", L".//fdt:BusCategory[fdt:CommunicationTypeEntry/@communicationType='supported']",
     L"fdt:BusCategory#b3"},
    {kBus, kFdtCommon, L"/FDT", L".//fdt:DtmDocument[@documentClassification='sheet' or @documentLanguageId='1033']",
     L"fdt:DtmDocument#d1 fdt:DtmDocument#d3"},
    {kBus, nullptr, L"/FDT", L".//fdt:DtmDocument[@documentClassification='sheet' or @documentLanguageId='1033']",
     L"fdt:DtmDocument#d1 fdt:DtmDocument#d3"},
    {kBus, nullptr, L"/FDT", L"(.//fdt:UpperRawValue|.//fdt:LowerRawValue)",
     L"fdt:LowerRawValue#lo fdt:UpperRawValue#hi"},
    {kBus, kFdtCommon, L"/FDT", L"(.//fdt:UpperRawValue|.//fdt:LowerRawValue)",
     L"fdt:LowerRawValue#lo fdt:UpperRawValue#hi"},
    {kBus, kFdtCommon, nullptr, L"//fdt:DtmDocuments/fdt:DtmDocument[0]/@id", L"@id=d1"},
    {kParameters, kFdtCommon, nullptr, L"//DtmDeviceTypes/fdt:DtmDeviceType[0]", L"fdt:DtmDeviceType#t1"},
    {kParameters, kFdtCommon, L"//DtmDevice", L"./@fdt:tag", L"@fdt:tag=PT-101"},
    {kParameters, kFdtCommon, L"//DtmDevice", L"BusInformation/SlaveAddress/@fdt:readAccess", L"@fdt:readAccess=true"},
    {kAttributes, kFdtCommon, nullptr, L"//@*", L"@x=1 @y=2 @z=3 @w=4"},
    {kAttributes, kFdtCommon, L"//b", L".//@*", L"@y=2 @z=3"},
    // Longer unions with predicates, wildcards inside a path, a path after a predicate.
    {kBus, nullptr, nullptr,
     L"(//fdt:UpperRawValue|//fdt:DtmDocument[@documentClassification='sheet']|//"
     L"fdt:BusCategory[@busCategory='profi'])",
     L"fdt:BusCategory#b2 fdt:DtmDocument#d3 fdt:UpperRawValue#hi"},
    {kBus, kFdtCommon, nullptr,
     L"(//fdt:UpperRawValue|//fdt:DtmDocument[@documentClassification='sheet']|//"
     L"fdt:BusCategory[@busCategory='profi'])",
     L"fdt:BusCategory#b2 fdt:DtmDocument#d3 fdt:UpperRawValue#hi"},
    {kBus, nullptr, L"//fdt:BusCategories", L"./*/*/@communicationType",
     L"@communicationType=required @communicationType=supported"},
    {kBus, kFdtCommon, L"//fdt:BusCategories", L"./*/*/@communicationType",
     L"@communicationType=required @communicationType=supported"},
    {kLayout, nullptr, nullptr, L"//UILayoutDescription[@progId='Ctl.One']/ApplicationArea/@id", L"@id=area"},
    {kLayout, kFdtCommon, nullptr, L"//UILayoutDescription[@progId='Ctl.One']/ApplicationArea/@id", L"@id=area"},
    // Attributes anywhere and text.
    {kAttributes, nullptr, nullptr, L"//@*", L"@x=1 @y=2 @z=3 @w=4"},
    {kAttributes, nullptr, L"//b", L"//@*", L"@x=1 @y=2 @z=3 @w=4"},
    {kAttributes, nullptr, L"//b", L".//@*", L"@y=2 @z=3"},
    {kAttributes, nullptr, L"/a", L"@*", L"@x=1"},
    {kAttributes, nullptr, nullptr, L"//d/text()", L"'text'"},
    {kAttributes, nullptr, nullptr, L"//*[. = 'text']", L"a d"},
    {kAttributes, nullptr, nullptr, L"/", L"#document"},
    // Indexes beyond the integers or not whole select nothing.
    {kAttributes, nullptr, nullptr, L"//*[100000000000000000000]", L""},
    {kAttributes, nullptr, nullptr,
     L"/a/*[10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     L"0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     L"0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     L"00000000]",
     L""}, // beyond the doubles too
    {kAttributes, nullptr, nullptr, L"/a/*[9223372036854775807]", L""},
    {kAttributes, nullptr, nullptr, L"/a/*[0.5]", L""},
    {kAttributes, nullptr, nullptr, L"/a/*[1.0]", L"d"},
    // Device lists in either form, by one union.
    {kDeviceListDefault, kDevList, nullptr, L"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device",
     L"Device#n1 Device#n2"},
    {kDeviceListPrefixed, kDevList, nullptr, L"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device",
     L"devList:Device#p1"},
    {kDeviceListPlain, kDevList, nullptr, L"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device",
     L"Device#q1"},
    // Unions of "//" steps: document order (an element, its attributes, its children), each node
    // once, from the root whatever the context, nested unions and predicates included.
    {kAttributes, nullptr, nullptr, L"//@y|//c|//b", L"b @y=2 c"},
    {kAttributes, nullptr, nullptr, L"//b|//b|//@y|//@*", L"@x=1 b @y=2 @z=3 @w=4"},
    {kAttributes, nullptr, L"//c", L"//c|//@x", L"@x=1 c"},
    {kAttributes, nullptr, nullptr, L"(//d|//c)|//a", L"a c d"},
    {kAttributes, nullptr, nullptr, L"//*[@z='3']|//@w|//text()", L"c @w=4 'text'"},
    {kAttributes, nullptr, nullptr, L"//c|/a/d|//b", L"b c d"},
    {kAttributes, nullptr, nullptr, L"//*[0]|//d", L"a b c d"}, // with a position: two walks
    {kBus, kFdtCommon, nullptr, L"(//fdt:UpperRawValue|//fdt:LowerRawValue)",
     L"fdt:LowerRawValue#lo fdt:UpperRawValue#hi"},
    {kBus, nullptr, nullptr, L"(//fdt:UpperRawValue|//fdt:LowerRawValue)",
     L"fdt:LowerRawValue#lo fdt:UpperRawValue#hi"},
    {kParameters, kFdtCommon, nullptr, L"//@func:functionId|//@fdt:readAccess",
     L"@fdt:readAccess=true @func:functionId=7"},
    // Refused queries.
    {kParameters, kFdtCommon, nullptr, L"//undeclared:Thing", L"!"},
    {kParameters, nullptr, nullptr, L"//FDT/", L"!"},
    {kParameters, nullptr, nullptr, L"//FDT[", L"!"},
    {kParameters, nullptr, nullptr, L"", L"!"},
    {kParameters, nullptr, nullptr, L"//FDT[@a='1']]", L"!"},
    {kParameters, nullptr, nullptr, L"'text'", L"!"},
};

class SelectionTable : public ::testing::TestWithParam<Case> {};

TEST_P(SelectionTable, SelectsTheExpectedNodes)
{
    const Case& c = GetParam();
    CComPtr<IXMLDOMDocument2> doc = Load(c.doc, c.namespaces);
    CComPtr<IXMLDOMNode> context = doc.p;
    if (c.context) {
        // Cleared first because operator& of CComPtr expects a null pointer; writing over the
        // document pointer would lose its reference.
        context = nullptr;
        ASSERT_EQ(S_OK, doc->selectSingleNode(CComBSTR(c.context), &context));
    }
    EXPECT_EQ(std::wstring(c.expected), Select(context, c.query))
        << "query: " << platform::ToUtf8(std::wstring(c.query));

    // The single-node form agrees with the first node of the list.
    CComPtr<IXMLDOMNode> first;
    HRESULT hr = context->selectSingleNode(CComBSTR(c.query), &first);
    std::wstring expected = c.expected;
    // A refused query may fail with any error code; no match is S_FALSE with a null node, so the
    // two stay apart.
    if (expected == L"!") {
        EXPECT_TRUE(FAILED(hr));
    } else if (expected.empty()) {
        EXPECT_EQ(S_FALSE, hr);
        EXPECT_EQ(nullptr, first.p);
    } else {
        ASSERT_EQ(S_OK, hr);
        // Cuts off the first description: "b c d" gives "b". With a single result find returns
        // npos and substr keeps the whole string.
        EXPECT_EQ(expected.substr(0, expected.find(L' ')), Describe(first));
    }
}

// Every document of the table indexed by name: a query on an unchanged tree walks it, then makes
// the index, then reads it, with the same result each time.
TEST_P(SelectionTable, SelectsTheSameNodesThroughTheNameIndex)
{
    const Case& c = GetParam();
    // A global setting, so it is tied to scope: 0 lets even these small trees get an index, and
    // the destructor sets 4096 for later tests, also when an ASSERT returns early. Declared before
    // the document, it outlives it.
    struct Threshold {
        Threshold() { platform::xml::Testing::SetNameIndexThreshold(0); }
        ~Threshold() { platform::xml::Testing::SetNameIndexThreshold(4096); }
    } every;
    CComPtr<IXMLDOMDocument2> doc = Load(c.doc, c.namespaces);
    CComPtr<IXMLDOMNode> context = doc.p;
    if (c.context) {
        context = nullptr;
        ASSERT_EQ(S_OK, doc->selectSingleNode(CComBSTR(c.context), &context));
    }
    const std::wstring expected = c.expected;
    // Each pass asks for the list and for the single node, so the query runs six times on an
    // unchanged tree.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(expected, Select(context, c.query))
            << "pass " << pass << ", query: " << platform::ToUtf8(std::wstring(c.query));
        CComPtr<IXMLDOMNode> first;
        // Without an ASSERT here, a wrong pass is reported and the others still run. A null node
        // goes to ADD_FAILURE instead of Describe.
        const HRESULT hr = context->selectSingleNode(CComBSTR(c.query), &first);
        if (expected == L"!")
            EXPECT_TRUE(FAILED(hr));
        else if (expected.empty())
            EXPECT_EQ(nullptr, first.p);
        else if (first)
            EXPECT_EQ(expected.substr(0, expected.find(L' ')), Describe(first)) << "pass " << pass;
        else
            ADD_FAILURE() << "pass " << pass << ": no first node";
    }
}

// Turns each row into its own case of both tests above. Their names end in the row number, so a
// row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Queries, SelectionTable, ::testing::ValuesIn(kCases));

// A document of many items (an element, two attributes and a text each), a few of them flagged,
// and two rare elements.
std::wstring ManyItems(int count)
{
    // head comes first and tail last, so a search for tail by walking passes over all items. The
    // flag falls on items whose number leaves 7 when divided by 500: with 2,000 items these are 7,
    // 507, 1007 and 1507.
    std::wstring xml = L"<list><head id='h'/>";
    for (int i = 0; i < count; ++i)
        xml += L"<item id='" + std::to_wstring(i) + L"' n='" + std::to_wstring(i % 7) + L"'" +
               (i % 500 == 7 ? L" flag='1'" : L"") + L">x</item>";
    return xml + L"<tail id='t'/></list>";
}

// The counter runs on from query to query, so the cost of one is the difference around the call.
// The nodes found go out through result, to let a caller check cost and outcome of the same query.
std::size_t Visits(IXMLDOMNode* context, const wchar_t* query, std::wstring& result)
{
    const std::size_t before = platform::xml::Testing::SelectionNodesVisited();
    result = Select(context, query);
    return platform::xml::Testing::SelectionNodesVisited() - before;
}

TEST(Selection, AQueryForANameAnywhereReadsOnlyThoseNodesWhileTheTreeStaysAsItIs)
{
    CComPtr<IXMLDOMDocument2> doc = Load(ManyItems(2000)); // 8,000 nodes and more
    // 2,000 items, their 2,000 texts and list, head and tail make 4,003 elements and texts, so a
    // full walk passes the 4,000 asked for, and an answer from an index does not.
    std::wstring result;
    // The first query on the tree walks it: every element and text.
    EXPECT_GT(Visits(doc, L"//tail", result), 4000u);
    EXPECT_EQ(L"tail#t", result);
    struct Form {
        const wchar_t* query;
        const wchar_t* expected;
        std::size_t mostVisits;
    };
    const Form forms[] = {
        {L"//tail", L"tail#t", 1},
        {L"(//tail|//head)", L"head#h tail#t", 2},
        {L"//*[@flag='1']/@id", L"@id=7 @id=507 @id=1007 @id=1507", 4},
        {L"//@flag", L"@flag=1 @flag=1 @flag=1 @flag=1", 4},
        {L"//item[@flag]/@id", L"@id=7 @id=507 @id=1007 @id=1507", 2000},
    };
    for (const Form& form : forms) {
        EXPECT_LE(Visits(doc, form.query, result), form.mostVisits) << platform::ToUtf8(std::wstring(form.query));
        EXPECT_EQ(form.expected, result);
    }
    // A change of the tree: the next query walks it again and sees the change, the one after it
    // reads the names again.
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(S_OK, doc->get_documentElement(&root));
    CComPtr<IXMLDOMElement> tail;
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"tail"), &tail));
    ASSERT_EQ(S_OK, tail->setAttribute(CComBSTR(L"id"), CComVariant(L"t2")));
    CComPtr<IXMLDOMNode> head;
    ASSERT_EQ(S_OK, doc->selectSingleNode(CComBSTR(L"/list/head"), &head));
    // The new tail goes in front of head, so it was made last but must be listed first: the result
    // follows the tree, not the order of creation.
    ASSERT_EQ(S_OK, root->insertBefore(tail, CComVariant(head.p), nullptr));
    EXPECT_GT(Visits(doc, L"//tail", result), 4000u);
    EXPECT_EQ(L"tail#t2 tail#t", result);
    Visits(doc, L"//tail", result);
    EXPECT_LE(Visits(doc, L"//tail", result), 2u);
    EXPECT_EQ(L"tail#t2 tail#t", result);
    // The head pointer still holds a reference, so the node lives on outside the tree. Three
    // queries follow, so that it has to be missing from the walk, from the making of the index and
    // from the reading of it.
    ASSERT_EQ(S_OK, root->removeChild(head, nullptr));
    EXPECT_EQ(L"", Select(doc, L"//head"));
    EXPECT_EQ(L"", Select(doc, L"//head"));
    EXPECT_EQ(L"", Select(doc, L"//head"));
    // An attribute added to an element of the tree is found by name.
    CComPtr<IXMLDOMNode> item;
    // Indexes count from 0 and among the item elements, so head is not counted and item[3] is the
    // one with id 3.
    ASSERT_EQ(S_OK, doc->selectSingleNode(CComBSTR(L"/list/item[3]"), &item));
    // Changes an attribute without adding or removing a child; an index that followed changes of
    // children alone would miss the id 3 expected below.
    ASSERT_EQ(S_OK, CComQIPtr<IXMLDOMElement>(item)->setAttribute(CComBSTR(L"flag"), CComVariant(L"1")));
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(L"@id=3 @id=7 @id=507 @id=1007 @id=1507", Select(doc, L"//*[@flag='1']/@id")) << "pass " << pass;
}

TEST(Selection, EmptySelectionNamespacesKeepNamesAsWritten)
{
    // dt is the prefix the document uses, but kFdtCommon does not declare it, so the first query
    // is refused. Once the namespaces are taken away, the same text matches the prefix as written.
    CComPtr<IXMLDOMDocument2> doc = Load(kOtherPrefix, kFdtCommon);
    EXPECT_EQ(L"!", Select(doc, L"//dt:VersionInformation"));
    ASSERT_EQ(S_OK, doc->setProperty(CComBSTR(L"SelectionNamespaces"), CComVariant(L"")));
    EXPECT_EQ(L"dt:VersionInformation", Select(doc, L"//dt:VersionInformation"));
}

TEST(Selection, RefusedSelectionNamespacesLeaveTheOldOnes)
{
    CComPtr<IXMLDOMDocument2> doc = Load(kOtherPrefix, kFdtCommon);
    // One value lacks its quotes, the other declares something that is not an xmlns. After both
    // refusals the property must read back as first set, down to its trailing blank, and the fdt
    // prefix must still find the element that the document writes as dt.
    EXPECT_EQ(E_FAIL, doc->setProperty(CComBSTR(L"SelectionNamespaces"), CComVariant(L"xmlns:a=unquoted")));
    EXPECT_EQ(E_FAIL, doc->setProperty(CComBSTR(L"SelectionNamespaces"), CComVariant(L"prefix:a='x'")));
    CComVariant value;
    ASSERT_EQ(S_OK, doc->getProperty(CComBSTR(L"SelectionNamespaces"), &value));
    EXPECT_EQ(std::wstring(kFdtCommon), platform::ToWString(value.bstrVal));
    EXPECT_EQ(L"@name=Other", Select(doc, L"//fdt:VersionInformation/@name"));
}

TEST(Selection, XPathLanguageCountsFromOneAndMatchesByNamespace)
{
    // In XPath a name without prefix means no namespace, so the default namespace of the document
    // needs a prefix here, p. In the default language unprefixed steps do match these elements, as
    // the kParameters rows show.
    CComPtr<IXMLDOMDocument2> doc =
        Load(kParameters, L"xmlns:p='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
    ASSERT_EQ(S_OK, doc->setProperty(CComBSTR(L"SelectionLanguage"), CComVariant(L"XPath")));
    // Counted from 1, [1] is the first type, t1. The kCases row with kFdtCommon gets t2 from the
    // same index.
    EXPECT_EQ(L"fdt:DtmDeviceType#t1", Select(doc, L"//p:DtmDeviceTypes/fdt:DtmDeviceType[1]"));
    EXPECT_EQ(L"", Select(doc, L"/FDT")); // the root is in a namespace
    EXPECT_EQ(L"@fdt:tag=PV", Select(doc, L"/p:FDT/p:FDTChannel[1]/@fdt:tag"));
    EXPECT_EQ(E_FAIL, doc->setProperty(CComBSTR(L"SelectionLanguage"), CComVariant(L"XQuery")));
}

TEST(Selection, ResultsOfNestedElementsComeInDocumentOrderOnce)
{
    CComPtr<IXMLDOMDocument2> doc =
        Load(L"<r><g id='1'><g id='2'><i id='a'/></g><i id='b'/></g><g id='3'><i id='c'/></g></r>");
    // Going from g to g would meet the i with id b, under g 1, before the one with id a, under the
    // nested g 2, so the results have to be put in document order. With //g//i the node a is
    // reached from both g 1 and g 2 and must appear once.
    EXPECT_EQ(L"i#a i#b i#c", Select(doc, L"//g/i"));
    EXPECT_EQ(L"i#a i#b i#c", Select(doc, L"//g//i"));
    EXPECT_EQ(L"g#1 g#2 g#3", Select(doc, L"//i/.."));
    EXPECT_EQ(L"i#a i#b", Select(doc, L"//g[0]/i")); // the first g of each parent

    // Positions count per parent, and the results of all parents come in document order.
    CComPtr<IXMLDOMDocument2> tree = Load(L"<r><a><c/><d/></a><b/><e/></r>");
    // The second child of a is d and that of r is b; d comes first since its parent a stands
    // before b.
    EXPECT_EQ(L"d b", Select(tree, L"//*[1]"));
    // The first step keeps r, a and c, each the first child of its parent. The first child of r is
    // a and that of a is c; c has none.
    EXPECT_EQ(L"a c", Select(tree, L"//*[0]/*[0]"));
}

TEST(Selection, OneQueryTextFollowsTheSelectionSettingsOfEachDocument)
{
    // The three elements share the local name e and differ in namespace. The prefix x is written
    // on the third alone, where it stands for urn:c, so each setting of x picks a different
    // element.
    const wchar_t* const xml = L"<r xmlns:a='urn:a' xmlns:b='urn:b'><a:e id='1'/><b:e id='2'/><x:e id='3' "
                               L"xmlns:x='urn:c'/></r>";
    CComPtr<IXMLDOMDocument2> first = Load(xml, L"xmlns:x='urn:a'");
    CComPtr<IXMLDOMDocument2> second = Load(xml, L"xmlns:x='urn:b'");
    CComPtr<IXMLDOMDocument2> plain = Load(xml);
    // If a parsed query were kept by its text alone, one document would get the binding of
    // another. The second round asks again after all three settings have been used.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(L"a:e#1", Select(first, L"//x:e"));
        EXPECT_EQ(L"b:e#2", Select(second, L"//x:e"));
        EXPECT_EQ(L"x:e#3", Select(plain, L"//x:e")); // names as written
    }
    ASSERT_EQ(S_OK, first->setProperty(CComBSTR(L"SelectionNamespaces"), CComVariant(L"xmlns:x='urn:b'")));
    EXPECT_EQ(L"b:e#2", Select(first, L"//x:e"));
    ASSERT_EQ(S_OK, second->setProperty(CComBSTR(L"SelectionLanguage"), CComVariant(L"XPath")));
    // Both documents now bind x to urn:b, so the language alone makes the difference: [1] is the
    // first b:e in XPath and the second, which does not exist, in the other.
    EXPECT_EQ(L"b:e#2", Select(second, L"//x:e[1]"));
    EXPECT_EQ(L"", Select(first, L"//x:e[1]")); // counted from 0 there
}

TEST(Selection, CopiedNodesAreFoundByTheirNames)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><item id='1' fdt:tag='A' xmlns:fdt='urn:fdt'/></r>");
    CComPtr<IXMLDOMNode> item;
    ASSERT_EQ(S_OK, doc->selectSingleNode(CComBSTR(L"/r/item"), &item));
    CComPtr<IXMLDOMNode> copy;
    // The copy is deep and has no parent yet, so queries can find it after appendChild, not
    // before.
    ASSERT_EQ(S_OK, item->cloneNode(VARIANT_TRUE, &copy));
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(S_OK, doc->get_documentElement(&root));
    ASSERT_EQ(S_OK, root->appendChild(copy, nullptr));
    EXPECT_EQ(L"@fdt:tag=A @fdt:tag=A", Select(doc, L"//item/@fdt:tag"));
    // Original and copy have equal names and values but are two nodes, so the union lists both,
    // each followed by its own attribute.
    EXPECT_EQ(L"item#1 @fdt:tag=A item#1 @fdt:tag=A", Select(doc, L"//item|//@fdt:tag"));
}

TEST(Selection, DeeplyNestedQueriesAreRefused)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r/>");
    // A parser that went one call deeper for each parenthesis without a limit could exhaust the
    // stack at 5,000. The limit itself is left open: 4 levels must pass.
    std::wstring query = std::wstring(5000, L'(') + L"/r" + std::wstring(5000, L')');
    EXPECT_EQ(L"!", Select(doc, query));
    EXPECT_EQ(L"r", Select(doc, L"((((/r))))"));
}

TEST(Selection, DecimalNumbersUnderACommaLocale)
{
    testlocale::CommaLocale locale;
    ZELK_REQUIRE_COMMA_LOCALE(locale);
    CComPtr<IXMLDOMDocument2> doc = Load(L"<R><V id='a' v='1.25'/><V id='b' v='2.5'/><V id='c' v='1,75'/></R>");
    ASSERT_TRUE(doc);
    // 1.25 is below 1.5, and 1,75 is no number in a query whatever the locale. A conversion that
    // followed the locale would read it as 1.75 and could select c.
    EXPECT_EQ(L"V#b", Select(doc, L"//V[@v > 1.5]"));
    EXPECT_EQ(L"V#a", Select(doc, L"//V[@v = 1.25]"));
}

TEST(Selection, ModifiedTreesAreSeenByLaterQueries)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><a/></r>");
    CComPtr<IXMLDOMElement> b;
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"b"), &b));
    CComPtr<IXMLDOMElement> root;
    doc->get_documentElement(&root);
    // createElement makes b for this document but leaves it outside the tree; appendChild puts it
    // after a, the order expected below.
    ASSERT_EQ(S_OK, root->appendChild(b, nullptr));
    EXPECT_EQ(L"a b", Select(doc, L"/r/*"));
}

} // namespace
