// The FDT version extenders: which outgoing calls each FDT version permits in which state, and
// the tag filters that make outgoing documents acceptable to an FDT 1.2 frame.
#include "dtmframework/documents/FdtVersionExtender.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <gtest/gtest.h>

using namespace documents_test;

namespace {

// A status whose state the tests set directly. The extenders keep a pointer to it and ask for the
// state at each check, so a change takes effect without building a new extender. The object must
// outlive the extender.
class StateStatus : public IDTMStatus {
public:
    DtmState GetState() override { return state; }
    _bstr_t GetTag() override { return L"TAG"; }
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}
    DtmState state = DtmStateUp;
};

CComPtr<IXMLDOMDocument2> Parse(const _bstr_t& xml)
{
    return GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
}

// Parses the text anew on each call, so the tests see what a filter wrote back into the string and
// not a tree it worked on. The text has to be well formed.
LONG Count(const _bstr_t& xml, const wchar_t* query)
{
    CComPtr<IXMLDOMNodeList> list;
    Parse(xml)->selectNodes(_bstr_t(query).GetBSTR(), &list);
    LONG length = 0;
    list->get_length(&length);
    return length;
}

_bstr_t Attribute(const _bstr_t& xml, const wchar_t* query, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(Parse(xml), query, name, false);
}

// The copies keep the order of logging, so back() is the latest record of that level.
std::vector<Record> AtLevel(const CapturingLogger& logger, LONG level)
{
    std::vector<Record> found;
    for (const Record& r : logger.records)
        if (r.level == level)
            found.push_back(r);
    return found;
}

} // namespace

TEST(FdtVersionExtenderTest, Fdt12AllowsEveryCallInEveryState)
{
    StateStatus status;
    CFdtVersionExtender_1_2 extender(&status);
    // The version numbers are 0 for FDT 1.2 and 1 for FDT 1.2.1.
    EXPECT_EQ(0, extender.GetFdtVersion());
    // The loops count through the enumerations, which relies on their values running from 0 up to
    // the count without gaps.
    for (LONG state = 0; state < DtmStateCount; ++state) {
        status.state = static_cast<DtmState>(state);
        for (LONG condition = 0; condition < FdtConditionCount; ++condition)
            EXPECT_TRUE(extender.IsConditionAllowed(static_cast<FdtCondition>(condition)));
    }
}

TEST(FdtVersionExtenderTest, Fdt121FollowsThePermissionTable)
{
    StateStatus status;
    CFdtVersionExtender_1_2_1 extender(&status);
    EXPECT_EQ(1, extender.GetFdtVersion());
    // The allowed states of a few rows, as bits of the state numbers.
    struct Row {
        // Bit n of the mask stands for the state with number n. For example, 0x5FC has bits 2 to 8
        // and 10 set, so the call is permitted in those eight states, while 1u << 7 permits state
        // 7 alone.
        FdtCondition condition;
        unsigned allowed;
    };
    const Row rows[] = {
        {FdtConditionGetXMLSchemaPath, 0x5FC},   {FdtConditionLockDataSet, 0x5F0},
        {FdtConditionOnUploadFinished, 1u << 7}, {FdtConditionOnPreparedToRelease, 1u << 11},
        {FdtConditionBulkData, 0x5F4},           {FdtConditionOnOnlineStateChanged, 0x5C0},
        {FdtConditionOnReadResponse, 0x580},     {FdtConditionTopology, 0x5E0},
        {FdtConditionOnErrorMessage, 0x5FC},     {FdtConditionOnDownloadFinished, 1u << 7},
    };
    for (const Row& row : rows) {
        // The mask is rebuilt by asking the extender once per state. Comparing whole masks finds a
        // state that is wrongly permitted as well as one that is wrongly refused.
        unsigned allowed = 0;
        for (LONG state = 0; state < DtmStateCount; ++state) {
            status.state = static_cast<DtmState>(state);
            if (extender.IsConditionAllowed(row.condition))
                allowed |= 1u << state;
        }
        EXPECT_EQ(row.allowed, allowed) << extender.GetConditionName(row.condition).utf8();
    }
    // No call at all in Up, NewCreated or Destroyed.
    for (DtmState state : {DtmStateUp, DtmStateNewCreated, DtmStateDestroyed}) {
        status.state = state;
        for (LONG condition = 0; condition < FdtConditionCount; ++condition)
            EXPECT_FALSE(extender.IsConditionAllowed(static_cast<FdtCondition>(condition)));
    }
}

