// The DTM's parameters as a control of the frame sees them through IZelkParameterAccess: the
// ControlData of the offline and the online data set with each control kind, the view data of a
// list of controls, edited values and the small queries, with the DTM installed and driven by the
// test frame against the simulated transmitter.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "platform/win32/FilePaths.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

constexpr const wchar_t* kOnlineControl = L"ZELK_HART_PELTO_Online.UICtrl";
// The two data sets as the access interface numbers them: 1 selects the offline one, 0 the online
// one. Another number selects neither; an edit with 3 answers E_FAIL.
constexpr LONG kOffline = 1;
constexpr LONG kOnline = 0;

struct Description {
    HRESULT result;
    LONG kind;
    std::wstring controlData;
};

// Brings the DTM up with its online control open and the online data set read; the tests then ask
// through that control. Describe, Set and ViewData carry each call to the frame's thread and bring
// the answer back.
class FrameParameterAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        VARIANT_BOOL registered = VARIANT_FALSE;
        // The control has to be open before SetCommunication, because its presence makes the DTM
        // read the device at that point, and the wait for notification 142 relies on this reading.
        // The raw slot m_control.p is passed, so the smart pointer holds what OpenControl stores
        // there until TearDown.
        ASSERT_EQ(m_frame.OpenControl(kOnlineControl, L"<call/>", &m_control.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // The online control makes the DTM read the device's values into the online data set.
        ASSERT_TRUE(m_frame.WaitForNotification(L"142", L"success"));
    }
    // Releases the control on the frame's thread, where it is also called; left to the member's
    // destructor, that would happen on the test's own thread. GoogleTest runs TearDown even after
    // a failed assertion in SetUp, and Release on an empty CComPtr does nothing.
    void TearDown() override
    {
        m_frame.Thread().Run([this] {
            m_control.Release();
            return S_OK;
        });
    }

    // Returns the complete answer for one parameter. The lambda writes into a local by reference,
    // so the method depends on Run coming back only when the lambda has finished. The HRESULT of
    // the call travels in the result, not through Run.
    Description Describe(LONG uiKind, LONG viewId, LONG id)
    {
        // Starting values that no expected answer has, so a call that leaves its out arguments
        // alone shows up in the comparison.
        Description description{E_FAIL, -1, L""};
        m_frame.Thread().Run([&] {
            description.result =
                m_control->GetParameterDescription(uiKind, viewId, id, description.kind, description.controlData);
            return S_OK;
        });
        return description;
    }
    // Edits one value and returns the text the control answers. A refused text or an unknown
    // parameter comes back with S_OK and a sentence, a wrong data set number with E_FAIL and no
    // sentence. An empty text therefore means success only together with S_OK, which is why the
    // expected HRESULT is a parameter.
    std::wstring Set(LONG uiKind, LONG id, const std::wstring& value, HRESULT expected = S_OK)
    {
        std::wstring error;
        HRESULT hr = E_FAIL;
        m_frame.Thread().Run([&] {
            hr = m_control->SetEngineeringValue(uiKind, id, value, error);
            return S_OK;
        });
        EXPECT_EQ(hr, expected) << id;
        return error;
    }
    // Turns a ListOfControls document into a ViewData document. S_OK is expected even for a list
    // whose tag is refused, so callers must look at the text.
    std::wstring ViewData(LONG uiKind, const std::wstring& controls)
    {
        std::wstring viewData;
        m_frame.Thread().Run([&] {
            EXPECT_EQ(m_control->GetViewDataForControls(uiKind, controls, viewData), S_OK);
            return S_OK;
        });
        return viewData;
    }
    // The folder the DTM was installed into, with backslashes and a trailing one.
    std::wstring DtmFolder()
    {
        return platform::FromSystemPath(m_frame.Installation().InstalledDtm().parent_path().string()) + L"\\";
    }

    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    CComPtr<CFakeControl> m_control;
};

} // namespace

