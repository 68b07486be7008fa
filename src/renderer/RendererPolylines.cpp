/*
 * Sends the points of scene polylines to ovra wide lines, narrowing positions and colours to
 * floats. A stroke being drawn goes through an update that adds only the points since the last
 * one, while a polyline node's line is emptied and filled again in one go. Both paths refuse more
 * than kPolylinePointsMax points and report the excess in the message output and the log.
 */
#include "renderer/RendererPolylines.h"

#include "common/PrintMessage.h"
#include "ovra/ovra.h"
#include "renderer/RendererState.h"
#include "scene/Polyline.h"

#include <QString>

namespace velk::renderer {

namespace {

void AddLinePoint(int line, const scene::Point& point)
{
    const maths::Real3 p = point.GetPosition();
    const scene::Color c = point.GetColor();
    float position[4] = { static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f };
    float colour[4] = { static_cast<float>(c.GetR()), static_cast<float>(c.GetG()), static_cast<float>(c.GetB()),
        static_cast<float>(c.GetA()) };
    int index = -1;
    ovra::polyline_wideline_add_point(line, position, colour, &index);
}

} // namespace

void ReportPolylineLimit(std::size_t count)
{
    // The casts are needed because %d reads an int, while the count is a size_t.
    common::PrintMessage(3, "Number of vertices in polyline is exceeding the limit authorized: %d/%d\n",
        static_cast<int>(count), static_cast<int>(kPolylinePointsMax));
    LogLine(QStringLiteral("Number of vertices in polyline is exceeding the limit authorized"));
}

void UpdateStrokeLine(PolylineClass& line, const scene::Polyline& stroke)
{
    const std::size_t n = stroke.GetPointCount();
    if (n == 0) {
        if (line.m_PointCount != 0) {
            line.m_PointCount = 0;
            ovra::polyline_wideline_reset_points(line.m_WideLineId);
        }
        return;
    }
    if (line.m_WideLineId == 0) {
        // The point count is left as it is, so the next update, finding a line id, adds the points
        // from that count on.
        line.m_WideLineId = ovra::polyline_wideline_create(kPolylinePointsMax, static_cast<float>(stroke.GetWidth()));
        return;
    }
    ovra::polyline_wideline_set_line_width(line.m_WideLineId, static_cast<float>(stroke.GetWidth()));
    // The last update's count is where this one starts: with 120 points sent and 125 in the
    // stroke, points 120 to 124 are added.
    std::size_t done = line.m_PointCount;
    line.m_PointCount = static_cast<unsigned int>(std::min<std::size_t>(n, kPolylinePointsMax));
    // Points are only ever appended, so a stroke that got shorter is sent again from point 0.
    if (n < done) {
        ovra::polyline_wideline_reset_points(line.m_WideLineId);
        done = 0;
    }
    if (n > kPolylinePointsMax) {
        ReportPolylineLimit(n);
        return;
    }
    for (std::size_t i = done; i < n; ++i)
        AddLinePoint(line.m_WideLineId, *stroke.GetPoint(i));
}

bool FillPolylineLine(PolylineClass& line, const scene::Polyline& polyline, double width, bool visible)
{
    // Emptied before the limit check, so a refused polyline does not leave the earlier points on
    // screen.
    ovra::polyline_wideline_reset_points(line.m_WideLineId);
    ovra::polyline_wideline_set_line_width(line.m_WideLineId, static_cast<float>(width));
    line.m_Visible = visible;
    const std::size_t count = polyline.GetPointCount();
    if (count > kPolylinePointsMax) {
        ReportPolylineLimit(count);
        line.m_PointCount = kPolylinePointsMax;
        return false;
    }
    line.m_PointCount = static_cast<unsigned int>(count);
    for (std::size_t i = 0; i < count; ++i)
        AddLinePoint(line.m_WideLineId, *polyline.GetPoint(i));
    return true;
}

} // namespace velk::renderer
