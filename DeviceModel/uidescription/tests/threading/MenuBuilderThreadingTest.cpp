// The menu builder asked from several threads at once, as the frame's thread, the core's worker
// and a device method's menu display do: each view is placed by its own request's row and column
// cursor, and the status walk reads values while another thread stores them.
#include "DeviceModel/uidescription/LayoutXml.h"
#include "DeviceModel/uidescription/tests/MenuTestSupport.h"
#include "dtmframework/foundation/AutoLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace menu_test;

namespace {

constexpr int kRounds = 60;
constexpr const wchar_t* kProgId = L"Threads.UICtrl";

// The view of menu 1005002 written into a page of its own, as the menu display of a method does.
std::wstring Displayed(CMenuBuilder& menus)
{
    CComPtr<IXMLDOMDocument2> page =
        GetXMLLoader()->LoadFromString(L"<Page><ApplicationArea/></Page>", false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMNode> area = layout_xml::Select(page, L"//ApplicationArea");
    menus.BuildApplicationViewXml(menus.FindMenuItem(1005002), area);
    return layout_xml::Xml(area).wstr();
}

} // namespace

TEST(MenuBuilderThreading, EachRequestKeepsItsOwnCursorAndValuesAreReadUnderTheDataSetLock)
{
    MenuFixture fixture;
    CMenuBuilder& menus = *fixture.builder;
    menus.BeginLayout(kProgId, false);
    menus.BeginMenu(1005001, L"", L"{m_rows}", true, -1);
    menus.AddParameter(kDescriptor, true, false, false, -1, -1, false);
    menus.NextColumn();
    menus.NextColumn();
    menus.AddParameter(kLongTag, true, false, false, -1, -1, false);
    menus.EndMenu();
    menus.BeginMenu(1005002, L"", L"{m_rows}", true, -1);
    menus.AddCaption(L"{cap_identity}", true);
    menus.NewRow();
    menus.AddParameter(kLongTag, true, false, false, -1, -1, false);
    menus.AddParameter(kUpperRange, true, false, false, -1, -1, false);
    menus.EndMenu();
    fixture.sets.online.GetBufferAdministration()->CreateWorkingCopy();

    const std::wstring first = menus.GetMenuLayoutDescription(nullptr, kProgId, 1, 1005001).wstr();
    const std::wstring second = menus.GetMenuLayoutDescription(nullptr, kProgId, 2, 1005002).wstr();
    ASSERT_NE(first.find(L"column=\"2\""), std::wstring::npos);
    const std::wstring displayed = Displayed(menus);

    std::atomic<int> wrong{0};
    std::thread frame([&] {
        for (int i = 0; i < kRounds; ++i)
            if (menus.GetMenuLayoutDescription(nullptr, kProgId, 1, 1005001).wstr() != first)
                ++wrong;
    });
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (menus.GetMenuLayoutDescription(nullptr, kProgId, 2, 1005002).wstr() != second)
                ++wrong;
            const std::wstring status = menus.BuildNavigationStatusXml(2, kProgId).wstr();
            if (status.find(L"<ApplicationView viewID=\"1005002\"") == std::wstring::npos)
                ++wrong;
        }
    });
    std::thread method([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (Displayed(menus) != displayed)
                ++wrong;
        }
    });
    // Values change under the parameter set's lock only, as the worker stores what the device
    // answers, and through the UI service, as a control's edit.
    std::thread editor([&] {
        CPrimitiveParameter* longTag = fixture.sets.online.GetPrimitiveParameter(kLongTag);
        for (int i = 0; i < kRounds; ++i) {
            const std::wstring value = i % 2 == 0 ? L"EVEN" : L"ODD";
            if (i % 3 == 0) {
                if (menus.SetEngineeringValue(2, kLongTag, _bstr_t(value.c_str())).length() != 0)
                    ++wrong;
                continue;
            }
            CAutoLock lock(fixture.sets.parameters.GetLock());
            _bstr_t message;
            if (!longTag->SetFromEngineeringValue(_bstr_t(value.c_str()), message))
                ++wrong;
        }
    });
    frame.join();
    worker.join();
    method.join();
    editor.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_NE(menus.BuildNavigationStatusXml(2, kProgId).wstr().find(L"viewID=\"1005002\" state=\"3\""),
              std::wstring::npos)
        << "the edits show as changed values";
}