TEST_F(FrameParameterAccessTest, TheControlSeesTheParametersOfBothDataSetsWithTheirKinds)
{
    // Only the offline data set is edited, so parameter 511 has to show TANK 7 with modified 1
    // offline and the device's TANK 3 LEVEL with modified 0 online.
    ASSERT_EQ(Set(kOffline, 511, L"TANK 7"), L"");
    ASSERT_EQ(Set(kOffline, 512, L"2024-03-05"), L"");
    const std::wstring both = L" handling=\"ParameterHandlingBoth\" visible=\"1\"";
    struct Case {
        LONG uiKind;
        LONG view;
        LONG id;
        LONG kind;
        std::wstring controlData;
    };
    // The whole element is compared, so the order of attributes counts too. A negative id is
    // written as an unsigned 32-bit number: -254 becomes 4294967296 - 254 = 4294967042. The
    // write-only parameters 96 and 420 are described with an empty value. An id that does not
    // exist, 4711, still answers S_OK, with a bare element and kind 4.
    const Case cases[] = {
        {kOffline, 0, 511, 1,
         L"<ControlData tag=\"511\" name=\"descriptor\" label=\"Descriptor\" value=\"TANK 7\" unit=\"\" dynamic=\"0\" "
         L"available=\"1\" enabled=\"1\" modified=\"1\" parameterID=\"511\" tooltip=\"The discriptor.\" "
         L"simulated=\"0\"" +
             both + L" valueType=\"EPackedAscii\" stringLength=\"16\"/>"},
        {kOnline, 0, 511, 1,
         L"<ControlData tag=\"511\" name=\"descriptor\" label=\"Descriptor\" value=\"TANK 3 LEVEL\" unit=\"\" "
         L"dynamic=\"0\" available=\"1\" enabled=\"1\" modified=\"0\" parameterID=\"511\" tooltip=\"The "
         L"discriptor.\" simulated=\"0\"" +
             both + L" valueType=\"EPackedAscii\" stringLength=\"16\"/>"},
        {kOnline, 0, -254, 1,
         L"<ControlData tag=\"4294967042\" name=\"tag\" label=\"Tag\" value=\"PT-4711\" unit=\"\" dynamic=\"0\" "
         L"available=\"1\" enabled=\"1\" modified=\"0\" parameterID=\"4294967042\" tooltip=\"The tag of the device: "
         L"up to 8 packed ASCII characters.\" simulated=\"0\"" +
             both + L" valueType=\"EPackedAscii\" stringLength=\"8\"/>"},
        {kOffline, 0, 512, 6,
         L"<ControlData tag=\"512\" name=\"date\" label=\"Date\" value=\"2024-03-05\" unit=\"\" dynamic=\"0\" "
         L"available=\"1\" enabled=\"1\" modified=\"1\" parameterID=\"512\" tooltip=\"The date.\" simulated=\"0\"" +
             both + L" valueType=\"EDate\"/>"},
        {kOnline, 0, 96, 0,
         L"<ControlData tag=\"96\" name=\"simulate_bit_index\" label=\"Simulation bit index\" value=\"\" unit=\"\" "
         L"dynamic=\"0\" available=\"1\" enabled=\"1\" modified=\"0\" parameterID=\"96\" tooltip=\"The simulation "
         L"bit index.\" simulated=\"0\" handling=\"ParameterHandlingWrite\" visible=\"1\" valueType=\"EUInt8\" "
         L"min=\"0\" max=\"255\" editFormat=\"%u\"><Validator type=\"numericRange\" min=\"0\" max=\"255\"/>"
         L"</ControlData>"},
        {kOffline, 0, 420, 1,
         L"<ControlData tag=\"420\" name=\"v_wp_password\" label=\"Write protection password\" value=\"\" unit=\"\" "
         L"dynamic=\"0\" available=\"1\" enabled=\"1\" modified=\"0\" parameterID=\"420\" tooltip=\"The write "
         L"protection password.\" simulated=\"0\" handling=\"ParameterHandlingWrite\" visible=\"1\" "
         L"valueType=\"EAscii\" stringLength=\"4\"/>"},
        {kOnline, 0, 60000, 4,
         L"<ControlData tag=\"60000\" name=\"\" label=\"\" value=\"\" unit=\"\" dynamic=\"0\" available=\"1\" "
         L"enabled=\"1\" modified=\"0\" imagePath=\"" +
             DtmFolder() + L"Images\\PeltoPressure.png\" actionId=\"4294967295\"/>"},
        // A record (a collection) and a reference array are no primitive parameters.
        {kOnline, 0, 41000, 5,
         L"<ControlData tag=\"\" name=\"\" label=\"\" value=\"\" unit=\"\" dynamic=\"0\" available=\"1\" "
         L"enabled=\"1\" modified=\"0\"/>"},
        {kOnline, 0, 46008, 4,
         L"<ControlData tag=\"\" name=\"\" label=\"\" value=\"\" unit=\"\" dynamic=\"0\" available=\"1\" "
         L"enabled=\"1\" modified=\"0\"/>"},
        {kOnline, 0, 4711, 4, L"<ControlData />"},
    };
    // EXPECT keeps the loop going after a wrong row, and the trace names the row by data set and
    // id, for example 0/-254.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uiKind) + "/" + std::to_string(c.id));
        const Description description = Describe(c.uiKind, c.view, c.id);
        EXPECT_EQ(description.result, S_OK);
        EXPECT_EQ(description.controlData, c.controlData);
        EXPECT_EQ(description.kind, c.kind);
    }
}

