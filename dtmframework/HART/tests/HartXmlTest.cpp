// The FDT HART communication documents: the requests the DTM sends and the answers it reads.
#include "dtmframework/HART/HARTXMLBuilder.h"
#include "dtmframework/HART/HARTXMLExtractor.h"
#include "dtmframework/foundation/BaseException.h"

#include "dtmframework/communication/tests/ErrorCode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The builder's documents are compared as whole strings, so the declaration, the line break after
// it and the order of the two namespaces must match exactly.
const std::wstring kHead = L"<?xml version=\"1.0\"?>\r\n<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                           L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

SchemaVersion Version(LONG major, LONG minor, LONG release, LONG build)
{
    SchemaVersion version;
    version.Set(major, minor, release, build);
    return version;
}

// The system tag is written from schema version 1.2.1 on, and only when it is not empty. With
// "sys", version 1.2.0 gives just fdt:tag, while 1.2.1 gives fdt:tag and fdt:systemTag; version
// 2.0.0 with an empty tag gives fdt:tag alone again. An unset version, 0.0.0, counts as an old
// one.
TEST(HartXmlBuilder, ConnectRequestsForEachSchemaVersion)
{
    struct Case {
        SchemaVersion version;
        const wchar_t* systemTag;
        const wchar_t* body;
    };
    const Case cases[] = {
        {Version(0, 0, 0, 0), L"sys", L"<ConnectRequest fdt:tag=\"TT 1\"><ShortAddress shortAddress=\"15\"/>"},
        {Version(1, 2, 0, 0), L"sys", L"<ConnectRequest fdt:tag=\"TT 1\"><ShortAddress shortAddress=\"15\"/>"},
        {Version(1, 2, 1, 0), L"sys",
         L"<ConnectRequest fdt:tag=\"TT 1\" fdt:systemTag=\"sys\"><ShortAddress shortAddress=\"15\"/>"},
        {Version(2, 0, 0, 0), L"sys",
         L"<ConnectRequest fdt:tag=\"TT 1\" fdt:systemTag=\"sys\"><ShortAddress shortAddress=\"15\"/>"},
        {Version(2, 0, 0, 0), L"", L"<ConnectRequest fdt:tag=\"TT 1\"><ShortAddress shortAddress=\"15\"/>"},
    };
    for (const Case& c : cases) {
        CHartXMLBuilder builder;
        builder.SetSchemaVersion(c.version);
        EXPECT_EQ(builder.BuildConnectRequest(L"TT 1", 15, c.systemTag).wstr(),
                  kHead + c.body + L"</ConnectRequest></FDT>")
            << c.version.GetMajor() << "." << c.version.GetMinor() << "." << c.version.GetRelease();
    }
}

// The versions on both sides of the 1.2.1 limit must give the same text for disconnect, data
// exchange and abort; only the connect request depends on the version.
TEST(HartXmlBuilder, TheOtherRequestsDoNotDependOnTheVersion)
{
    for (const SchemaVersion& version : {Version(0, 0, 0, 0), Version(1, 2, 0, 0), Version(1, 2, 1, 0)}) {
        CHartXMLBuilder builder;
        builder.SetSchemaVersion(version);
        EXPECT_EQ(builder.BuildDisconnectRequest(L"R-1").wstr(),
                  kHead + L"<DisconnectRequest communicationReference=\"R-1\"/></FDT>");
        EXPECT_EQ(builder.BuildDataExchangeRequest(3, L"R-1", L"0A0B").wstr(),
                  kHead + L"<DataExchangeRequest commandNumber=\"3\" communicationReference=\"R-1\">"
                          L"<fdt:CommunicationData byteArray=\"0A0B\"/></DataExchangeRequest></FDT>");
        // Without bytes there is no CommunicationData child and the request element closes itself.
        // 255 is the highest command number that a BYTE holds.
        EXPECT_EQ(builder.BuildDataExchangeRequest(255, L"R-1", L"").wstr(),
                  kHead + L"<DataExchangeRequest commandNumber=\"255\" communicationReference=\"R-1\"/></FDT>");
        EXPECT_EQ(builder.BuildAbortRequest(L"R-1").wstr(), kHead + L"<Abort communicationReference=\"R-1\"/></FDT>");
    }
}