TEST(FdtVersionExtenderTest, RefusedOutgoingCallNamesTheCallAndTheState)
{
    StateStatus status;
    status.state = DtmStateConfigured;
    CFdtVersionExtender_1_2_1 extender(&status);
    // The error text joins the name of the refused call with the name of the current state, so
    // both name lists are checked here too.
    const CBaseException error = CatchFramework([&] { extender.VerifyCondition(FdtConditionOnUploadFinished); });
    EXPECT_EQ(525, error.GetErrorCode());
    EXPECT_EQ(L"IDtmEvents::OnUploadFinished [State:Configured]", error.GetMessage().wstr());
    // Online is the one state that the table permits for this call, bit 7 in the mask of the test
    // above. The same extender now accepts the call because it reads the state again.
    status.state = DtmStateOnline;
    EXPECT_FALSE(CatchFramework([&] { extender.VerifyCondition(FdtConditionOnUploadFinished); }).IsSet());

    // With the same status and state that FDT 1.2.1 refused, the FDT 1.2 extender raises nothing.
    CFdtVersionExtender_1_2 fdt12(&status);
    status.state = DtmStateConfigured;
    EXPECT_FALSE(CatchFramework([&] { fdt12.VerifyCondition(FdtConditionOnUploadFinished); }).IsSet());
    // A value without a name gets a placeholder text and not an error, so a message can still be
    // built for it.
    EXPECT_EQ(L"? Unknown Condition ?", fdt12.GetConditionName(static_cast<FdtCondition>(30)).wstr());
    EXPECT_EQ(L"IFdtContainer::GetXMLSchemaPath", fdt12.GetConditionName(FdtConditionGetXMLSchemaPath).wstr());
}

TEST(FdtVersionExtenderTest, UnknownVersionFallsBackToFdt12)
{
    CapturingLogger logger;
    StateStatus status;
    // The logger has to be installed before this call, since Create itself writes the records
    // checked below. Version 7 is unknown and yields the FDT 1.2 extender with exactly one
    // warning.
    auto unknown = CFdtVersionExtenderBase::Create(7, &status);
    EXPECT_EQ(0, unknown->GetFdtVersion());
    ASSERT_EQ(1u, AtLevel(logger, LOG_LEVEL_WARNING).size());
    EXPECT_EQ(L"Unknown Fdt Version, fall back to 1.2", AtLevel(logger, LOG_LEVEL_WARNING)[0].message);
    EXPECT_EQ(L"Running in Fdt 1.2", AtLevel(logger, LOG_LEVEL_LIBRARY_TRACE).back().message);
    EXPECT_EQ(1, CFdtVersionExtenderBase::Create(1, &status)->GetFdtVersion());
    EXPECT_EQ(L"Running in Fdt 1.2.1", AtLevel(logger, LOG_LEVEL_LIBRARY_TRACE).back().message);
}

TEST(XMLTagFilterTest, Fdt121FilterChangesNothing)
{
    CapturingLogger logger;
    StateStatus status;
    CFdtVersionExtender_1_2_1 extender(&status);
    // The second text cannot be parsed. It must still come back as it was and without a log
    // record, which shows that this filter does not try to read the document. The FDT 1.2 filter
    // logs an error for such text, as the next test shows.
    for (const wchar_t* text : {L"<FDT fdt:modifiedInDevice='1'/>", L"<not well formed"}) {
        _bstr_t xml = text;
        extender.GetTagFilter().FilterParameterDocument(xml);
        extender.GetTagFilter().FilterInformationDocument(xml);
        extender.GetTagFilter().FilterFunctionsDocument(xml);
        EXPECT_EQ(text, xml.wstr());
    }
    EXPECT_TRUE(logger.records.empty());
}

