// The factory makes the dashboard and the PV chart over the edit model's context.
#include "uiviews/BuiltInViewFactory.h"
#include "uiviews/DashboardDlg.h"
#include "uiviews/tests/ChartViewsFakes.h"

namespace {

using namespace viewtest;

// Has the built-in factory create a dashboard from a context that points at the fixture's DTM,
// texts and controller, then checks its view properties, its window and its gauge.
class ChartViewsFactoryTest : public ViewFixture {};

TEST_F(ChartViewsFactoryTest, TheDashboardIsMadeWithTheContextAndCreatesItsWindow)
{
    CBuiltInViewFactory factory;
    BuiltInContext context;
    context.access = static_cast<IZelkParameterAccess*>(dtm.p);
    context.texts = &texts;
    context.controller = &controller;
    std::unique_ptr<IDashboardView> view(factory.CreateDashboardView(context));
    ASSERT_TRUE(view);
    // The cast proves the concrete class behind the interface and gives access to GetGauge, which
    // is checked below once the window exists.
    auto* dashboard = dynamic_cast<CDashboardDlg*>(view.get());
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(view->GetViewId(), kDashboardViewId);
    EXPECT_FALSE(view->IsLayoutView());
    ASSERT_TRUE(view->CreateViewWindow(MakeParent(640, 480)));
    EXPECT_TRUE(::IsWindow(view->GetHwnd()));
    EXPECT_NE(dashboard->GetGauge(), nullptr);
}

} // namespace