TEST_F(FrameParameterAccessTest, ReadOnlyValuesStatusBitsAndViewLabelsAreDescribedAsTheControlsNeedThem)
{
    // 534 can only be read, hence enabled 0 and the read handling. Just fragments are searched, so
    // the value itself is left open.
    const Description percent = Describe(kOnline, 0, 534);
    EXPECT_EQ(percent.kind, 0);
    for (const wchar_t* part :
         {L" label=\"PV percent range\"", L" unit=\"Percent\"", L" enabled=\"0\"", L" refreshing=\"1\"",
          L" handling=\"ParameterHandlingRead\"", L" editFormat=\"%.2f\"", L"<Validator type=\"numericRange_double\""})
        EXPECT_NE(percent.controlData.find(part), std::wstring::npos) << part << "\n" << percent.controlData;
    EXPECT_EQ(Describe(kOffline, 0, 534).controlData.find(L"refreshing"), std::wstring::npos)
        << "the offline data set is not refreshed";

    // The status map the device holds classifies its bits as failures; bit 16 has no class of its own.
    const Description status = Describe(kOnline, 0, -256);
    EXPECT_EQ(status.kind, 3);
    for (const wchar_t* part : {L"<BitEnumerator label=", L" value=\"1\" tooltip=", L" status=\"failure\"/>",
                                L" value=\"16\" tooltip=", L" status=\"ok\"/>", L" value=\"128\" tooltip="})
        EXPECT_NE(status.controlData.find(part), std::wstring::npos) << part << "\n" << status.controlData;

    // The view id selects the label: in view 1005002 parameter 120 is called PV UNIT, with view 0
    // it shows its general label.
    EXPECT_NE(Describe(kOffline, 1005002, 120).controlData.find(L" label=\"PV UNIT\""), std::wstring::npos);
    EXPECT_NE(Describe(kOffline, 0, 120).controlData.find(L" label=\"Pressure units\""), std::wstring::npos);
    const std::wstring secret = Describe(kOnline, 0, 80001).controlData;
    // An empty value alone proves little, because the record 41000 also answers with value="". Its
    // tag is empty as well, so the filled tag shows that this parameter was really described.
    EXPECT_NE(secret.find(L"tag=\"80001\""), std::wstring::npos) << secret;
    EXPECT_NE(secret.find(L" value=\"\""), std::wstring::npos) << "a secret's value is never shown\n" << secret;
}