TEST(XMLTagFilterTest, MalformedTextComesBackUnchanged)
{
    CapturingLogger logger;
    CXMLTagFilter_1_2 filter(nullptr);
    _bstr_t xml = L"<FDT><DtmDevice>";
    filter.FilterParameterDocument(xml);
    EXPECT_EQ(L"<FDT><DtmDevice>", xml.wstr());
    // The single error record is the only sign of the failure. No exception reaches the caller,
    // who goes on with the unfiltered text.
    EXPECT_EQ(1u, logger.Errors().size());
}

TEST(XMLTagFilterTest, ParameterDocumentLosesWhatFdt12DoesNotKnow)
{
    CapturingLogger logger;
    CXMLTagFilter_1_2 filter(nullptr);
    // One document offers a target for each edit checked below: attributes to drop, elements to
    // drop, and repeated or alternative elements of which one may stay.
    _bstr_t xml = L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                  L"fdt:modifiedInDevice='1'><fdt:DtmDeviceType dtmDevTypeID='X'/>"
                  L"<DtmDevice><fdt:ChannelReferences><fdt:ChannelReference idref='c'><fdt:ChannelInformation/>"
                  L"</fdt:ChannelReference></fdt:ChannelReferences>"
                  L"<BusInformation n='1' fdt:busCategory='b'><UserDefinedBus/><SlaveAddress/>"
                  L"<fdt:BusRedundancy/></BusInformation><BusInformation n='2'/><BusInformation n='3'/>"
                  L"<fdt:SemanticInformation/><fdt:LowerRawValue/><fdt:LowerRange><fdt:StringData/>"
                  L"<fdt:NumberData/></fdt:LowerRange></DtmDevice></FDT>";
    filter.FilterParameterDocument(xml);
    EXPECT_EQ(0, Count(xml, L"//FDT/@fdt:modifiedInDevice"));
    EXPECT_EQ(0, Count(xml, L"//fdt:DtmDeviceType/@dtmDevTypeID"));
    EXPECT_EQ(0, Count(xml, L"//fdt:ChannelInformation"));
    // The reference survives the removal of the channel information inside it.
    EXPECT_EQ(1, Count(xml, L"//fdt:ChannelReference"));
    // Of the three elements numbered 1 to 3 the first is kept, which the next check confirms by
    // its number.
    EXPECT_EQ(1, Count(xml, L"//BusInformation"));
    EXPECT_EQ(L"1", Attribute(xml, L"//BusInformation", L"n").wstr());
    EXPECT_EQ(0, Count(xml, L"//BusInformation/@fdt:busCategory"));
    EXPECT_EQ(0, Count(xml, L"//fdt:BusRedundancy"));
    // The first of the bus kinds in document order stays.
    EXPECT_EQ(1, Count(xml, L"//BusInformation/UserDefinedBus"));
    EXPECT_EQ(0, Count(xml, L"//BusInformation/SlaveAddress"));
    EXPECT_EQ(0, Count(xml, L"(//fdt:SemanticInformation|//fdt:LowerRawValue|//fdt:StringData)"));
    // The range offered both a text and a number. The text form goes and the number stays, so the
    // range keeps a value.
    EXPECT_EQ(1, Count(xml, L"//fdt:LowerRange/fdt:NumberData"));
    // The two extra BusInformation elements and the extra bus kind are warnings.
    EXPECT_EQ(3u, AtLevel(logger, LOG_LEVEL_WARNING).size());
    EXPECT_TRUE(logger.Errors().empty());
}

