// The descriptors of an online control against the real DTM, installed and driven by the test frame
// against the simulated transmitter: an enumeration, a bit enumeration, packed-ASCII texts, a date
// and a float of the offline data set (UI kind 1) and of the device's (UI kind 2) agree with the
// ControlData documents the DTM answers, which are golden files here.
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "tools/common/GoldenText.h"
#include "tools/simhart/PeltoDeviceImage.h"
#include "tools/testframe/TestFrame.h"
#include "uiframework/editmodel/BitEnumParameterDescriptor.h"
#include "uiframework/editmodel/DateOrTimeParameterDescriptor.h"
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/ParameterDescriptionFactory.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace testframe;

namespace {

constexpr const wchar_t* kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"107\" deviceTypeId=\"233\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"2\"><fdt:VersionInformation name=\"PELTO\" "
    L"vendor=\"Zelk\" version=\"2\" date=\"2026-12-26\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\">"
    L"<fdt:CommunicationTypeEntry communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories>"
    L"</fdt:DtmDeviceType>";
constexpr const wchar_t* kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";
// The two data sets hold the same parameter ids, so a value is addressed by UI kind and id
// together.
constexpr LONG kOffline = 1;
constexpr LONG kOnline = 2;

using Check = std::function<void(IParameterDescription*)>;

// One expected descriptor: uiKind and id select it, the texts are compared exactly, and check
// looks at what its concrete type adds. The test calls check twice, so it must not change the
// descriptor.
struct Case {
    LONG uiKind;
    ULONG id;
    std::wstring label, value, unit, name;
    EValueType valueType;
    bool modified, refreshing;
    Check check;
};

// A wrong type is recorded as a failure and comes back as null. The Check functions below
// therefore test the result before using it, and the remaining cases still run.
template <class T> T* As(IParameterDescription* d)
{
    T* typed = dynamic_cast<T*>(d);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// The index is a position in the list of choices, not the parameter's value: the list starts with
// 7, 8, 6, 10, so the value 8 (mbar) has index 1. The returned function keeps the caption as a
// pointer, so callers pass a literal.
Check Enumeration(ULONG selectedIndex, const wchar_t* caption)
{
    return [=](IParameterDescription* d) {
        if (auto* e = As<CEnumParameterDescriptor>(d)) {
            EXPECT_EQ(e->GetSelectedIndex(), selectedIndex);
            EXPECT_EQ(e->GetValueCaption(), _bstr_t(caption));
            std::vector<std::pair<ULONG, std::wstring>> firstChoices;
            // The bound on the size makes a list that is too short fail the comparison instead of
            // being read past its end.
            for (std::size_t i = 0; i < 4 && i < e->GetChoices().size(); ++i)
                firstChoices.emplace_back(e->GetChoices()[i].value, e->GetChoices()[i].caption.wstr());
            EXPECT_EQ(firstChoices, (std::vector<std::pair<ULONG, std::wstring>>{
                                        {7, L"bar"}, {8, L"mbar"}, {6, L"psi"}, {10, L"kg/cm\u00B2"}}));
            EXPECT_EQ(e->GetChoices().size(), 17u);
            // Captions are looked up by value and not by position: 239 is far beyond the 17
            // choices.
            EXPECT_EQ(e->GetCaptions().at(239), _bstr_t(L"mm H2O (4 \u00B0C)"));
        }
    };
}

// A byte of status gives eight masks, from 1 to 128 in ascending order. Labels and tooltips are
// looked up by mask, so the label at 128 belongs to the last bit and the tooltip at 1 to the
// first.
Check DeviceStatusBits()
{
    return [](IParameterDescription* d) {
        if (auto* bits = As<CBitEnumParameterDescriptor>(d)) {
            std::vector<ULONG> masks;
            for (const CBitEnumerator& bit : bits->GetBitEnumerators())
                masks.push_back(bit.GetMask());
            EXPECT_EQ(masks, (std::vector<ULONG>{1, 2, 4, 8, 16, 32, 64, 128}));
            EXPECT_EQ(bits->GetLabels().at(128), _bstr_t(L"Device malfunction"));
            EXPECT_EQ(bits->GetTooltips().at(1), _bstr_t(L"PV_out_of_limits_help"));
        }
    };
}

// The length is the room the parameter has, not the length of its present text: the descriptor
// "TANK 3 LEVEL" has 12 characters and still reports 16.
Check PackedAscii(LONG length)
{
    return [=](IParameterDescription* d) {
        if (auto* text = As<CStringParameterDescriptor>(d)) {
            EXPECT_EQ(text->GetStringLength(), length);
            EXPECT_TRUE(text->IsPackedAscii());
        }
    };
}

// The descriptor splits the text of the value into numbers, with months counted from 1:
// "2024-03-05" gives 2024, 3 and 5.
Check Date(WORD year, BYTE month, BYTE day)
{
    return [=](IParameterDescription* d) {
        if (auto* date = As<CDateParameterDescriptor>(d)) {
            EXPECT_EQ(date->GetYear(), year);
            EXPECT_EQ(date->GetMonth(), month);
            EXPECT_EQ(date->GetDay(), day);
        }
    };
}

// Limits are compared as texts, so the number of decimals counts too: "12.2" would not match
// "12.200". The defaults are the range of a float, for a value without narrower limits.
Check FloatLimits(const wchar_t* minimum = L"-3.40282E+38", const wchar_t* maximum = L"3.40282E+38")
{
    return [=](IParameterDescription* d) {
        if (auto* numeric = As<CNumericParameterDescriptor>(d)) {
            EXPECT_EQ(numeric->GetMin(), _bstr_t(minimum));
            EXPECT_EQ(numeric->GetMax(), _bstr_t(maximum));
        }
    };
}

// The golden ControlData document of the DTM's answer: data/frame/<offline|online>-<id>.xml.
std::wstring Golden(LONG uiKind, ULONG id)
{
    // The id is written unsigned, as in frame/online-4294967042.xml, although the control takes it
    // as a signed number.
    const std::string text = ReadTestData(std::string("frame/") + (uiKind == kOffline ? "offline-" : "online-") +
                                          std::to_string(id) + ".xml");
    return _bstr_t(text.c_str()).wstr();
}

// Brings up the frame, the DTM and the online control anew for a test. The calls to the DTM and
// the control run on the frame's thread, through the frame's own methods or through Thread().Run.
class DescriptorsOverFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.InstallOn(m_frame.Device());
        for (RequestKind kind : {RequestKind::Connect, RequestKind::Transaction, RequestKind::Disconnect})
            m_frame.Communication().SetAnswerMode(kind, AnswerMode::Inline);
        // The steps build on each other: the DTM has its persistence, environment, device type and
        // user level before the control opens, and communication is set last. A failed ASSERT ends
        // the setup, and the test body is then skipped.
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->InitNew(_bstr_t(kDeviceType), &result); }), S_OK);
        ASSERT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return dtm->Config(_bstr_t(kMaintenance), &result); }), S_OK);
        VARIANT_BOOL registered = VARIANT_FALSE;
        ASSERT_EQ(m_frame.OpenControl(L"ZELK_HART_PELTO_Online.UICtrl", L"<call/>", &m_control.p, &registered), S_OK);
        ASSERT_EQ(registered, VARIANT_TRUE);
        ASSERT_EQ(m_frame.SetCommunication(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        // The online control makes the DTM read the device's values into the online data set.
        ASSERT_TRUE(m_frame.WaitForNotification(L"142", L"success"));
    }
    void TearDown() override
    {
        // The control is used on the frame's thread, so its reference is given up there too and
        // not by the member's destructor on the test's thread. After a failed setup the pointer
        // may be null, which Release accepts.
        m_frame.Thread().Run([this] {
            m_control.Release();
            return S_OK;
        });
    }

    // Sets an engineering value of the offline data set, as an edit of the control does.
    void SetOffline(LONG id, const std::wstring& value)
    {
        std::wstring error;
        HRESULT hr = E_FAIL;
        // The results are carried out of the lambda and asserted afterwards, because a fatal
        // assertion returns without a value and cannot stand in a function that returns a result.
        m_frame.Thread().Run([&] {
            hr = m_control->SetEngineeringValue(kOffline, id, value, error);
            return S_OK;
        });
        // An edit can be refused in two ways, by the result code or by an error text with a good
        // code, so both are checked.
        ASSERT_EQ(hr, S_OK) << id;
        ASSERT_EQ(error, L"") << id;
    }

    // Members are destroyed in reverse order: the control's pointer goes first, then the frame,
    // and last the image that was installed on the frame's device.
    simhart::CPeltoDeviceImage m_image;
    CTestFrame m_frame{CFrameInstallation::RealDtm()};
    CComPtr<CFakeControl> m_control;
};

} // namespace

