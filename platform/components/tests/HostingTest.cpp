// Every component made in a host window by its ProgID and by its class id, through the window text
// and through CreateControl: the host's child 0 with the interface its callers ask for.
#include "platform/components/AnalogDisplayX.h"
#include "platform/components/AngularGaugeX.h"
#include "platform/components/FlexGrid.h"
#include "platform/components/LedRoundX.h"
#include "platform/components/PlotX.h"
#include "platform/components/WebBrowser.h"
#include "platform/components/tests/ComponentTestSupport.h"

namespace {

struct Component {
    const char* name;
    const wchar_t* progId;
    CLSID clsid;
    IID iid;
};

const Component kComponents[] = {
    {"AnalogDisplay", kAnalogDisplayProgId, CLSID_iAnalogDisplayX, IID_IiAnalogDisplayX},
    {"AngularGauge", kAngularGaugeProgId, CLSID_iAngularGaugeX, IID_IiAngularGaugeX},
    {"LedRound", kLedRoundProgId, CLSID_iLedRoundX, IID_IiLedRoundX},
    {"Plot", kPlotProgId, CLSID_iPlotX, IID_IiPlotX},
    {"FlexGrid", kFlexGridProgId, CLSID_MSFlexGrid, IID_IMSFlexGrid},
    {"WebBrowser", kWebBrowserProgId, CLSID_WebBrowser, IID_IWebBrowser2},
};

void PrintTo(const Component& c, std::ostream* out)
{
    *out << c.name;
}

class HostingTest : public componenttest::ComponentTest, public ::testing::WithParamInterface<Component> {
protected:
    // The component in host answers its interface and IDispatch, its window (with its frame) is the
    // host's child 0 over the host's client area, and it names its class.
    static void ExpectHosted(HWND host, const Component& c)
    {
        ASSERT_NE(host, nullptr);
        HWND window = GetDlgItem(host, 0);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetParent(window), host);
        RECT hostArea{}, frame{};
        GetClientRect(host, &hostArea);
        GetWindowRect(window, &frame);
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&frame), 2);
        EXPECT_EQ(frame.left, 0);
        EXPECT_EQ(frame.top, 0);
        EXPECT_EQ(frame.right, hostArea.right);
        EXPECT_EQ(frame.bottom, hostArea.bottom);

        ATL::CAxWindow ax(host);
        CComPtr<IUnknown> control;
        ASSERT_EQ(ax.QueryControl(c.iid, reinterpret_cast<void**>(&control)), S_OK);
        CComPtr<IDispatch> dispatch;
        EXPECT_EQ(ax.QueryControl(&dispatch), S_OK) << "a dual interface";
        CComPtr<IPersistPropertyBag> persist;
        ASSERT_EQ(ax.QueryControl(&persist), S_OK);
        CLSID clsid{};
        ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
        EXPECT_TRUE(IsEqualGUID(clsid, c.clsid));
        // Asking for what it is not fails without a pointer.
        CComPtr<ICustomDoc> other;
        if (!IsEqualGUID(c.clsid, CLSID_WebBrowser)) {
            EXPECT_EQ(ax.QueryControl(&other), E_NOINTERFACE);
            EXPECT_FALSE(other);
        }
    }
};

TEST_P(HostingTest, TheComponentIsMadeByItsProgIdAndByItsClassId)
{
    const Component& c = GetParam();
    CLSID fromProgId{};
    ASSERT_EQ(CLSIDFromProgID(c.progId, &fromProgId), S_OK);
    EXPECT_TRUE(IsEqualGUID(fromProgId, c.clsid));

    // By the host window's text, as a ProgID and as a class id in braces.
    ExpectHosted(Host(c.progId, 0, 0, 160, 90), c);
    ExpectHosted(Host(platform::GuidToString(c.clsid).c_str(), 0, 100, 120, 60), c);

    // By CreateControl in an empty host window; a second component in the same host is refused.
    ATL::CAxWindow2 host;
    RECT place{200, 0, 300, 80};
    ASSERT_NE(host.Create(m_parent, place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | 0x100), nullptr);
    CComPtr<IUnknown> none;
    EXPECT_EQ(host.QueryControl(c.iid, reinterpret_cast<void**>(&none)), E_FAIL) << "the host is empty";
    ASSERT_EQ(host.CreateControl(c.progId), S_OK);
    ExpectHosted(host, c);
    EXPECT_EQ(host.CreateControl(platform::GuidToString(c.clsid).c_str()), E_INVALIDARG);
}

INSTANTIATE_TEST_SUITE_P(Components, HostingTest, ::testing::ValuesIn(kComponents),
                         [](const ::testing::TestParamInfo<Component>& info) { return std::string(info.param.name); });

} // namespace
