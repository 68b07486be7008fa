#include "renderer/CurveViewMapping.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using velk::renderer::CurveViewMapping;

TEST(CurveViewMapping, PlacesTimeValuesAndTheMouseInTheOverlayCamera)
{
    // An 860 × 600 view from frame 0 to 100: the plot is 800 pixels wide, 8 pixels per frame.
    const CurveViewMapping view(860.0, 600.0, 1.0, 0.5, 0.0, 100.0);
    struct Case {
        const char* what;
        double got;
        double expected;
    };
    const Case cases[] = {
        { "plot width", view.PlotWidth(), 800.0 },
        { "pixels per frame", view.PixelsPerFrame(), 8.0 },
        { "start frame at the plot's left edge", view.TimeToX(0.0), -400.0 },
        { "end frame at the right edge", view.TimeToX(100.0), 400.0 },
        { "frame 25", view.TimeToX(25.0), -200.0 },
        { "value 0 at the offset", view.ValueToY(0.0), 0.5 },
        { "value 1 half the height above", view.ValueToY(1.0), 300.5 },
        { "a sampled rotation of 1 rad in degrees", view.ValueToY(1.0, true), 300.0 * 57.2958 + 0.5 },
        { "mouse x at the left window edge", view.MouseToView(0.0, 0.0).x, -430.0 },
        { "mouse y at the top", view.MouseToView(0.0, 0.0).y, 300.0 },
        { "mouse y at the bottom", view.MouseToView(0.0, 600.0).y, -300.0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;

    // A key one pixel right of the plot is out; one on the edge is in.
    EXPECT_FALSE(view.IsRightOfPlot(400.9));
    EXPECT_TRUE(view.IsRightOfPlot(401.0));

    // A scaled and offset view over frames 10 to 30.
    const CurveViewMapping zoomed(460.0, 200.0, 2.0, -10.0, 10.0, 30.0);
    EXPECT_DOUBLE_EQ(zoomed.TimeToX(20.0), 0.0);
    EXPECT_DOUBLE_EQ(zoomed.ValueScale(), 200.0);
    EXPECT_DOUBLE_EQ(zoomed.ValueToY(0.25), 50.0 - 20.0);
}

TEST(CurveViewMapping, GridStepsFollowThePixelsPerValueUnit)
{
    struct Case {
        double height;
        double scale;
        double spacing;
        double labelStep;
        int majorEvery;
        const char* label; // of the first line's value
    };
    const Case cases[] = {
        // e = 300: a line every 30 pixels, labelled in tenths, every tenth line major.
        { 600.0, 1.0, 30.0, 0.1, 10, "0.1" },
        // e = 30000: thousandths.
        { 600.0, 100.0, 30.0, 0.001, 10, "0.001" },
        // e = 15000: divisor 500, every fifth line major.
        { 600.0, 50.0, 30.0, 0.002, 5, "0.002" },
        // e = 6000: divisor 200, every other line major.
        { 600.0, 20.0, 30.0, 0.005, 2, "0.005" },
        // e = 90: divisor 2.
        { 600.0, 0.3, 45.0, 0.5, 2, "0.5" },
        // e = 45: no divisor fits, one line per value unit.
        { 600.0, 0.15, 45.0, 1.0, 10, "1.0" },
        // e = 6: every 2 · floor(30 / 6) = 10 units, one line in a hundred major.
        { 600.0, 0.02, 60.0, 10.0, 100, "10.0" },
        // A zero scale does not divide by zero.
        { 600.0, 0.0, 60.0, 60000.0, 100, "60000.0" },
    };
    for (const Case& c : cases) {
        const CurveViewMapping view(800.0, c.height, c.scale, 0.0, 0.0, 100.0);
        const CurveViewMapping::Grid grid = view.GridSteps();
        EXPECT_NEAR(grid.spacing, c.spacing, 1e-9) << "scale " << c.scale;
        EXPECT_NEAR(grid.labelStep, c.labelStep, 1e-12) << "scale " << c.scale;
        EXPECT_EQ(grid.majorEvery, c.majorEvery) << "scale " << c.scale;
        EXPECT_EQ(CurveViewMapping::FormatLabel(grid, grid.labelStep), c.label) << "scale " << c.scale;
    }
}

TEST(CurveViewMapping, GridLinesSkipToTheVisibleOnesFarFromZero)
{
    // e = 300, 30-pixel lines: with the zero line centred, lines 1 to 10 reach the edges.
    const CurveViewMapping centred(800.0, 600.0, 1.0, 0.0, 0.0, 100.0);
    const auto near = centred.GridLineRange(centred.GridSteps());
    EXPECT_EQ(near.first, 1);
    EXPECT_EQ(near.count, 11);
    // The zero line 100 pixels up: the lines reach 400 pixels down from it.
    const CurveViewMapping raised(800.0, 600.0, 1.0, 100.0, 0.0, 100.0);
    const auto lines = raised.GridLineRange(raised.GridSteps());
    EXPECT_EQ(lines.first, 1);
    EXPECT_EQ(lines.count, 14);
    // Zero 3000 pixels away: only the last 30 of its 111 lines are walked.
    const CurveViewMapping farther(800.0, 600.0, 1.0, 3000.0, 0.0, 100.0);
    const auto many = farther.GridLineRange(farther.GridSteps());
    EXPECT_EQ(many.count, 111);
    EXPECT_EQ(many.first, 81);
}

TEST(CurveViewMapping, LabelsUseAPointWhateverTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CurveViewMapping::Grid grid;
    grid.decimals = 2;
    EXPECT_EQ(CurveViewMapping::FormatLabel(grid, -0.25), "-0.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CurveViewMapping, SampleDotsShrinkWithLongViewsAndStopAbove200Frames)
{
    struct Case {
        double frames;
        std::optional<double> size;
    };
    const Case cases[]
        = { { 50.0, 100.0 }, { 100.0, 100.0 }, { 150.0, 10000.0 / 150.0 }, { 200.0, 50.0 }, { 250.0, std::nullopt } };
    for (const Case& c : cases) {
        const CurveViewMapping view(800.0, 600.0, 1.0, 0.0, 10.0, 10.0 + c.frames);
        ASSERT_EQ(view.SampleDotSize().has_value(), c.size.has_value()) << c.frames;
        if (c.size) {
            EXPECT_DOUBLE_EQ(*view.SampleDotSize(), *c.size) << c.frames;
        }
    }
}

TEST(CurveViewMapping, ThePickedChannelIsDrawnFirst)
{
    using Order = std::array<int, 3>;
    EXPECT_EQ(CurveViewMapping::ChannelOrder(-1), (Order { 1, 2, 4 }));
    EXPECT_EQ(CurveViewMapping::ChannelOrder(1), (Order { 1, 2, 4 }));
    EXPECT_EQ(CurveViewMapping::ChannelOrder(2), (Order { 2, 4, 1 }));
    EXPECT_EQ(CurveViewMapping::ChannelOrder(4), (Order { 4, 1, 2 }));
}

} // namespace