TEST_F(DescriptorsOverFrameTest, TheDescriptorsOfBothDataSetsAgreeWithTheDtmsControlData)
{
    // These four edits make the offline values differ from the device's, so a descriptor that read
    // the wrong data set is noticed. They are also the reason why exactly these offline rows
    // expect the modified flag.
    SetOffline(511, L"TANK 7");
    SetOffline(512, L"2024-03-05");
    SetOffline(536, L"12.5");
    SetOffline(120, L"8");
    // Values are expected as the DTM formats them, not as they were entered: the edit "12.5" of
    // parameter 536 comes back as "12.50" with the unit mbar.
    const Case cases[] = {
        {kOffline, 120, L"Pressure units", L"8", L"", L"pressureUnits", EEnum8, true, false, Enumeration(1, L"mbar")},
        {kOnline, 120, L"Pressure units", L"7", L"", L"pressureUnits", EEnum8, false, false, Enumeration(0, L"bar")},
        // The device status is read only: no control sets it.
        {kOffline, 4294967040u, L"Field device status", L"0", L"", L"device_status", EBitEnum8, false, false,
         DeviceStatusBits()},
        {kOnline, 4294967040u, L"Field device status", L"0", L"", L"device_status", EBitEnum8, false, true,
         DeviceStatusBits()},
        {kOffline, 511, L"Descriptor", L"TANK 7", L"", L"descriptor", EPackedAscii, true, false, PackedAscii(16)},
        {kOnline, 511, L"Descriptor", L"TANK 3 LEVEL", L"", L"descriptor", EPackedAscii, false, false, PackedAscii(16)},
        {kOnline, 4294967042u, L"Tag", L"PT-4711", L"", L"tag", EPackedAscii, false, false, PackedAscii(8)},
        {kOffline, 512, L"Date", L"2024-03-05", L"", L"date", EDate, true, false, Date(2024, 3, 5)},
        {kOnline, 512, L"Date", L"2026-12-26", L"", L"date", EDate, false, false, Date(2026, 12, 26)},
        {kOffline, 536, L"PV URV", L"12.50", L"mbar", L"upperRange_value", EFloat, true, false, FloatLimits()},
        // The rules of the primary variable gave the range values of the device its sensor limits
        // widened by a fifth of the span and the decimals of the span.
        {kOnline, 536, L"PV URV", L"5.000", L"bar", L"upperRange_value", EFloat, false, false,
         FloatLimits(L"-3.200", L"12.200")},
    };
    // The whole comparison runs on the frame's thread, where the control is used. Inside the
    // lambda the checks are EXPECTs, so one wrong field does not hide the others.
    m_frame.Thread().Run([&] {
        // The descriptors are used as plain pointers and not released here, so they are not used
        // beyond the life of this factory.
        CParameterDescriptionFactory factory(m_control->ParameterAccess());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.uiKind) + "/" + std::to_string(c.id));
            // What the DTM answers is the golden document...
            LONG kind = -1;
            std::wstring controlData;
            // The cast turns the large ids negative: 4294967040 is passed as -256 and 4294967042
            // as -254, with the same 32 bits.
            EXPECT_EQ(m_control->GetParameterDescription(c.uiKind, 0, static_cast<LONG>(c.id), kind, controlData),
                      S_OK);
            const std::wstring golden = Golden(c.uiKind, c.id);
            EXPECT_FALSE(golden.empty()) << "missing golden file";
            // The document is compared before the descriptor, so a failure shows whether the DTM's
            // answer changed or the reading of it.
            EXPECT_EQ(controlData, golden);
            // ...and what the descriptor read of it.
            IParameterDescription* d = factory.GetParameterDescription(c.uiKind, c.id);
            // The case is left here because the checks below would use a null pointer; the next
            // cases still run.
            if (!d) {
                ADD_FAILURE() << "no descriptor";
                continue;
            }
            EXPECT_EQ(d->GetLabel().wstr(), c.label);
            EXPECT_EQ(d->GetValue().wstr(), c.value);
            EXPECT_EQ(d->GetUnit().wstr(), c.unit);
            EXPECT_EQ(d->GetName().wstr(), c.name);
            EXPECT_EQ(d->GetValueType(), c.valueType);
            auto* common = As<CParameterDescriptor>(d);
            EXPECT_EQ(common->GetParameterId(), c.id);
            EXPECT_TRUE(common->IsAvailable());
            EXPECT_EQ(common->IsModified(), c.modified);
            EXPECT_EQ(common->IsRefreshing(), c.refreshing);
            EXPECT_FALSE(common->HasSemanticError());
            EXPECT_FALSE(d->GetTooltip().wstr().empty());
            c.check(d);
            // The kept descriptor is refreshed from the DTM on the next request.
            EXPECT_EQ(factory.GetParameterDescription(c.uiKind, c.id), d);
            // The second check shows that a refresh replaces what was read before. If it added to
            // the old lists, the pressure units would have 34 choices instead of 17.
            c.check(d);
        }
        return S_OK;
    });
}

