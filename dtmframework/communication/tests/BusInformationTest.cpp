// The bus information of the parameter documents: HART slave address and Profibus bus address.
#include "dtmframework/HART/SlaveAddressInfo.h"
#include "dtmframework/Profibus/MasterSlaveBusInfo.h"
#include "dtmframework/communication/UserDefinedBusInfos.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include "dtmframework/communication/tests/ErrorCode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const wchar_t* const kHart = L"036D1498-387B-11D4-86E1-00E0987270B9";
const wchar_t* const kProfibus = L"036D1499-387B-11D4-86E1-00E0987270B9";

// Puts an unrelated element before BusInformation, so the parser has to find it by name and not by
// position. The attribute text is pasted in as given, which lets a case leave the address out or
// spoil it.
std::wstring SlaveDocument(const std::wstring& attributes)
{
    return L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
           L"<Other/><BusInformation><SlaveAddress " +
           attributes + L"/></BusInformation></FDT>";
}

// Each case starts from the clean address 5. An accepted document replaces it and marks the object
// dirty, a refused one must leave both the 5 and the clean state.
TEST(SlaveAddressInfo, ParseKeepsAnyUnsignedAddressAsWrittenAndRefusesWhatIsNoNumber)
{
    struct Case {
        std::wstring document;
        WORD code;
        const wchar_t* message;
        const wchar_t* stored;
    };
    // A document without BusInformation is accepted and empties the address. A SlaveAddress
    // element without its slaveAddress attribute is refused with 558, an address text that does
    // not convert with 550, and XML that is not well-formed with 526. 4294967295 is 2^32 - 1, so
    // the next number is the first one out of range.
    const Case cases[] = {
        {SlaveDocument(L"slaveAddress='7' fdt:readAccess='r' fdt:writeAccess='w'"), 0, L"", L"7"},
        {SlaveDocument(L"slaveAddress='07'"), 0, L"", L"07"},
        {SlaveDocument(L"slaveAddress='63'"), 0, L"", L"63"},
        {L"<FDT><Other/></FDT>", 0, L"", L""},
        // Stored streams and frame documents may hold any 32-bit address; only its use is checked.
        {SlaveDocument(L"slaveAddress='64'"), 0, L"", L"64"},
        {SlaveDocument(L"slaveAddress='255'"), 0, L"", L"255"},
        {SlaveDocument(L"slaveAddress='300'"), 0, L"", L"300"},
        {SlaveDocument(L"slaveAddress='4294967295'"), 0, L"", L"4294967295"},
        {SlaveDocument(L"slaveAddress='4294967296'"), 550, L"Value is out of range", L"5"},
        {SlaveDocument(L"slaveAddress='-1'"), 550, L"Input format is not valid", L"5"},
        {SlaveDocument(L"slaveAddress='1x'"), 550, L"Input format is not valid", L"5"},
        {SlaveDocument(L"slaveAddress=''"), 550, L"Input is empty", L"5"},
        {SlaveDocument(L"slaveAddress='99999999999'"), 550, L"Value is out of range", L"5"},
        {SlaveDocument(L"fdt:readAccess='r'"), 558, nullptr, L"5"},
        {L"<FDT><BusInformation>", 526, nullptr, L"5"},
    };
    for (const Case& c : cases) {
        Testing::ScopedCapturingLogger logger;
        CSlaveAddressInfo info;
        info.SetSlaveAddress(5);
        info.ResetDirty();
        std::wstring message;
        EXPECT_EQ(comm_test::ErrorCodeOf([&] { info.Parse(c.document.c_str()); }, &message), c.code) << c.document;
        // A null message means that the case fixes the code but not the wording.
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.document;
        }
        // A refused text leaves the object as it was, clean or dirty.
        const _bstr_t written = info.BuildXML();
        // The quotes on both sides belong to the search text, so a stored 07 cannot pass for an
        // expected 7.
        EXPECT_NE(written.wstr().find(std::wstring(L"slaveAddress=\"") + c.stored + L"\""), std::wstring::npos)
            << c.document << " -> " << written.wstr().size();
        EXPECT_EQ(info.IsDirty(), c.code == 0) << c.document;
    }
}