TEST_F(FrameParameterAccessTest, AListOfControlsShowsTheInstanceValueBesideTheOnlineOne)
{
    ASSERT_EQ(Set(kOffline, 511, L"TANK 7"), L"");
    // The same tag stands twice in an online list. The entry with showInstanceDatasetIcon takes
    // its value from the offline data set, the plain one from the online data set.
    const std::wstring viewData = ViewData(
        kOnline,
        L"<ListOfControls><Control tag='511' showInstanceDatasetIcon='1'/><Control tag='511'/></ListOfControls>");
    const size_t offline = viewData.find(L"value=\"TANK 7\"");
    const size_t online = viewData.find(L"value=\"TANK 3 LEVEL\"");
    ASSERT_NE(offline, std::wstring::npos) << viewData;
    ASSERT_NE(online, std::wstring::npos) << viewData;
    EXPECT_LT(offline, online) << "in the order of the list";
    // With start position 0, rfind can match only at the very beginning, so this is a starts-with
    // check.
    EXPECT_EQ(viewData.rfind(L"<ViewData preEditActionFlag=\"0\"><ControlData tag=\"511\"", 0), 0u) << viewData;
    // Describe takes -254 as a number, but as text in a list it is refused, and the answer is an
    // empty document, not an error code.
    EXPECT_EQ(ViewData(kOnline, L"<ListOfControls><Control tag='-254'/></ListOfControls>"), L"<ViewData />")
        << "a signed tag is refused";
}

TEST_F(FrameParameterAccessTest, EditedValuesAreAnsweredWithTheTextsOfTheLanguage)
{
    struct Case {
        LONG uiKind;
        LONG id;
        std::wstring value;
        HRESULT result;
        std::wstring answer;
    };
    // The rows build on each other: the first stores TANK 9 and the later ones must leave it in
    // place. The second text has 21 characters against 16 allowed. The third has only 6, so its
    // lower-case letters and the tilde are what packed ASCII refuses.
    const Case cases[] = {
        {kOffline, 511, L"TANK 9", S_OK, L""},
        {kOffline, 511, L"A DESCRIPTOR TOO LONG", S_OK, L"The text is too long: at most 16 characters are allowed."},
        {kOffline, 511, L"tank~9", S_OK,
         L"The text holds characters that packed ASCII cannot represent. Use upper-case letters, digits, blanks "
         L"and punctuation."},
        {kOnline, 4711, L"1", S_OK, L"The parameter does not exist."},
        {3, 511, L"X", E_FAIL, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToSystemPath(c.value));
        EXPECT_EQ(Set(c.uiKind, c.id, c.value, c.result), c.answer);
    }
    const std::wstring stored = Describe(kOffline, 0, 511).controlData;
    EXPECT_NE(stored.find(L"value=\"TANK 9\""), std::wstring::npos) << "the refused texts left the value\n" << stored;
}

TEST_F(FrameParameterAccessTest, TheSmallQueriesAnswerFromTheDataSetsAndTheFunctionCall)
{
    // Each variable starts with a value other than the expected one, so an out argument that is
    // never written fails its check.
    VARIANT_BOOL exists = VARIANT_FALSE, missing = VARIANT_TRUE;
    LONG dataSource = 99;
    ASSERT_EQ(m_frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
        // The queries are chained: the first failing HRESULT skips the rest and reaches the
        // ASSERT_EQ outside, so the three results are examined only when all calls succeeded.
        HRESULT hr = access->ParameterExists(kOffline, 511, &exists);
        if (SUCCEEDED(hr))
            hr = access->ParameterExists(kOnline, 4711, &missing);
        if (SUCCEEDED(hr))
            hr = access->GetDataSourceOfFunction(
                _bstr_t(L"<FDT xmlns:func=\"x-schema:DTMFunctionsSchema.xml\"><func:FDTFunctionCall "
                        L"func:functionId=\"2\"/></FDT>"),
                &dataSource);
        return hr;
    }),
              S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);
    EXPECT_EQ(missing, VARIANT_FALSE);
    EXPECT_EQ(dataSource, 1);
    EXPECT_EQ(m_frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
        BSTR text = nullptr;
        // The null pointer stands in the place of the kind. SysFreeString accepts null, so the
        // clean-up below holds whether or not the call stored a string.
        const HRESULT hr = access->GetParameterDescription(kOnline, 0, 511, nullptr, &text);
        SysFreeString(text);
        return hr;
    }),
              E_POINTER)
        << "the control kind is the caller's out argument";
}