// Tags and references come from outside the builder and land inside attribute values in double
// quotes. A quote in them must not end the attribute, so a"<&'b becomes a&quot;&lt;&amp;'b. The
// apostrophe may stay, because it does not end a value in double quotes.
TEST(HartXmlBuilder, TextsFromOutsideAreEscapedAndShortAddressIsDecimal)
{
    CHartXMLBuilder builder;
    builder.SetSchemaVersion(Version(1, 2, 1, 0));
    const std::wstring connect = builder.BuildConnectRequest(L"a\"<&'b", 0, L"s\"/>").wstr();
    EXPECT_NE(connect.find(L"fdt:tag=\"a&quot;&lt;&amp;'b\""), std::wstring::npos) << connect;
    EXPECT_NE(connect.find(L"fdt:systemTag=\"s&quot;/&gt;\""), std::wstring::npos) << connect;
    EXPECT_NE(connect.find(L"shortAddress=\"0\""), std::wstring::npos);
    // Unescaped, this reference would close the Abort element and add an element of its own to the
    // request.
    EXPECT_NE(
        builder.BuildAbortRequest(L"x\"/><Evil/>").wstr().find(L"communicationReference=\"x&quot;/&gt;&lt;Evil/&gt;\""),
        std::wstring::npos);
}

// Unlike the requests, the answers built here have no XML declaration; the extractor has to load
// them without one.
const wchar_t* const kAnswerHead = L"<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                                   L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

std::wstring Answer(const std::wstring& body)
{
    return kAnswerHead + body + L"</FDT>";
}

// The expected status lists the device status, the response code flag and the code. A
// CommandResponse gives flag 1 and a CommunicationStatus flag 0: deviceStatus 16 with
// communication value 136 reads as 16, 0, 136. An answer without CommunicationData has empty bytes
// and is no error.
TEST(HartXmlExtractor, ReadsCommandNumberBytesAndStatus)
{
    struct Case {
        const wchar_t* body;
        BYTE command;
        const wchar_t* bytes;
        CDataExchangeStatus status;
    };
    const Case cases[] = {
        {L"<DataExchangeResponse commandNumber=\"3\" communicationReference=\"R\"><fdt:CommunicationData "
         L"byteArray=\"0A0B\"/><Status deviceStatus=\"64\"><CommandResponse value=\"0\"/></Status>"
         L"</DataExchangeResponse>",
         3,
         L"0A0B",
         {64, 1, 0}},
        {L"<DataExchangeResponse commandNumber=\"1\"><Status deviceStatus=\"0\"><CommandResponse value=\"32\"/>"
         L"</Status></DataExchangeResponse>",
         1,
         L"",
         {0, 1, 32}},
        {L"<DataExchangeResponse commandNumber=\"255\"><Status deviceStatus=\"16\"><CommunicationStatus "
         L"value=\"136\"/></Status></DataExchangeResponse>",
         255,
         L"",
         {16, 0, 136}},
        // Both children: the communication status decides, flag and code together.
        {L"<DataExchangeResponse commandNumber=\"2\"><Status deviceStatus=\"1\"><CommandResponse value=\"5\"/>"
         L"<CommunicationStatus value=\"7\"/></Status></DataExchangeResponse>",
         2,
         L"",
         {1, 0, 7}},
    };
    for (const Case& c : cases) {
        CHartXMLExtractor extractor;
        extractor.LoadXML(Answer(c.body));
        EXPECT_EQ(extractor.GetCommandNumber(), c.command) << c.body;
        EXPECT_EQ(extractor.GetByteArray().wstr(), c.bytes) << c.body;
        // No case expects 99, so a field that GetStatus did not write would show up in the
        // comparisons.
        CDataExchangeStatus status(99, 99, 99);
        extractor.GetStatus(status);
        EXPECT_EQ(status.m_deviceStatus, c.status.m_deviceStatus) << c.body;
        EXPECT_EQ(status.m_isResponseCode, c.status.m_isResponseCode) << c.body;
        EXPECT_EQ(status.m_code, c.status.m_code) << c.body;
    }
}