// The fdt namespace is declared only when an access right is written, and an empty right counts as
// absent. The text 07 is written back with its zero although the number read from it is 7.
TEST(SlaveAddressInfo, BuildXmlWritesTheAccessRightsOnlyWhenThere)
{
    CSlaveAddressInfo info;
    EXPECT_EQ(info.BuildXML().wstr(),
              L"<BusInformation xmlns=\"x-schema:DTMParameterSchema.xml\"><SlaveAddress slaveAddress=\"\"/>"
              L"</BusInformation>");
    info.Parse(SlaveDocument(L"slaveAddress='07' fdt:readAccess='r' fdt:writeAccess=''").c_str());
    EXPECT_EQ(info.BuildXML().wstr(),
              L"<BusInformation xmlns=\"x-schema:DTMParameterSchema.xml\" "
              L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><SlaveAddress slaveAddress=\"07\" fdt:readAccess=\"r\"/>"
              L"</BusInformation>");
    EXPECT_EQ(info.GetSlaveAddress(), 7);
    // The written text reads back into an equal object; the cloned node is the same element.
    CSlaveAddressInfo again;
    // ReadFromXML leaves the object clean, whereas Parse marks it dirty.
    again.ReadFromXML(info.WriteToXML());
    EXPECT_FALSE(again.IsDirty());
    EXPECT_TRUE(again.IsEqual(&info));
    CComPtr<IXMLDOMNode> node = info.GetClonedNode();
    ASSERT_TRUE(node);
    BSTR xml = nullptr;
    node->get_xml(&xml);
    // Passing false makes the _bstr_t take over the string that get_xml allocated, so it is freed
    // here without a copy.
    EXPECT_EQ(_bstr_t(xml, false).wstr(), info.BuildXML().wstr());
}

TEST(SlaveAddressInfo, SetSlaveAddressStoresWhatReadsBackAndMarksChanges)
{
    CSlaveAddressInfo info;
    // The first call turns the empty address into 0, which is a change; the flag is reset so that
    // the second call shows the effect of an equal value alone.
    info.SetSlaveAddress(0);
    info.ResetDirty();
    info.SetSlaveAddress(0);
    EXPECT_FALSE(info.IsDirty()) << "the same address is no change";
    info.SetSlaveAddress(12);
    EXPECT_TRUE(info.IsDirty());
    EXPECT_EQ(info.GetSlaveAddress(), 12);
    // An address a document brought in is taken over as it is.
    info.SetSlaveAddress(200);
    EXPECT_EQ(info.GetSlaveAddress(), 200);
    info.ResetDirty();
    // The refusal comes before anything is stored: the address stays 200 and the flag stays clean.
    EXPECT_THROW(info.SetSlaveAddress(-1), std::out_of_range) << "its text would not read back";
    EXPECT_EQ(info.GetSlaveAddress(), 200);
    EXPECT_FALSE(info.IsDirty());
}

TEST(SlaveAddressInfo, AnAddressBeyondOneByteIsRefusedWhereItIsRead)
{
    Testing::ScopedCapturingLogger logger;
    CSlaveAddressInfo info;
    // 300 passes the reader because it fits 32 bits. It is the conversion in GetSlaveAddress that
    // refuses it, so a document with a large address can still be loaded and saved.
    info.ReadFromXML(SlaveDocument(L"slaveAddress='300'").c_str());
    EXPECT_FALSE(info.IsDirty());
    std::wstring message;
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { info.GetSlaveAddress(); }, &message), 550);
    EXPECT_EQ(message, L"Value is out of range");
    // It is written back unchanged.
    EXPECT_NE(info.BuildXML().wstr().find(L"slaveAddress=\"300\""), std::wstring::npos);
}

// Access rights do not count, and the texts are compared rather than the numbers, so 7 and 07
// differ although both read as 7.
TEST(SlaveAddressInfo, EqualityComparesTheAddressTextsOnly)
{
    Testing::ScopedCapturingLogger logger;
    CSlaveAddressInfo a;
    a.Parse(SlaveDocument(L"slaveAddress='7' fdt:readAccess='x'").c_str());
    CSlaveAddressInfo b;
    b.Parse(SlaveDocument(L"slaveAddress='7'").c_str());
    CSlaveAddressInfo c;
    c.Parse(SlaveDocument(L"slaveAddress='07'").c_str());
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(&c));
    std::unique_ptr<CBusInformation> clone(c.Clone());
    // c is dirty from its Parse, and the clone is expected to be dirty as well.
    EXPECT_TRUE(clone->IsDirty());
    EXPECT_TRUE(clone->IsEqual(&c));
    // An object of another bus type or a null pointer compares unequal instead of failing.
    CMasterSlaveBusInfo other;
    EXPECT_FALSE(a.IsEqual(&other));
    EXPECT_FALSE(a.IsEqual(nullptr));
}

// Declares the fdt prefix because some cases pass fdt:readAccess or fdt:writeAccess, and an
// undeclared prefix would make the text fail to load.
std::wstring MasterDocument(const std::wstring& attributes)
{
    return L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><BusInformation><MasterSlaveBus " + attributes +
           L"/></BusInformation></FDT>";
}

