// The DTM parameter document: template, fill from the DTM's state, channel references, bus
// information, and acceptance by the frame's schemas after the FDT 1.2 tag filter.
#include "dtmframework/base/DTMBaseAccess.h"
#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/communication/BusInformation.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/FdtVersionExtender.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace documents_test;

namespace {

const wchar_t* const kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt='x-schema:FDTDataTypesSchema.xml' dtmDevTypeID='PELTO-1'>"
    L"<fdt:VersionInformation name='PELTO' vendor='Zelk' version='1.0' date='2026-01-01'/></fdt:DtmDeviceType>";

// A channel whose path, type and protocols are chosen by the test. The calls that return those
// three succeed; the remaining channel calls answer E_NOTIMPL.
class Channel : public platform::ComObject<IFdtChannel, IChannelConfiguration> {
public:
    Channel(const wchar_t* path, LONG type, const _bstr_t& protocols, bool configurable)
        : path_(path), type_(type), protocols_(protocols), configurable_(configurable)
    {
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // The class does derive from IChannelConfiguration, so the base class would hand it out.
        // Refusing it here lets one class stand for channels with and without a configuration. The
        // out pointer is set to null because COM asks for that when a query fails.
        if (!configurable_ && IsEqualIID(iid, IID_IChannelConfiguration)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(iid, object);
    }
    HRESULT GetChannelPath(BSTR* path) override
    {
        *path = _bstr_t(path_).copy();
        return S_OK;
    }
    HRESULT GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetChannelType(ULONG* type) override
    {
        *type = static_cast<ULONG>(type_);
        return S_OK;
    }
    HRESULT GetSupportedProtocolsXML(BSTR* protocols) override
    {
        *protocols = protocols_.copy();
        return S_OK;
    }
    HRESULT SetParameterXML(BSTR) override { return E_NOTIMPL; }
    HRESULT GetParameterXML(BSTR*) override { return E_NOTIMPL; }
    HRESULT IsChannelProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetChannelId(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelId(BSTR) override { return E_NOTIMPL; }
    HRESULT GetChannelTag(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelTag(BSTR) override { return E_NOTIMPL; }
    HRESULT AddSupportedProtocol(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT NotImplementedA() override { return E_NOTIMPL; }
    HRESULT NotImplementedB() override { return E_NOTIMPL; }

private:
    // Kept as a bare pointer, so the text must outlive the channel. The tests pass string
    // literals.
    const wchar_t* path_;
    LONG type_;
    _bstr_t protocols_;
    bool configurable_;
};

// One object plays the DTM's access, status, callback and channel administration at once. What the
// document asks for while it fills itself ends in the public fields below, so a test changes a
// field between two fills and looks at the difference in the text.
class Owner : public IDTMBaseAccess, public IDTMStatus, public IDTMBaseCallback, public IChannelAdministration {
public:
    // The test's own AddChannel below stands beside the interface's, not in its place.
    using IChannelAdministration::AddChannel;
    // The persistence manager receives this object's interfaces in the constructor body, when the
    // members are already constructed.
    Owner() : deviceType(kDeviceType, nullptr) { persistence.Initialize(this, nullptr, nullptr, this, nullptr); }
    ~Owner() override { ClearChannels(); }
    void ClearChannels()
    {
        // Slots may be null, because AddChannel stores a null as it comes.
        for (IFdtChannel* channel : channels)
            if (channel)
                channel->Release();
        channels.clear();
    }
    IDTMStatus* GetStatus() override { return this; }
    IDTMBaseCallback* GetCallback() override { return this; }
    CPersistenceManager* GetPersistenceManager() override { return &persistence; }
    CDeviceType* GetDeviceType() override { return &deviceType; }
    IChannelAdministration* GetChannelAdministration() override { return this; }

    LONG GetFdtVersion() override { return version; }
    LONG GetDataSetState() override { return dataSetState; }
    bool GetIsModifiedInDevice() override { return modified; }
    void SetIsModifiedInDevice(bool) override {}
    void SetDataSetState(LONG) override {}
    _bstr_t Callback_GetTag() override { return L"PT-101"; }
    // Adds nothing to the document and counts the call, so a test can tell how often a fill
    // reached the callback.
    void Callback_FillParameterDocument(CDTMParameterDocument*) override { ++fills; }

    LONG GetChannelCount() override { return static_cast<LONG>(channels.size()); }
    HRESULT GetChannel(LONG index, IFdtChannel** channel) override
    {
        // Channel numbers start at 1: with five channels 1 to 5 are accepted, 0 and 6 are refused,
        // and number 1 reads channels[0].
        if (index < 1 || index > GetChannelCount())
            return E_INVALIDARG;
        *channel = channels[index - 1];
        // A null slot is a channel that exists by count but cannot be fetched. For a real channel
        // the caller gets a reference of its own and has to release it.
        if (!*channel)
            return E_FAIL;
        (*channel)->AddRef();
        return S_OK;
    }
    // Takes a reference that ClearChannels gives back. A null is stored too and takes up a number.
    void AddChannel(Channel* channel)
    {
        if (channel)
            channel->AddRef();
        channels.push_back(channel);
    }

    CPersistenceManager persistence;
    CDeviceType deviceType;
    std::vector<IFdtChannel*> channels;
    // 0 stands for FDT 1.2 and 1 for FDT 1.2.1.
    LONG version = 0;
    LONG dataSetState = 0;
    bool modified = false;
    int fills = 0;
};

// Bus information reduced to one attribute, enough to tell which of two objects was written and
// whether it can be read back.
class SlaveAddress : public CBusInformation {
public:
    explicit SlaveAddress(const wchar_t* address) : address_(address) {}
    void Parse(const _bstr_t& text) override
    {
        address_ =
            CXMLUtilities::GetAttributeValue(GetXMLLoader()->LoadFromString(text, false, &g_NullNamespaceManager),
                                             L"//BusInformation/SlaveAddress", L"slaveAddress", true);
    }
    CComPtr<IXMLDOMNode> GetClonedNode() override
    {
        // A new document is parsed for each call, so the node handed out is not shared with an
        // earlier caller. The address goes into the text unescaped and must therefore be free of
        // quotes and markup.
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(
            _bstr_t(L"<BusInformation><SlaveAddress slaveAddress='") + address_ + L"'/></BusInformation>", false,
            &g_NullNamespaceManager);
        return documents_detail::SelectFirst(document, L"//BusInformation");
    }
    _bstr_t BuildXML() override { return L""; }
    bool IsEqual(CBusInformation*) override { return false; }
    CBusInformation* Clone() override { return nullptr; }
    _bstr_t address_;
};

// Parses the text anew, so the count describes what was serialized and not the document's live
// nodes. Positions in the queries of these tests start at 0: [0] is the first element and [1] the
// second.
LONG Count(const _bstr_t& xml, const wchar_t* query)
{
    CComPtr<IXMLDOMNodeList> list;
    GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager)->selectNodes(_bstr_t(query).GetBSTR(), &list);
    LONG length = 0;
    list->get_length(&length);
    return length;
}

_bstr_t Value(const _bstr_t& xml, const wchar_t* query)
{
    return CXMLUtilities::GetNodeValue(GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager), query,
                                       false);
}

class ParameterDocumentTest : public ::testing::Test {
protected:
    // Runs before each test, so that Validates has the schemas to check against.
    void SetUp() override { LoadSchemas(); }
    // The same golden text that CDeviceType::ExtractSupportedProtocols has to produce, so the
    // channels answer with protocols in the form the framework itself writes.
    _bstr_t Protocols() { return ReadGolden("SupportedProtocols.xml"); }
};

} // namespace

TEST_F(ParameterDocumentTest, TemplateWithoutOwnerIsReturnedAsLoaded)
{
    CapturingLogger logger;
    std::unique_ptr<CDTMParameterDocument> base(CDTMParameterDocument::Create());
    auto& document = static_cast<CDTMParameterDocumentImpl&>(*base);
    // Before Initialize, GetXML answers with an empty text instead of an error.
    EXPECT_EQ(L"", document.GetXML().wstr());
    // Pins the length of the built-in text, so an accidental edit of the template is noticed.
    EXPECT_EQ(256u, std::wstring(CDTMParameterDocumentImpl::Template()).size());
    // An empty text selects the built-in template. With a null owner there is no state to fill in,
    // so GetParameters has to return the template's own values.
    document.Initialize(nullptr, L"");
    const _bstr_t xml = document.GetParameters();
    EXPECT_EQ(L"persistent", Value(xml, L"//FDT/@fdt:storageState").wstr());
    EXPECT_EQ(L"default", Value(xml, L"//FDT/@fdt:dataSetState").wstr());
    // The device type element is there but has no child elements yet.
    EXPECT_EQ(1, Count(xml, L"//FDT/fdt:DtmDeviceType[not(*)]"));
    EXPECT_EQ(L"", document.GetTag().wstr());
    EXPECT_EQ(0, document.GetDataSetState());
    // A missing owner is an accepted case and must not leave a log record.
    EXPECT_TRUE(logger.records.empty());
}

// The built-in template is loaded at the document's first use: every use answers as with the
// template loaded at once, and a text loaded meanwhile replaces it.
TEST_F(ParameterDocumentTest, TheBuiltInTemplateIsLoadedAtTheFirstUse)
{
    CDTMParameterDocumentImpl loaded;
    // The comparison text comes from a document that was given the template explicitly and so
    // holds it right after Initialize.
    loaded.Initialize(nullptr, _bstr_t(CDTMParameterDocumentImpl::Template()));
    ASSERT_TRUE(loaded.HasDocument());
    const _bstr_t expected = loaded.GetXML();
    // The results are thrown away; what counts is that each of these calls, as the first one,
    // brings the template in.
    const std::pair<const char*, std::function<void(CDTMParameterDocumentImpl&)>> uses[] = {
        {"xml", [](CDTMParameterDocumentImpl& d) { d.GetXML(); }},
        {"tag", [](CDTMParameterDocumentImpl& d) { d.GetTag(); }},
        {"state", [](CDTMParameterDocumentImpl& d) { d.GetDataSetState(); }},
        {"document", [](CDTMParameterDocumentImpl& d) { d.GetDocument(); }},
        {"variables", [](CDTMParameterDocumentImpl& d) { d.HasExportedVariables(); }},
    };
    for (const auto& [what, use] : uses) {
        SCOPED_TRACE(what);
        CDTMParameterDocumentImpl document;
        document.Initialize(nullptr, L"");
        EXPECT_FALSE(document.HasDocument());
        use(document);
        // Asked before GetXML on the next line, since GetXML would itself load the template and
        // hide a use that did not.
        EXPECT_TRUE(document.HasDocument());
        EXPECT_EQ(expected, document.GetXML());
    }
    CDTMParameterDocumentImpl tagged;
    tagged.Initialize(nullptr, L"");
    // A setter as the first use has to load the template too, or there would be no element to take
    // the tag.
    tagged.SetTag(L"PT-101");
    EXPECT_EQ(L"PT-101", tagged.GetTag().wstr());
    // A text that does not load leaves no document, as it would after the template.
    CDTMParameterDocumentImpl refused;
    refused.Initialize(nullptr, L"");
    EXPECT_EQ(526, CatchFramework([&] { refused.LoadXML(L"<FDT"); }).GetErrorCode());
    // GetXML would load a template that was still waiting. The empty answer shows that the failed
    // LoadXML has ended the wait.
    EXPECT_EQ(L"", refused.GetXML().wstr());
}

TEST_F(ParameterDocumentTest, TypedAccessors)
{
    CDTMParameterDocumentImpl document;
    document.Initialize(nullptr, L"");
    // 7 has no word among the data set states. The call does not throw, and the document still
    // says 'default', which reads as 0.
    document.SetDataSetState(7);
    EXPECT_EQ(0, document.GetDataSetState());
    EXPECT_EQ(L"default", Value(document.GetXML(), L"//FDT/@fdt:dataSetState").wstr());
    document.SetDataSetState(3);
    EXPECT_EQ(3, document.GetDataSetState());
    EXPECT_FALSE(document.GetModifiedInDevice());
    document.SetModifiedInDevice(true);
    EXPECT_TRUE(document.GetModifiedInDevice());

    CDTMParameterDocumentImpl other;
    other.Initialize(nullptr, L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml' fdt:dataSetState='AllDataLoaded' "
                              L"fdt:modifiedInDevice='yes'><DtmDevice/></FDT>");
    // A state word that is not known reads as 0, the same number as 'default', and raises no
    // error.
    EXPECT_EQ(0, other.GetDataSetState());
    const _bstr_t before = other.GetXML();
    // DtmDevice has no fdt:tag here. SetTag does not create one: the text before and after is the
    // same.
    other.SetTag(L"ignored");
    EXPECT_EQ(before, other.GetXML());
    // The flag is stricter than the state: 'yes' is refused with an exception, where the unknown
    // state word above was read as 0.
    try {
        other.GetModifiedInDevice();
        ADD_FAILURE() << "a word other than the flag texts was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Input format is not valid", e.what());
    }

