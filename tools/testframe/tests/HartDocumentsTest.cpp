// The frame's HART communication documents: reading data-exchange requests and writing answers
// that the frame's own schemas accept.
#include "tools/testframe/HartDocuments.h"
#include "platform/xml/XmlDom.h"
#include "tools/testframe/FrameInstallation.h"

#include <gtest/gtest.h>

#include <string>

using namespace testframe;

namespace {

// Tests the documents in both directions. Request texts are read into a structure or refused with
// a reason; answers are built from a simulated reply, queried by path and then validated against
// the schema files the frame installs. The head below opens the FDT element and binds both
// namespaces, so whatever is appended to it has to close that element itself.
const std::wstring kHead = L"<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                           L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

// Loads the document validating against the frame's schemas: "valid" and the document, or the
// parse error's reason.
std::wstring Validate(const std::wstring& xml, IXMLDOMDocument2** loaded = nullptr)
{
    CComPtr<IXMLDOMSchemaCollection> cache;
    EXPECT_EQ(platform::xml::CreateSchemaCache(&cache), S_OK);
    // Each key has to equal a namespace the documents declare, prefix "x-schema:" included,
    // because that is how the parser finds the schema for an element.
    for (const wchar_t* name : {L"FDTHARTCommunicationSchema.xml", L"FDTDataTypesSchema.xml"}) {
        const auto path = CFrameInstallation::DataFolder() / "schemas" / name;
        EXPECT_EQ(cache->add(_bstr_t(std::wstring(L"x-schema:") + name), _variant_t(path.c_str())), S_OK) << path;
    }
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_EQ(platform::xml::CreateDOMDocument(&document), S_OK);
    // A plain VARIANT that only borrows the pointer: it takes no reference and is never cleared,
    // so cache has to outlive the call.
    VARIANT schemas{};
    schemas.vt = VT_UNKNOWN;
    schemas.punkVal = cache.p;
    // Has to come before loadXML, since validation happens during loading.
    EXPECT_EQ(document->putref_schemas(schemas), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    document->loadXML(_bstr_t(xml), &ok);
    if (ok == VARIANT_TRUE) {
        // Detach passes the reference on to the caller, who then has to release it. Without a
        // receiver the smart pointer frees the document here.
        if (loaded)
            *loaded = document.Detach();
        return L"valid";
    }
    CComPtr<IXMLDOMParseError> error;
    document->get_parseError(&error);
    _bstr_t reason;
    error->get_reason(reason.GetAddress());
    // The prefix keeps this text different from "valid" even when the parser gives no reason,
    // which the tests for refused documents rely on.
    return L"invalid: " + reason.wstr();
}

} // namespace

TEST(HartDocuments, DataExchangeRequestGivesCommandBytesAndReference)
{
    DataExchangeRequest request;
    std::wstring reason;
    ASSERT_TRUE(ReadDataExchangeRequest(kHead +
                                            L"<DataExchangeRequest commandNumber=\"3\" communicationReference=\"R1\">"
                                            L"<fdt:CommunicationData byteArray=\"0A0b\"/></DataExchangeRequest></FDT>",
                                        &request, &reason))
        << reason;
    EXPECT_EQ(request.commandNumber, 3);
    // Upper and lower case digits are both accepted, two per byte: "0A0b" gives 0x0A and 0x0B.
    EXPECT_EQ(request.data, (std::vector<BYTE>{0x0A, 0x0B}));
    EXPECT_EQ(request.communicationReference, L"R1");

    // Reuses the filled structure, so the reader has to clear the two bytes of the first request.
    // 255 is the highest command number taken, and a request without CommunicationData is one with
    // no data.
    ASSERT_TRUE(ReadDataExchangeRequest(
        kHead + L"<DataExchangeRequest commandNumber=\"255\" communicationReference=\"R\"/></FDT>", &request, &reason));
    EXPECT_EQ(request.commandNumber, 255);
    EXPECT_TRUE(request.data.empty());
}

TEST(HartDocuments, RequestsThatAreNoDataExchangeAreRefusedWithTheReason)
{
    // The command number has to be present, decimal and within 0 to 255: 256 and -1 lie just
    // outside, and "0x3" is not decimal. The byte arrays fail for an odd count of digits and for
    // characters that are not hexadecimal.
    const struct {
        std::wstring xml;
        const wchar_t* reason;
    } cases[] = {
        {L"<FDT><DataExchangeRequest commandNumber=\"3\"", L"not well-formed"},
        {kHead + L"<ConnectRequest/></FDT>", L"no DataExchangeRequest"},
        {kHead + L"<DataExchangeRequest communicationReference=\"R\"/></FDT>", L"command number"},
        {kHead + L"<DataExchangeRequest commandNumber=\"256\"/></FDT>", L"command number"},
        {kHead + L"<DataExchangeRequest commandNumber=\"-1\"/></FDT>", L"command number"},
        {kHead + L"<DataExchangeRequest commandNumber=\"0x3\"/></FDT>", L"command number"},
        {kHead + L"<DataExchangeRequest commandNumber=\"3\"><fdt:CommunicationData byteArray=\"0A0\"/>"
                 L"</DataExchangeRequest></FDT>",
         L"byte array"},
        {kHead + L"<DataExchangeRequest commandNumber=\"3\"><fdt:CommunicationData byteArray=\"GG\"/>"
                 L"</DataExchangeRequest></FDT>",
         L"byte array"},
    };
    for (const auto& c : cases) {
        DataExchangeRequest request;
        std::wstring reason;
        EXPECT_FALSE(ReadDataExchangeRequest(c.xml, &request, &reason)) << c.xml;
        // Looks for a part of the reason only, so its wording may change around these words.
        EXPECT_NE(reason.find(c.reason), std::wstring::npos) << reason;
    }
}

TEST(HartDocuments, AnswersCarryTheDeviceReplyAndPassTheSchemas)
{
    simhart::SimReply reply;
    reply.commandByte = 13;
    reply.data = {0x01, 0xAB};
    reply.responseCode = 6;
    reply.deviceStatus = 0x40;
    // The angle brackets in the reference test the escaping: unescaped they would break the
    // document, and read back by path they have to come out unchanged.
    const std::wstring response = DataExchangeResponse(L"R<1>", reply);
    EXPECT_EQ(SelectText(response, L"//DataExchangeResponse/@commandNumber"), L"13");
    EXPECT_EQ(SelectText(response, L"//@communicationReference"), L"R<1>");
    EXPECT_EQ(SelectText(response, L"//fdt:CommunicationData/@byteArray"), L"01AB");
    // The status byte is written in decimal, so 0x40 becomes 64, while the data bytes are written
    // as hexadecimal pairs.
    EXPECT_EQ(SelectText(response, L"//Status/@deviceStatus"), L"64");
    EXPECT_EQ(SelectText(response, L"//Status/CommandResponse/@value"), L"6");
    EXPECT_EQ(Validate(response), L"valid");

    // The same code 6 now has to move from CommandResponse to CommunicationStatus, and with no
    // data no byteArray may be found.
    reply.isResponseCode = false;
    reply.data.clear();
    const std::wstring failed = DataExchangeResponse(L"R", reply);
    EXPECT_EQ(SelectText(failed, L"//Status/CommunicationStatus/@value"), L"6");
    EXPECT_EQ(SelectText(failed, L"//Status/CommandResponse/@value"), L"");
    EXPECT_EQ(SelectText(failed, L"//@byteArray"), L"");
    EXPECT_EQ(Validate(failed), L"valid");

    EXPECT_EQ(Validate(ConnectResponse(L"C1")), L"valid");
    EXPECT_EQ(SelectText(ConnectResponse(L"C1"), L"//@communicationReference"), L"C1");
    EXPECT_EQ(Validate(DisconnectResponse(L"C1")), L"valid");
    EXPECT_EQ(SelectText(CommunicationErrorResponse(L"timeout"), L"//@communicationError"), L"timeout");
    EXPECT_EQ(Validate(CommunicationErrorResponse(L"timeout")), L"valid");
}

TEST(HartDocuments, SchemasRefuseAnswersThatLackWhatTheDtmReads)
{
    // The counterpart to the checks above: if the schemas were not applied at all, each document
    // would count as valid and those checks would prove nothing. Here the status, the reference
    // and a permitted error word are missing in turn.
    EXPECT_NE(Validate(kHead + L"<DataExchangeResponse commandNumber=\"3\" communicationReference=\"R\"/></FDT>"),
              L"valid");
    EXPECT_NE(Validate(kHead + L"<ConnectResponse/></FDT>"), L"valid");
    EXPECT_NE(Validate(kHead + L"<fdt:CommunicationError communicationError=\"late\"/></FDT>"), L"valid");
}

TEST(HartDocuments, ParentVersionDocumentNamesTheVersion)
{
    // The second and fourth arguments differ from the others, so a mix-up in the order of minor or
    // build would show.
    const std::wstring document = ParentVersionDocument(1, 2, 1, 7);
    EXPECT_EQ(SelectText(document, L"//dtmInfo:FDTVersion/@minor"), L"2");
    EXPECT_EQ(SelectText(document, L"//dtmInfo:FDTVersion/@build"), L"7");
}

TEST(HartDocuments, DtmsSampleConnectRequestValidatesAndReceivesTheSchemaVersion)
{
    // The DTM learns the version of the communication documents from the default the schema adds.
    CComPtr<IXMLDOMDocument2> document;
    // Passes the address of the raw pointer inside the smart pointer, which has to be null at this
    // point; it then owns the reference that Validate detached.
    ASSERT_EQ(Validate(L"<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                       L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><ConnectRequest fdt:tag=\"tag\" "
                       L"fdt:systemTag=\"systag\"><ShortAddress shortAddress=\"1\"/></ConnectRequest></FDT>",
                       &document.p),
              L"valid");
    CComPtr<IXMLDOMNode> version;
    // selectSingleNode returns S_FALSE when nothing matches, so asking for S_OK also guards the
    // use of version below.
    ASSERT_EQ(document->selectSingleNode(_bstr_t(L"//FDT/@schemaVersion"), &version), S_OK);
    _bstr_t text;
    version->get_text(text.GetAddress());
    EXPECT_EQ(text.wstr(), L"1.21");

    // Shows that the schema limits the value as well as the structure: address 1 passed above, 300
    // does not.
    EXPECT_NE(Validate(kHead + L"<ConnectRequest><ShortAddress shortAddress=\"300\"/></ConnectRequest></FDT>"),
              L"valid");
}
