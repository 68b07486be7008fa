/*
 * Places mouse positions in the curve view's coordinates and works out its value grid, labels,
 * sample dots and channel order. GridSteps chooses a spacing from the vertical scale; its result
 * feeds GridLineRange for the line numbers and FormatLabel for the decimals.
 */
#include "renderer/CurveViewMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

namespace velk::renderer {

// The end must differ from the start, because PixelsPerFrame divides by their difference.
CurveViewMapping::CurveViewMapping(double width, double height, double scale, double offset, double start, double end)
    : m_Width(width)
    , m_Height(height)
    , m_Scale(scale)
    , m_Offset(offset)
    , m_Start(start)
    , m_End(end)
{
}

maths::Vec2 CurveViewMapping::MouseToView(double mouseX, double mouseY) const
{
    return maths::Vec2(mouseX - 0.5 * m_Width, 0.5 * m_Height - mouseY);
}

// The floor gives a key up to a pixel of slack: in a 640-pixel view the edge is 290, so 290.9 is
// still inside and 291 is not.
bool CurveViewMapping::IsRightOfPlot(double x) const
{
    return HalfPlotWidth() < std::floor(x);
}

CurveViewMapping::Grid CurveViewMapping::GridSteps() const
{
    // Value steps from fine to coarse: the first that leaves at least 30 pixels between lines wins.
    static constexpr struct {
        double divisor;
        int majorEvery;
    } kSteps[]
        = { { 1000, 10 }, { 500, 5 }, { 200, 2 }, { 100, 10 }, { 50, 5 }, { 20, 2 }, { 10, 10 }, { 5, 5 }, { 2, 2 } };
    // With 240 pixels per unit, a divisor of 10 leaves 24 pixels and fails, and 5 leaves 48:
    // labels step by 0.2.
    double e = ValueScale();
    Grid grid;
    bool found = false;
    for (const auto& step : kSteps) {
        if (e / step.divisor >= 30.0) {
            grid.spacing = e / step.divisor;
            grid.labelStep = 1.0 / step.divisor;
            grid.majorEvery = step.majorEvery;
            found = true;
            break;
        }
    }
    if (!found && e >= 30.0) {
        grid.spacing = e;
        grid.labelStep = 1.0;
        grid.majorEvery = 10;
    } else if (!found) {
        // The lower limit keeps the division finite. At 8 pixels per unit the step is 2 ×
        // floor(3.75) = 6 and the lines are 48 pixels apart.
        e = std::max(e, 0.001);
        grid.labelStep = 2.0 * std::floor(30.0 / e);
        grid.spacing = e * grid.labelStep;
        grid.majorEvery = 100;
    }
    grid.decimals = grid.labelStep < 0.01 ? 3 : (grid.labelStep < 0.1 ? 2 : 1);
    return grid;
}

CurveViewMapping::GridLines CurveViewMapping::GridLineRange(const Grid& grid) const
{
    GridLines lines;
    // Enough lines to reach the farther edge from value 0: offset 100, height 480 and spacing 40
    // give 9, so j runs to 8.
    lines.count = static_cast<int>((std::fabs(ValueOffset()) + 0.5 * m_Height) / grid.spacing + 1.0);
    // From 41 up only the last 30 lines are kept: a count of 50 starts at 20.
    lines.first = lines.count < 41 ? 1 : lines.count - 30;
    return lines;
}

std::string CurveViewMapping::FormatLabel(const Grid& grid, double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(grid.decimals) << value;
    return text.str();
}

std::optional<double> CurveViewMapping::SampleDotSize() const
{
    const double frames = m_End - m_Start;
    if (frames > 200.0)
        return std::nullopt;
    // Dots shrink beyond 100 frames: 125 frames give a size of 80.
    return frames > 100.0 ? 100.0 / frames * 100.0 : 100.0;
}

std::array<int, 3> CurveViewMapping::ChannelOrder(int pickedChannel)
{
    if (pickedChannel == kChannelY)
        return { kChannelY, kChannelZ, kChannelX };
    if (pickedChannel == kChannelZ)
        return { kChannelZ, kChannelX, kChannelY };
    return { kChannelX, kChannelY, kChannelZ };
}

} // namespace velk::renderer
