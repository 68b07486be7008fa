/*
 * Draws the curve editor's layer over a viewport: a translucent quad, the value axis and grid with
 * labels, the selection rectangle and, in a separate call, the line at the current frame. Both
 * render methods build a new CurveViewMapping from the viewport's size and the shared settings, so
 * a resize or a changed scale shows at the next draw. One shared line object carries each stroke:
 * it is emptied, refilled and rendered before the next stroke uses it. While that line is 0, both
 * methods return before touching any render state.
 */
#include "renderer/ViewportClass.h"

#include "ovra/ovra.h"
#include "renderer/CurveViewMapping.h"
#include "renderer/CurveViewOverlay.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"

#include <cmath>
#include <initializer_list>

namespace velk::renderer {

namespace {

using GridColour = std::array<float, 4>;

const GridColour kGridMajor = { 0.8f, 0.8f, 0.8f, 1.0f };
const GridColour kGridMinor = { 0.5f, 0.5f, 0.5f, 0.75f };
const GridColour kRectangleColour = { 1.0f, 1.0f, 1.0f, 1.0f };

// Draws the points as one line through the shared curve-view line.
void DrawCurveViewLine(int line, std::initializer_list<maths::Vec2> points, const GridColour& colour)
{
    ovra::polyline_wideline_reset_points(line);
    for (const maths::Vec2& p : points) {
        float position[4] = { static_cast<float>(p.x), static_cast<float>(p.y), 0.0f, 1.0f };
        GridColour c = colour;
        int index = -1;
        ovra::polyline_wideline_add_point(line, position, c.data(), &index);
    }
    ovra::object_render(line);
}

CurveViewMapping CurveViewMappingOf(const ViewportClass& viewport, const CurveViewSettings& s)
{
    return CurveViewMapping(viewport.m_Width, viewport.m_Height, s.scale, s.offset, s.start, s.end);
}

} // namespace

void ViewportClass::SetCurveViewOpacity(float alpha)
{
    if (m_OverlayQuad == 0)
        return;
    // Only the alpha varies; the grey-blue is written again because a vertex colour is set as a
    // whole.
    for (unsigned long long i : { 1ull, 2ull, 3ull, 0ull })
        ovra::mesh_set_vertex_color(m_OverlayQuad, i, 0.25f, 0.25f, 0.3f, alpha);
}

void ViewportClass::RenderCurveViewBackground()
{
    if (m_State.curveViewOverlay.line == 0)
        return;
    // Depth writing stays off until the last statement. The early return stands above this line,
    // so no path leaves it off.
    ovra::renderer_depth_buffer_enable_writing(false);
    m_State.renderStates.SetColorBlending(true, 2, 5);
    m_State.programs.Bind(m_State.programs.Id(Program::Color));
    ovra::object_set_position(m_OverlayQuad, 0.0f, 0.0f, 0.0f);
    ovra::object_render(m_OverlayQuad);
    m_State.renderStates.SetColorBlending(false, 2, 5);

    const CurveViewMapping view = CurveViewMappingOf(*this, m_State.curveViewOverlay.settings);
    const CurveViewMapping::Grid grid = view.GridSteps();
    // View coordinates have their origin at the centre, so y runs from -halfHeight to halfHeight;
    // o is the height at which value zero lies.
    const double halfPlot = view.HalfPlotWidth(), halfHeight = 0.5 * m_Height, o = view.ValueOffset();
    DrawCurveViewLine(
        m_State.curveViewOverlay.line, { { -halfPlot, -halfHeight }, { -halfPlot, halfHeight } }, kGridMajor);
    if (-halfHeight < o && o < halfHeight)
        DrawCurveViewLine(m_State.curveViewOverlay.line, { { -halfPlot, o }, { halfPlot, o } }, kGridMajor);
    const CurveViewMapping::GridLines lines = view.GridLineRange(grid);
    // lines.count is an end index, not a number of lines: first 3 and count 8 draw 3 to 7.
    for (int j = lines.first; j < lines.count; ++j) {
        const GridColour& colour = j % grid.majorEvery == 0 ? kGridMajor : kGridMinor;
        // Each step is mirrored about the zero line: with o = 20, spacing 50 and j = 2 the heights
        // are 120 and -80. Those on or beyond the edge are dropped.
        for (const double y : { o + j * grid.spacing, o - j * grid.spacing })
            if (-halfHeight < y && y < halfHeight)
                DrawCurveViewLine(m_State.curveViewOverlay.line, { { -halfPlot, y }, { halfPlot, y } }, colour);
    }
    const CurveViewRectangle& r = m_State.curveViewOverlay.rectangle;
    if (r.shown) {
        // The first corner is repeated at the end to close the outline.
        const maths::Vec2 a = view.MouseToView(r.x0, r.y0), b = view.MouseToView(r.x1, r.y1);
        DrawCurveViewLine(m_State.curveViewOverlay.line, { a, { b.x, a.y }, b, { a.x, b.y }, a }, kRectangleColour);
    }
    if (m_State.smallFontId > 0) {
        ovra::ftgl_begin(m_State.smallFontId);
        for (int j = lines.first; j < lines.count; ++j) {
            const double value = j * grid.labelStep;
            for (const auto& [y, label] :
                { std::pair { o + j * grid.spacing, value }, std::pair { o - j * grid.spacing, -value } }) {
                const std::string text = CurveViewMapping::FormatLabel(grid, label);
                // The text position is counted downwards from the top edge, so y is flipped:
                // halfHeight 200 and y = 120 give 200 - 120 - 3 = 77.
                ovra::ftgl_print(m_State.smallFontId, 35, static_cast<int>(halfHeight - y - 3.0), 1.0f, 1.0f, 1.0f,
                    1.0f, text.c_str());
            }
        }
        ovra::ftgl_end(m_State.smallFontId, m_OverlayCamera);
    }
    ovra::renderer_depth_buffer_enable_writing(true);
}

void ViewportClass::RenderCurveViewFrameLine()
{
    if (m_State.curveViewOverlay.line == 0)
        return;
    const CurveViewMapping view = CurveViewMappingOf(*this, m_State.curveViewOverlay.settings);
    const double x = view.TimeToX(m_State.curveViewOverlay.currentFrame), halfHeight = 0.5 * m_Height;
    DrawCurveViewLine(m_State.curveViewOverlay.line, { { x, -halfHeight }, { x, halfHeight } }, kGridMajor);
}

} // namespace velk::renderer