// A required part that is absent raises 545 with the XPath of that part as the message. In the
// table 0 means that the call must succeed, so a missing command number does not stop the status
// from being read, nor the other way round.
TEST(HartXmlExtractor, MissingOrBrokenPartsRaiseTheirErrorsAndLeaveTheStatus)
{
    // An extractor that has loaded no document answers 528, as the access object does without a
    // provider.
    CHartXMLExtractor unloaded;
    EXPECT_EQ(comm_test::ErrorCodeOf([&] { unloaded.GetByteArray(); }), 528);

    struct Case {
        const wchar_t* body;
        WORD commandError;
        WORD statusError;
        const wchar_t* missing;
    };
    const Case cases[] = {
        {L"<DataExchangeResponse><Status deviceStatus=\"0\"><CommandResponse value=\"0\"/></Status>"
         L"</DataExchangeResponse>",
         545, 0, L"//@commandNumber"},
        {L"<DataExchangeResponse commandNumber=\"1\"/>", 0, 545, L"//Status/@deviceStatus"},
        {L"<DataExchangeResponse commandNumber=\"1\"><Status deviceStatus=\"0\"/></DataExchangeResponse>", 0, 545,
         L"//Status/CommandResponse"},
        {L"<DataExchangeResponse commandNumber=\"256\"><Status deviceStatus=\"x\"><CommandResponse value=\"0\"/>"
         L"</Status></DataExchangeResponse>",
         0xFFFF, 0xFFFF, L""},
    };
    // The last case has both parts present but unreadable: 256 is one more than a BYTE holds and
    // "x" is no number. It expects 0xFFFF, and its message is not compared, since that is done for
    // 545 only.
    for (const Case& c : cases) {
        CHartXMLExtractor extractor;
        extractor.LoadXML(Answer(c.body));
        std::wstring message;
        EXPECT_EQ(comm_test::ErrorCodeOf([&] { extractor.GetCommandNumber(); }, &message), c.commandError) << c.body;
        if (c.commandError == 545) {
            EXPECT_EQ(message, c.missing);
        }
        CDataExchangeStatus status(7, 7, 7);
        EXPECT_EQ(comm_test::ErrorCodeOf([&] { extractor.GetStatus(status); }, &message), c.statusError) << c.body;
        if (c.statusError == 545) {
            EXPECT_EQ(message, c.missing);
        }
        // A failed read must not leave a half-written status, so the three markers have to be
        // unchanged, even where the device status itself could be read, as in the case without a
        // CommandResponse.
        if (c.statusError != 0) {
            EXPECT_EQ(status.m_deviceStatus, 7);
            EXPECT_EQ(status.m_isResponseCode, 7);
            EXPECT_EQ(status.m_code, 7);
        }
    }
}

// Loading replaces the held document only when it succeeds. After the truncated text is refused,
// the command number is still 9 from the first answer.
TEST(HartXmlExtractor, AnAnswerThatDoesNotLoadKeepsNothingAndIsRaised)
{
    CHartXMLExtractor extractor;
    extractor.LoadXML(Answer(L"<DataExchangeResponse commandNumber=\"9\"/>"));
    EXPECT_NE(comm_test::ErrorCodeOf([&] { extractor.LoadXML(L"<FDT><DataExchangeResponse commandNumber=\""); }), 0);
    EXPECT_EQ(extractor.GetCommandNumber(), 9);
    // No external entity is read while loading: the answer is refused or the entity stays unread.
    const WORD entity = comm_test::ErrorCodeOf([&] {
        extractor.LoadXML(L"<!DOCTYPE FDT [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          L"<FDT><DataExchangeResponse commandNumber=\"1\" byteArray=\"&x;\"/></FDT>");
    });
    // Both outcomes are accepted. A loaded document must not show the content of the entity's
    // file, for which "root" is the sign; a refused one must leave the answer with number 9 in
    // place, not the new number 1.
    if (entity == 0) {
        EXPECT_EQ(extractor.GetByteArray().wstr().find(L"root"), std::wstring::npos);
    } else {
        EXPECT_EQ(extractor.GetCommandNumber(), 9);
    }
}

} // namespace
