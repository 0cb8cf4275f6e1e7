// The controls fed the ControlData documents that the DTM's UI service answers (its golden files),
// and the state table of the controls that set their icons directly.
#include "platform/ui/Input.h"
#include "uiframework/controls/FdtComboBoxControl.h"
#include "uiframework/controls/FdtIPAddressControl.h"
#include "uiframework/controls/FdtTextControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"

#include <fstream>
#include <sstream>

namespace {

using namespace controltest;
namespace ui = platform::ui;

std::wstring Golden(const std::string& name)
{
    std::ifstream in(std::string(ZELK_CONTROLDATA_GOLDEN) + "/" + name + ".xml");
    std::stringstream text;
    text << in.rdbuf();
    return _bstr_t(text.str().c_str()).wstr();
}

class ControlsOnGoldenControlData : public ControlFixture {};

TEST_F(ControlsOnGoldenControlData, ANumberWithItsRangeInATextControl)
{
    const std::wstring xml = Golden("online-101");
    ASSERT_FALSE(xml.empty());
    CFdtTextControl text(1, view.get(), &controller, true, false);
    text.Create();
    text.Update(Parse(xml).node);
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(text.GetBoxWindow()).utf8(), "2345.00");
    EXPECT_EQ(CFdtControlBase::GetWindowTextOf(text.GetLabelWindow()).utf8(), "Scaled");
    EXPECT_EQ(text.GetState(), 0);
    ASSERT_TRUE(text.GetValidator());
    SetFocus(text.GetBoxWindow());
    ::SendMessageW(text.GetBoxWindow(), EM_SETSEL, 0, -1);
    ui::Type(L"6000", text.GetBoxWindow());
    Pump();
    EXPECT_EQ(text.GetState(), 5);
    EXPECT_EQ(view->TooltipOf(text.GetIconWindow()), "Numeric value must be within 0 and 5000");
}

TEST_F(ControlsOnGoldenControlData, EnumerationsInAComboBox)
{
    CFdtComboBoxControl combo(2, view.get(), &controller, false, false);
    combo.Create();
    combo.Update(Parse(Golden("online-105")).node);
    ASSERT_EQ(combo.GetChoices().GetCount(), 2);
    EXPECT_EQ(::SendMessageW(combo.m_hWnd, CB_GETCURSEL, 0, 0), 1) << "Pressure";
    combo.Update(Parse(Golden("online-104")).node);
    EXPECT_EQ(combo.GetChoices().GetAt(0).GetCaption().utf8(), "Off");
    EXPECT_EQ(::SendMessageW(combo.m_hWnd, CB_GETCURSEL, 0, 0), -1) << "a value of no choice selects none";
    EXPECT_EQ(combo.GetState(), 0);
}

TEST_F(ControlsOnGoldenControlData, TheDirectMappingShowsModifiedAs31)
{
    struct Case {
        const wchar_t* controlData;
        int state;
        int icon;
        const char* tooltip;
    };
    const Case cases[] = {
        {L"<ControlData value='1.2.3.4'/>", 0, 34, ""},
        {L"<ControlData value='1.2.3.4' available='0'/>", 6, 29, "Value is not available!"},
        {L"<ControlData value='1.2.3.4' semanticError='Taken'/>", 5, 30, "Taken"},
        {L"<ControlData value='1.2.3.4' modified='1'/>", 4, 31, "This value is modified!"},
        {L"<ControlData value='1.2.3.4' refreshing='1'/>", 1, 16, "This value is read from device periodically!"},
    };
    for (bool iconTooltip : {true, false}) {
        for (const Case& c : cases) {
            CFdtIPAddressControl ip(3, view.get(), &controller, iconTooltip, false);
            ip.Create();
            ip.Update(Parse(c.controlData).node);
            EXPECT_EQ(ip.GetState(), c.state) << _bstr_t(c.controlData).utf8();
            EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(ip.GetIconWindow(), STM_GETICON, 0, 0)),
                      GetIconById(c.icon))
                << _bstr_t(c.controlData).utf8();
            EXPECT_EQ(view->TooltipOf(ip.GetIconWindow()), iconTooltip || c.state == 5 ? c.tooltip : "")
                << _bstr_t(c.controlData).utf8();
        }
    }
    // A data-set value shows icon 6 in both mappings.
    CFdtIPAddressControl dataSet(4, view.get(), &controller, true, true);
    dataSet.Create();
    dataSet.Update(Parse(L"<ControlData value='1.2.3.4'/>").node);
    EXPECT_EQ(dataSet.GetState(), 3);
    EXPECT_EQ(view->TooltipOf(dataSet.GetIconWindow()), "Data set value");
}

TEST_F(ControlsOnGoldenControlData, WithoutInputPermissionTheBoxStaysEnabledAndReadOnly)
{
    edit.inputEnabled = false;
    CFdtTextControl text(1, view.get(), &controller, false, false);
    text.Create();
    text.Update(Parse(Golden("online-101")).node);
    EXPECT_TRUE(IsWindowEnabled(text.GetBoxWindow()));
    EXPECT_TRUE(GetWindowLongPtrW(text.GetBoxWindow(), GWL_STYLE) & ES_READONLY);
    // A control made read-only by its description never becomes editable again.
    edit.inputEnabled = true;
    text.SetReadOnly(true);
    text.UpdateEnableState();
    EXPECT_TRUE(GetWindowLongPtrW(text.GetBoxWindow(), GWL_STYLE) & ES_READONLY);
}

} // namespace