// The address is kept as a number here, so 007 is written as 7; the HART address keeps its text.
// As with that address, a missing BusInformation clears the values. A BusInformation without a
// MasterSlaveBus is an error.
TEST(MasterSlaveBusInfo, ParseStoresTheCanonicalBusAddress)
{
    struct Case {
        std::wstring document;
        WORD code;
        const wchar_t* written;
    };
    // The configuration part may be empty but not absent: the former is stored, the latter gives
    // 558.
    const Case cases[] = {
        {MasterDocument(L"busAddress='007' busMasterConfigurationPart='AB'"), 0,
         L"<MasterSlaveBus busAddress=\"7\" busMasterConfigurationPart=\"AB\"/>"},
        {MasterDocument(L"busAddress='3' busMasterConfigurationPart='' fdt:writeAccess='w'"), 0,
         L"<MasterSlaveBus busAddress=\"3\" busMasterConfigurationPart=\"\" fdt:writeAccess=\"w\"/>"},
        {L"<FDT/>", 0, L"<MasterSlaveBus busAddress=\"\" busMasterConfigurationPart=\"\"/>"},
        {L"<FDT><BusInformation/></FDT>", 558, L"busAddress=\"9\""},
        {MasterDocument(L"busAddress='3'"), 558, L"busAddress=\"9\""},
        {MasterDocument(L"busAddress='x' busMasterConfigurationPart='AB'"), 550, L"busAddress=\"9\""},
    };
    for (const Case& c : cases) {
        Testing::ScopedCapturingLogger logger;
        CMasterSlaveBusInfo info;
        // Gives the object the address 9 first, so that a refused document can be seen to leave
        // it.
        info.Parse(MasterDocument(L"busAddress='9' busMasterConfigurationPart='C'").c_str());
        EXPECT_EQ(comm_test::ErrorCodeOf([&] { info.Parse(c.document.c_str()); }), c.code) << c.document;
        EXPECT_NE(info.BuildXML().wstr().find(c.written), std::wstring::npos) << info.BuildXML().wstr();
    }
}

// The configuration part is compared with case, so AB and ab differ. Comparing with an address of
// 300 does not throw: the result is unequal and a log record is left.
TEST(MasterSlaveBusInfo, EqualityComparesAddressNumberAndConfigurationPart)
{
    Testing::ScopedCapturingLogger logger;
    CMasterSlaveBusInfo a;
    a.Parse(MasterDocument(L"busAddress='7' busMasterConfigurationPart='AB' fdt:readAccess='r'").c_str());
    std::unique_ptr<CBusInformation> clone(a.Clone());
    EXPECT_TRUE(a.IsEqual(clone.get()));
    CMasterSlaveBusInfo b;
    b.Parse(MasterDocument(L"busAddress='7' busMasterConfigurationPart='ab'").c_str());
    EXPECT_FALSE(a.IsEqual(&b));
    CMasterSlaveBusInfo large;
    large.Parse(MasterDocument(L"busAddress='300' busMasterConfigurationPart='AB'").c_str());
    EXPECT_FALSE(a.IsEqual(&large)) << "an address beyond 255 is logged and unequal";
    EXPECT_FALSE(logger.Records().empty());
}

// Built-in protocols are found whatever the case of their letters, while registered texts must
// agree exactly. An empty, unknown or shortened identifier gives null.
TEST(BusInformationFactory, TheProtocolChoosesTheObject)
{
    std::unique_ptr<CBusInformation> hart(CreateBusInformationForProtocols(L"036d1498-387b-11d4-86e1-00e0987270b9"));
    EXPECT_NE(dynamic_cast<CSlaveAddressInfo*>(hart.get()), nullptr);
    std::unique_ptr<CBusInformation> profibus(CreateBusInformationForProtocols(kProfibus));
    EXPECT_NE(dynamic_cast<CMasterSlaveBusInfo*>(profibus.get()), nullptr);
    EXPECT_EQ(CreateBusInformationForProtocols(L""), nullptr);
    EXPECT_EQ(CreateBusInformationForProtocols(L"036D1497-387B-11D4-86E1-00E0987270B9"), nullptr);
    EXPECT_EQ(CreateBusInformationForProtocols(std::wstring(kHart).substr(1).c_str()), nullptr);

    auto prototype = std::make_unique<CSlaveAddressInfo>();
    prototype->SetSlaveAddress(9);
    // The registry lives as long as the process, so this prototype stays there for the tests that
    // run later; another test should use a key of its own.
    CUserDefinedBusInfos::GetInstance().Add(L"my-bus", std::move(prototype));
    std::unique_ptr<CBusInformation> made(CreateBusInformationForProtocols(L"my-bus"));
    ASSERT_NE(dynamic_cast<CSlaveAddressInfo*>(made.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CSlaveAddressInfo*>(made.get())->GetSlaveAddress(), 9);
    // The factory hands out an object of its own, which the caller deletes; the prototype stays
    // with the registry.
    EXPECT_NE(made.get(), CUserDefinedBusInfos::GetInstance().Find(L"my-bus"));
    EXPECT_EQ(CreateBusInformationForProtocols(L"MY-BUS"), nullptr) << "registered keys are exact";
}

} // namespace