TEST_F(DescriptorsOverFrameTest, AnEditedOfflineValueReachesTheKeptDescriptorOnTheNextRequest)
{
    m_frame.Thread().Run([&] {
        CParameterDescriptionFactory factory(m_control->ParameterAccess());
        // Both descriptors are fetched before the edit, so the later requests find them already
        // kept.
        auto* offline = dynamic_cast<CDateParameterDescriptor*>(factory.GetParameterDescription(kOffline, 512));
        auto* online = dynamic_cast<CDateParameterDescriptor*>(factory.GetParameterDescription(kOnline, 512));
        EXPECT_NE(offline, nullptr);
        EXPECT_NE(online, nullptr);
        // The missing descriptor is already recorded as a failure; leaving the lambda avoids using
        // the null pointer.
        if (!offline || !online)
            return S_OK;
        EXPECT_NE(offline, online) << "a descriptor per UI kind";
        std::wstring error;
        // The edit goes to the control and not through the factory, so the descriptor's new date
        // is checked after the request below. The date differs from the device's 2026-12-26 in
        // year, month and day, so an old part would show.
        EXPECT_EQ(m_control->SetEngineeringValue(kOffline, 512, L"2031-07-14", error), S_OK);
        EXPECT_EQ(error, L"");
        EXPECT_EQ(factory.GetParameterDescription(kOffline, 512), offline);
        EXPECT_EQ(offline->GetYear(), 2031);
        EXPECT_EQ(offline->GetMonth(), 7);
        EXPECT_EQ(offline->GetDay(), 14);
        EXPECT_TRUE(offline->IsModified());
        // The online descriptor is requested again as well, so its year is checked after a refresh
        // and not from the first reading.
        EXPECT_EQ(factory.GetParameterDescription(kOnline, 512), online);
        EXPECT_EQ(online->GetYear(), 2026) << "the device's date is untouched";
        // A parameter the DTM does not hold has no descriptor.
        EXPECT_EQ(factory.GetParameterDescription(kOnline, 4711), nullptr);
        return S_OK;
    });
}