    // Without Initialize there is no template to fall back on. The two calls fail in different
    // ways: GetTag with the framework's error 551, HasExportedVariables with a COM error.
    CDTMParameterDocumentImpl empty;
    EXPECT_EQ(551, CatchFramework([&] { empty.GetTag(); }).GetErrorCode());
    EXPECT_THROW(empty.HasExportedVariables(), _com_error);
}

TEST_F(ParameterDocumentTest, FillWritesTheDtmState)
{
    Owner owner;
    CDTMParameterDocumentImpl document;
    document.Initialize(&owner, L"");
    // Set after Initialize, so the value can reach the text only if the fill asks the owner at the
    // time of GetParameters. State 1 is written as 'validModified'.
    owner.dataSetState = 1;
    _bstr_t xml = document.GetParameters();
    // The second fill works on the result of the first. It must replace the device type and not
    // add another, which the count of 1 below checks, while the callback is reached both times.
    xml = document.GetParameters();
    EXPECT_EQ(L"PT-101", document.GetTag().wstr());
    EXPECT_EQ(L"transient", Value(xml, L"//FDT/@fdt:storageState").wstr());
    EXPECT_EQ(L"validModified", Value(xml, L"//FDT/@fdt:dataSetState").wstr());
    EXPECT_EQ(1, Count(xml, L"//fdt:DtmDeviceType"));
    EXPECT_EQ(1, Count(xml, L"/FDT/*[0]/fdt:VersionInformation[@name='PELTO']"));
    // With version 0 and the flag unset the attribute is left out altogether, not written as a
    // zero.
    EXPECT_EQ(0, Count(xml, L"//@fdt:modifiedInDevice"));
    EXPECT_EQ(2, owner.fills);

    // The earlier fills gave 'transient'; once the persistence manager has been reset, the next
    // fill gives 'persistent'.
    owner.persistence.ResetDirty();
    owner.version = 1;
    owner.modified = true;
    xml = document.GetParameters();
    EXPECT_EQ(L"persistent", Value(xml, L"//FDT/@fdt:storageState").wstr());
    EXPECT_EQ(L"1", Value(xml, L"//FDT/@fdt:modifiedInDevice").wstr());
}

TEST_F(ParameterDocumentTest, ChannelReferences)
{
    Owner owner;
    // Five slots, one for each case: type 5, type 0, a null channel, a channel without protocols,
    // and one that hides its configuration interface.
    owner.AddChannel(new Channel(L"/DTM/Channels/HART", 5, Protocols(), true));
    owner.AddChannel(new Channel(L"plain", 0, Protocols(), true));
    owner.AddChannel(nullptr);
    owner.AddChannel(new Channel(L"a/noProtocols", 1, L"", true));
    owner.AddChannel(new Channel(L"a/noConfiguration", 1, Protocols(), false));
    CDTMParameterDocumentImpl document;
    document.Initialize(&owner, L"");
    // Filled twice, so that references added a second time would show in the counts.
    document.GetParameters();
    const _bstr_t xml = document.GetParameters();

    EXPECT_EQ(1, Count(xml, L"//DtmDevice/fdt:ChannelReferences"));
    // Five slots give four references: the null channel is passed over and the ones after it are
    // still handled.
    EXPECT_EQ(4, Count(xml, L"//fdt:ChannelReference"));
    // The idref is the last part of the channel path: '/DTM/Channels/HART' becomes 'HART', and
    // 'plain', which has no slash, stays whole.
    EXPECT_EQ(1, Count(xml, L"//fdt:ChannelReference[0][@idref='HART']"));
    EXPECT_EQ(1, Count(xml, L"//fdt:ChannelReference[1][@idref='plain']"));
    EXPECT_EQ(2, Count(xml, L"//fdt:ChannelReference[@idref='HART']/fdt:ChannelInformation/fdt:BusCategories/"
                            L"fdt:BusCategory"));
    EXPECT_EQ(L"A", Value(xml, L"//fdt:ChannelReference[@idref='HART']//fdt:BusCategory[0]/@busCategory").wstr());
    // Type 5 is written as two modes in this order. Type 0 gives none, yet its empty ChannelModes
    // element is still written.
    EXPECT_EQ(L"communication",
              Value(xml, L"//fdt:ChannelReference[@idref='HART']//fdt:ChannelMode[0]/@channelMode").wstr());
    EXPECT_EQ(L"processValue",
              Value(xml, L"//fdt:ChannelReference[@idref='HART']//fdt:ChannelMode[1]/@channelMode").wstr());
    EXPECT_EQ(0, Count(xml, L"//fdt:ChannelReference[@idref='plain']//fdt:ChannelMode"));
    EXPECT_EQ(1, Count(xml, L"//fdt:ChannelReference[@idref='plain']/fdt:ChannelInformation/fdt:ChannelModes"));
    // A channel that lacks protocols or a configuration keeps its reference but gets no
    // ChannelInformation below it.
    EXPECT_EQ(0, Count(xml, L"//fdt:ChannelReference[@idref='noProtocols']/*"));
    EXPECT_EQ(0, Count(xml, L"//fdt:ChannelReference[@idref='noConfiguration']/*"));
    EXPECT_TRUE(Validates(xml));

    // Without channels the references of the earlier fill disappear.
    owner.ClearChannels();
    EXPECT_EQ(0, Count(document.GetParameters(), L"//fdt:ChannelReferences"));
}

TEST_F(ParameterDocumentTest, ChannelsOfTheInternalTopologyAreNotReferencedAgain)
{
    Owner owner;
    owner.AddChannel(new Channel(L"x/first", 1, L"", true));
    // The apostrophe would end a quoted text inside a query, so this name checks that the search
    // for existing references copes with it.
    owner.AddChannel(new Channel(L"x/it's", 1, L"", true));
    CDTMParameterDocumentImpl document;
    // A text of its own takes the place of the template. It already refers to 'first' inside the
    // internal topology.
    document.Initialize(&owner,
                        L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                        L"fdt:storageState='persistent' fdt:dataSetState='default'><fdt:DtmDeviceType/>"
                        L"<DtmDevice fdt:tag=''><InternalTopology><fdt:ChannelReference idref='first'/>"
                        L"</InternalTopology></DtmDevice></FDT>");
    const _bstr_t xml = document.GetParameters();
    // The path goes through ChannelReferences, so the reference in the topology is not counted. Of
    // the two channels only the second is added.
    EXPECT_EQ(1, Count(xml, L"//fdt:ChannelReferences/fdt:ChannelReference"));
    EXPECT_EQ(L"it's", Value(xml, L"//fdt:ChannelReferences/fdt:ChannelReference/@idref").wstr());
}

TEST_F(ParameterDocumentTest, BusInformationIsReplacedAfterTheChannelReferences)
{
    Owner owner;
    owner.AddChannel(new Channel(L"c", 1, L"", true));
    CDTMParameterDocumentImpl document;
    document.Initialize(&owner, L"");
    // Filling first puts the channel references in place, so the bus information has something to
    // be ordered after.
    document.GetParameters();
    SlaveAddress first(L"3");
    SlaveAddress second(L"5");
    document.SetBusInformation(&first);
    document.SetBusInformation(&second);
    // Read with GetXML, which gives the text as it stands, where GetParameters would fill the
    // document again.
    const _bstr_t xml = document.GetXML();
    EXPECT_EQ(1, Count(xml, L"//BusInformation"));
    EXPECT_EQ(1, Count(xml, L"//DtmDevice/*[0]/fdt:ChannelReference"));
    EXPECT_EQ(1, Count(xml, L"//DtmDevice/*[1]/SlaveAddress"));
    // Starts empty, so the 5 can only have come from the document.
    SlaveAddress read(L"");
    document.GetBusInformation(&read);
    EXPECT_EQ(L"5", read.address_.wstr());
}

TEST_F(ParameterDocumentTest, FilledDocumentValidatesAndAnFdt12FrameAcceptsItFiltered)
{
    Owner owner;
    owner.version = 1;
    owner.AddChannel(new Channel(L"/HART", 1, Protocols(), true));
    CDTMParameterDocumentImpl document;
    document.Initialize(&owner, L"");
    SlaveAddress address(L"0");
    document.GetParameters();
    document.SetBusInformation(&address);
    _bstr_t xml = document.GetXML();
    ASSERT_TRUE(Validates(xml));

    // The FDT 1.2 frame's schemas.
    GetXMLLoader()->ResetSchemaCache();
    ASSERT_TRUE(GetXMLLoader()->AddSchemasFromFolder(_bstr_t((SchemaFolder() + "/fdt12").c_str()), false));
    // The control: if these schemas accepted the unfiltered text, the filter would prove nothing.
    // Both verdicts are kept and checked after the usual schemas are back.
    const bool refused = !Validates(xml);
    CFdtVersionExtender_1_2 extender(&owner);
    // The filter changes xml in place, so the checks from here on look at the filtered text.
    extender.GetTagFilter().FilterParameterDocument(xml);
    const ::testing::AssertionResult accepted = Validates(xml);
    GetXMLLoader()->ResetSchemaCache();
    ASSERT_TRUE(GetXMLLoader()->AddSchemasFromFolder(_bstr_t(SchemaFolder().c_str()), false));

    EXPECT_TRUE(refused);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(0, Count(xml, L"//fdt:ChannelInformation|//@dtmDevTypeID|//@fdt:modifiedInDevice"));
    // The filter takes out the information below a reference, not the reference itself.
    EXPECT_EQ(1, Count(xml, L"//fdt:ChannelReference[@idref='HART']"));
}