TEST(XMLTagFilterTest, MissingElementForAnEditIsLoggedAndTheOtherEditsRun)
{
    CapturingLogger logger;
    CXMLTagFilter_1_2 filter(nullptr);
    // The root is not FDT, so an edit that needs that element finds nothing to work on. This costs
    // one error record, and the removal of SemanticInformation happens all the same.
    _bstr_t xml = L"<Other><fdt:SemanticInformation xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/></Other>";
    filter.FilterParameterDocument(xml);
    EXPECT_EQ(0, Count(xml, L"//fdt:SemanticInformation"));
    EXPECT_EQ(1u, logger.Errors().size());

    // Removing an attribute that is not there still reports the removal.
    logger.records.clear();
    CComPtr<IXMLDOMDocument2> document = Parse(L"<FDT/>");
    CComPtr<IXMLDOMNode> root = documents_detail::SelectFirst(document, L"//FDT");
    // Called directly to check the wording of the record: the attribute name, the name of the node
    // and the document name passed in all appear in it.
    filter.RemoveXMLAttribute(root, L"absent", L"Doc", LOG_LEVEL_INFO);
    ASSERT_EQ(1u, logger.records.size());
    EXPECT_EQ(L"Removed attribute \"absent\" from node \"FDT\" in Doc", logger.records[0].message);
}

TEST(XMLTagFilterTest, StandardFunctionsOfFdt121BecomePlainFunctions)
{
    CXMLTagFilter_1_2 filter(nullptr);
    // The functions carry the ids 1, 2 and 4, and the one with id 2 is a StandardFunction. The two
    // groups after them differ in their application id, which decides whether a group is
    // converted.
    _bstr_t xml =
        L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
        L"defaultFunctionId='3'><Functions moduleId='m'><Function functionId='1'/>"
        L"<StandardFunction functionId='2' printableStandardFunction='true'>"
        L"<appId:ApplicationId applicationId='fdtCalibration'/></StandardFunction>"
        L"<Function functionId='4'><appId:FDTApplicationIds><appId:ApplicationId applicationId='fdtIdentify'/>"
        L"<appId:ApplicationId applicationId='fdtObserve'/></appId:FDTApplicationIds></Function></Functions>"
        L"<StandardFunctions moduleId='n'><appId:ApplicationId applicationId='fdtDiagnosis'/>"
        L"</StandardFunctions><StandardFunctions><appId:ApplicationId applicationId='fdtMainOperation'/>"
        L"</StandardFunctions></FDT>";
    filter.FilterFunctionsDocument(xml);
    EXPECT_EQ(0, Count(xml, L"//@defaultFunctionId"));
    EXPECT_EQ(0, Count(xml, L"//@moduleId"));
    // In its place among its siblings: the second child of Functions.
    EXPECT_EQ(L"2", Attribute(xml, L"//Functions/*[1]", L"functionId").wstr());
    // Positions in these queries count from zero. The children are the functions 1, 2 and 4 in
    // that order, so [1] selects the one with id 2.
    EXPECT_EQ(1, Count(xml, L"//Functions/Function[1][@functionId='2']"));
    EXPECT_EQ(1, Count(xml, L"//Function[@functionId='2']"));
    // The new function takes its label from the application id of the old element, and its
    // printable attribute from printableStandardFunction.
    EXPECT_EQ(L"fdtCalibration", Attribute(xml, L"//Function[@functionId='2']", L"label").wstr());
    EXPECT_EQ(L"true", Attribute(xml, L"//Function[@functionId='2']", L"printable").wstr());
    // The sources of label and printable must be gone, because the plain function would otherwise
    // carry the same information twice.
    EXPECT_EQ(0, Count(xml, L"//Function[@functionId='2']/@printableStandardFunction"));
    EXPECT_EQ(0, Count(xml, L"//Function[@functionId='2']/appId:ApplicationId"));
    EXPECT_EQ(0, Count(xml, L"//StandardFunction"));
    // The FDT 1.2.1 id of a plain function goes, the other stays.
    EXPECT_EQ(1, Count(xml, L"//Function/appId:FDTApplicationIds/appId:ApplicationId"));
    // A group of a known application id stays; one of FDT 1.2.1 becomes Functions.
    EXPECT_EQ(1, Count(xml, L"//StandardFunctions"));
    // The converted group also gets its application id as label. The group with fdtDiagnosis keeps
    // its element name and loses just its moduleId.
    EXPECT_EQ(1, Count(xml, L"//Functions[@label='fdtMainOperation']"));
}

