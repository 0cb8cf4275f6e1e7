// A plot channel's samples: the ring at the capacity, and the points of the line at the plot's
// scale, whose number the length of the run does not change.
#include "platform/components/plot/ChannelSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::components::AxisMap;
using platform::components::ChannelSamples;
using platform::components::LinePoint;

std::string Xs(const ChannelSamples& samples)
{
    std::string text;
    for (std::size_t i = 0; i < samples.Size(); ++i)
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(samples.X(i)));
    return text;
}

TEST(ChannelSamples, AtItsCapacityANewSampleTakesThePlaceOfTheOldest)
{
    ChannelSamples samples;
    samples.SetCapacity(4);
    for (int i = 0; i < 10; ++i)
        samples.Add(i, 10.0 * i);
    EXPECT_EQ(Xs(samples), "6 7 8 9");
    EXPECT_EQ(samples.Y(0), 60.0);
    EXPECT_EQ(samples.Y(3), 90.0);
    // A smaller capacity after the ring went round keeps the newest, in order.
    samples.SetCapacity(2);
    EXPECT_EQ(Xs(samples), "8 9");
    // A larger one grows again before the oldest go.
    samples.SetCapacity(5);
    for (int i = 10; i < 14; ++i)
        samples.Add(i, 0);
    EXPECT_EQ(Xs(samples), "9 10 11 12 13");
    samples.Add(14, 0);
    samples.SetCapacity(0);
    for (int i = 15; i < 17; ++i)
        samples.Add(i, 0);
    EXPECT_EQ(Xs(samples), "10 11 12 13 14 15 16") << "no limit";
    samples.Clear();
    EXPECT_TRUE(samples.Empty());
    samples.Add(1, 1);
    EXPECT_EQ(Xs(samples), "1");
}

TEST(ChannelSamples, KnowsWhetherTheSamplesItHoldsAscend)
{
    ChannelSamples samples;
    samples.SetCapacity(3);
    struct Step {
        double x;
        bool ascending;
    };
    // Each sample added, and whether x ascends over what the ring then holds.
    const Step steps[] = {{1, true}, {0, false}, {2, false}, {3, true}, {1, false}, {4, false}, {5, true}};
    for (const Step& step : steps) {
        samples.Add(step.x, 0);
        EXPECT_EQ(samples.Ascending(), step.ascending) << "after " << step.x << ": " << Xs(samples);
    }
    samples.SetCapacity(0);
    samples.Add(0, 0);
    EXPECT_FALSE(samples.Ascending());
    samples.SetCapacity(2);
    EXPECT_EQ(Xs(samples), "5 0");
    EXPECT_FALSE(samples.Ascending());
    samples.SetCapacity(1);
    EXPECT_TRUE(samples.Ascending());
}

// Pixels equal to values: x from 0 to the span, y as it is.
AxisMap Plain(double min, double span, double extent)
{
    return AxisMap{min, span, 0.0, extent, false};
}

std::vector<LinePoint> Line(const ChannelSamples& samples, const AxisMap& x)
{
    std::vector<LinePoint> points;
    samples.LinePoints(x, Plain(0, 1, 1), 3, points);
    return points;
}

std::string Ys(const std::vector<LinePoint>& points)
{
    std::string text;
    for (const LinePoint& p : points)
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(p.y));
    return text;
}

TEST(ChannelSamples, ARunInOnePixelColumnGoesThroughItsLowestAndHighestSampleInTheirOrder)
{
    struct Case {
        std::vector<double> ys; // samples at 0.05 to 0.95 in pixel column 0, then one in column 1
        const char* line;
    };
    const Case cases[] = {
        {{5, 3, 9, 1, 7, 8, 2, 6, 4, 5}, "9 1 0"},
        {{9, 3, 5, 1, 7, 8, 2, 6, 4, 5}, "9 1 0"},
        {{5, 3, 4, 1, 7, 8, 2, 6, 4, 9}, "1 9 0"},
        {{5, 5, 5, 5, 5, 5}, "5 0"},
        {{5, 3, 9}, "3 9 0"},
        {{5, 3}, "5 3 0"}, // two stay as they are
        {{7}, "7 0"},
    };
    for (const Case& c : cases) {
        ChannelSamples samples;
        for (std::size_t i = 0; i < c.ys.size(); ++i)
            samples.Add(0.05 + 0.9 * static_cast<double>(i) / static_cast<double>(c.ys.size()), c.ys[i]);
        samples.Add(1.5, 0);
        const std::vector<LinePoint> points = Line(samples, Plain(0, 1, 1));
        EXPECT_EQ(Ys(points), c.line);
        for (const LinePoint& p : points) {
            bool sampled = false;
            for (std::size_t i = 0; i < samples.Size(); ++i)
                sampled = sampled || (samples.X(i) == p.x && samples.Y(i) == p.y);
            EXPECT_TRUE(sampled) << "a point of the line is a sample: " << p.x << ", " << p.y;
        }
    }
}

TEST(ChannelSamples, TheLineOfADayOfSamplesHasAtMostTwoPointsAPixelColumn)
{
    // One sample a second for a day, on a view 550 pixels wide.
    ChannelSamples samples;
    samples.SetCapacity(86400);
    for (int i = 0; i < 86400 + 1000; ++i)
        samples.Add(i, std::sin(i / 50.0) * 100 + (i % 7));
    ASSERT_EQ(samples.Size(), 86400u);
    const double newest = samples.X(samples.Size() - 1);
    // Two a column, the columns within the reach of 3 pixels either side included, and one more
    // sample a side.
    constexpr std::size_t kMost = 2 * (551 + 2 * 3) + 2;
    struct View {
        double span;
        std::size_t most;
        std::size_t least;
    };
    const View views[] = {
        {86400, kMost, 550}, // the whole day
        {3600, kMost, 550},  // the last hour
        {60, 61 + 2, 61},    // the last minute: its samples and the one before
        {600, kMost, 550},   // ten minutes: about one a column
    };
    for (const View& view : views) {
        const std::vector<LinePoint> points = Line(samples, Plain(newest - view.span, view.span, 550));
        EXPECT_LE(points.size(), view.most) << "span " << view.span;
        EXPECT_GE(points.size(), view.least) << "span " << view.span;
        EXPECT_DOUBLE_EQ(points.back().x, 550.0) << "the newest sample at the right end";
    }
}

TEST(ChannelSamples, SamplesBeyondTheReachOfTheViewAreLeftOutButTheOneNextToIt)
{
    ChannelSamples samples;
    for (int i = 0; i < 100; ++i)
        samples.Add(i, i);
    // The view shows 40 to 60 at one pixel a value; a reach of 3 pixels takes 37 to 63, and one
    // more sample a side draws the lines that enter and leave it.
    const std::vector<LinePoint> points = Line(samples, AxisMap{40, 20, 0, 20, false});
    ASSERT_EQ(points.size(), 29u);
    EXPECT_EQ(static_cast<int>(points.front().y), 36);
    EXPECT_EQ(static_cast<int>(points.back().y), 64);
    // Samples that do not ascend are all looked at: the line goes where they go.
    ChannelSamples back;
    for (int i = 0; i < 100; ++i)
        back.Add(i % 2 ? 99 - i : i, i);
    EXPECT_FALSE(back.Ascending());
    EXPECT_EQ(Line(back, AxisMap{40, 20, 0, 20, false}).size(), 100u);
}

} // namespace
