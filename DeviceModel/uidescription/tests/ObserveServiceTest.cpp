// The list of observed parameters: its order, the notice of each change and nothing else, and its
// description from the online data set.
#include "DeviceModel/uidescription/ObserveService.h"

#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace uiservice_test;

namespace {

// Records the notifications instead of delivering them.
class RecordingUIManager : public CUIManager {
public:
    // Code and text are joined into one entry, so code 1700 with an empty text is stored as
    // "1700:".
    void NotifyAll(LONG code, const _bstr_t& text) override
    {
        all.push_back(std::to_wstring(code) + L":" + text.wstr());
    }
    // Kept in a list of its own, so a test can show that no single control was addressed. The text
    // is dropped.
    void NotifyControl(const _bstr_t& progId, LONG code, const _bstr_t&) override
    {
        one.push_back(progId.wstr() + L":" + std::to_wstring(code));
    }
    std::vector<std::wstring> all;
    std::vector<std::wstring> one;
};

class ObserveServiceTest : public ::testing::Test {
protected:
    ObserveServiceTest()
    {
        GetLanguageSupport().AddText(L"PRESSURE_LABEL", L"Pressure");
        GetLanguageSupport().AddText(L"PRESSURE_VIEW_LABEL", L"Pressure in this view");
        GetLanguageSupport().AddText(L"UNIT_BAR", L"bar & more");
        GetLanguageSupport().AddText(L"TAG_LABEL", L"Tag");
        for (CVirtualMemory* dataSet : {&m_sets.online, &m_sets.offline}) {
            CParameterFactory factory(dataSet, nullptr);
            CNumericParameter* pressure = factory.CreateNumericParameter(120, L"pressure", EFloat);
            pressure->SetLabel(L"PRESSURE_LABEL");
            // A label for one context, which the description must not use: the expected text has
            // the general label "Pressure".
            pressure->SetLabelForContext(1005010, _bstr_t(L"PRESSURE_VIEW_LABEL"));
            pressure->SetConstantUnit(L"UNIT_BAR");
            factory.CreateStringParameter(-254, L"tag", EAscii, 8)->SetLabel(L"TAG_LABEL");
        }
        // Missing in the online set, so it shows which of the two sets the description reads.
        CParameterFactory(&m_sets.offline, nullptr).CreateNumericParameter(777, L"offline_only", EUInt8);
    }

    // The service receives the addresses of the two members above and must stay declared after
    // them.
    TwoDataSets m_sets;
    RecordingUIManager m_ui;
    CObserveService m_service{&m_sets.parameters, &m_ui};
};

} // namespace

TEST_F(ObserveServiceTest, OnlyAChangeOfTheListIsAnnounced)
{
    m_service.AddObservedParameter(120);
    // No parameter 121 exists in either data set, yet it is listed and announced: adding does not
    // look the id up.
    m_service.AddObservedParameter(121);
    // Already in the list, so three calls give two entries and two notices.
    m_service.AddObservedParameter(120);
    EXPECT_EQ(m_service.GetObservedParameters(), (std::vector<LONG>{120, 121}));
    EXPECT_EQ(m_ui.all, (std::vector<std::wstring>{L"1700:", L"1700:"}));

    m_service.RemoveObservedParameter(999);
    EXPECT_EQ(m_ui.all.size(), 2u) << "an id not in the list changes nothing";
    // One addition and one removal bring the notices from 2 to 4. The removal keeps the order of
    // the remaining ids, and the new one stands at the end.
    m_service.AddObservedParameter(-254);
    m_service.RemoveObservedParameter(120);
    EXPECT_EQ(m_service.GetObservedParameters(), (std::vector<LONG>{121, -254}));
    EXPECT_EQ(m_ui.all.size(), 4u);
    EXPECT_TRUE(m_ui.one.empty()) << "every control is told";
}

TEST_F(ObserveServiceTest, TheListIsDescribedFromTheOnlineDataSetInListOrder)
{
    EXPECT_EQ(m_service.GetObserveUIParams().wstr(), L"<ObserveUIParams/>");
    // 4711 is in neither data set and 777 just in the offline one. Both enter the list but are
    // skipped in the description, while -254 stays ahead of 120 as added.
    for (LONG id : {-254, 4711, 777, 120})
        m_service.AddObservedParameter(id);
    EXPECT_EQ(m_service.GetObserveUIParams().wstr(),
              L"<ObserveUIParams><Parameter parameterID=\"4294967042\" name=\"tag\" label=\"Tag\" unit=\"\"/>"
              L"<Parameter parameterID=\"120\" name=\"pressure\" label=\"Pressure\" unit=\"bar &amp; more\"/>"
              L"</ObserveUIParams>");

    // Without the online data set the list cannot be described.
    CParameters empty;
    // Two cases that must not be mixed up: with parameters but no online data set the description
    // is an empty string, while without a parameters object, as below, it is an empty element.
    CObserveService without(&empty, &m_ui);
    without.AddObservedParameter(120);
    EXPECT_EQ(without.GetObserveUIParams().wstr(), L"");
    // Without a UI manager an id can still be added; the notice is simply left out.
    CObserveService none(nullptr, nullptr);
    none.AddObservedParameter(120);
    EXPECT_EQ(none.GetObserveUIParams().wstr(), L"<ObserveUIParams/>");
}