TEST(XMLTagFilterTest, DeviceTypeEdits)
{
    CXMLTagFilter_1_2 filter(nullptr);
    // The icons and classification put into a device type, and what must be left of them after
    // filtering.
    struct Case {
        const wchar_t* children;
        const wchar_t* classification;
        LONG icons;
        const wchar_t* keptIconPath;
        bool keptIconHasState;
    };
    // An icon without a state is preferred, so b stays although a comes first. When each icon has
    // a state, the first one stays and loses its state. The last row shows that a device type
    // without icons gets none.
    const Case cases[] = {
        {L"<fdt:DeviceIcon deviceGraphicState='error' path='a'/><fdt:DeviceIcon path='b'/>"
         L"<fdt:DeviceIcon deviceGraphicState='ok' path='c'/>",
         L"analyser", 1, L"b", false},
        {L"<fdt:DeviceIcon deviceGraphicState='error' path='a'/><fdt:DeviceIcon deviceGraphicState='ok' path='c'/>",
         L"pressure", 1, L"a", false},
        {L"", L"pressure", 0, L"", false},
    };
    for (const Case& c : cases) {
        // Each row is wrapped in the same device type, whose fixed attributes and elements must be
        // filtered alike in all rows.
        _bstr_t xml =
            _bstr_t(L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:DtmDeviceType classificationId='") +
            c.classification + L"' deviceTypeInformationPath='p' dtmDevTypeIDVersion='1'>" + c.children +
            L"<fdt:DtmDocuments n='1'/><fdt:DtmDocuments n='2'/><fdt:DeviceBitmap/>"
            L"<fdt:DataSetFormats/></fdt:DtmDeviceType></FDT>";
        filter.FilterParameterDocument(xml);
        // Adds the filtered document to the message of a failed check, which tells the rows apart.
        SCOPED_TRACE(xml.utf8());
        // The attribute is removed or kept by its value: pressure stays, analyser goes.
        EXPECT_EQ(_bstr_t(c.classification) == L"pressure" ? 1 : 0, Count(xml, L"//@classificationId"));
        EXPECT_EQ(0, Count(xml, L"//@deviceTypeInformationPath|//@dtmDevTypeIDVersion"));
        EXPECT_EQ(c.icons, Count(xml, L"//fdt:DeviceIcon"));
        // The row without icons has no path to compare.
        if (c.icons) {
            EXPECT_EQ(c.keptIconPath, Attribute(xml, L"//fdt:DeviceIcon", L"path").wstr());
            EXPECT_EQ(0, Count(xml, L"//fdt:DeviceIcon/@deviceGraphicState"));
        }
        // Here the last of the two elements stays, unlike BusInformation, where the first one
        // does.
        EXPECT_EQ(1, Count(xml, L"//fdt:DtmDocuments"));
        EXPECT_EQ(L"2", Attribute(xml, L"//fdt:DtmDocuments", L"n").wstr());
        EXPECT_EQ(0, Count(xml, L"//fdt:DeviceBitmap|//fdt:DataSetFormats"));
    }
}

TEST(XMLTagFilterTest, InformationDocumentKeepsItsVersionElement)
{
    CXMLTagFilter_1_2 filter(nullptr);
    _bstr_t xml = L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmInfo><FDTVersion major='1' minor='2' "
                  L"release='1' build='0'/><DtmSchemaPaths/><DtmDeviceTypes><fdt:DtmDeviceType dtmDevTypeID='x'/>"
                  L"<fdt:DtmDeviceType dtmDevTypeID='y'/></DtmDeviceTypes></DtmInfo></FDT>";
    filter.FilterInformationDocument(xml);
    // The element survives with major and minor, while release and build are taken off it.
    EXPECT_EQ(1, Count(xml, L"//FDTVersion[@major='1'][@minor='2']"));
    EXPECT_EQ(0, Count(xml, L"//FDTVersion/@release|//FDTVersion/@build|//DtmSchemaPaths"));
    // Both device types stay and both lose their id, so the edit reaches each match and does not
    // stop at the first.
    EXPECT_EQ(2, Count(xml, L"//fdt:DtmDeviceType"));
    EXPECT_EQ(0, Count(xml, L"//@dtmDevTypeID"));
}
