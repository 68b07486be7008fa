#pragma once

#include "renderer/PolylineClass.h"

#include <array>

namespace velk::scene {
class Polyline;
}

namespace velk::renderer {

// Most points of one wide line: polyline nodes and the strokes drawn over the view.
constexpr unsigned int kPolylinePointsMax = 10000;

// The renderer's own lines, one each per process: the sketch stroke (its line is gSketchLine, made at start-up),
// the curve-edit stroke (made with the first stroke) and the curve view's X, Y and Z channel curves, shared
// by every curve (made and grown by the curve update; their point count holds the lines' capacity).
extern PolylineClass gSketchPolyline;
extern PolylineClass gCurveEditPolyline;
extern std::array<PolylineClass, 3> gAncurvePolylines;

// Forgets the lines' ovra ids; for the clean-up, which releases every polyline at once.
void ForgetRendererPolylines();

// Brings a stroke's line up to the stroke being drawn: only the new points of a growing stroke are added, a
// shorter stroke starts the line again, an empty one empties it. A missing line is made first, and its points
// come with the next update. Above the point limit the line gets nothing and the limit message is given.
void UpdateStrokeLine(PolylineClass& line, const scene::Polyline& stroke);

// Fills a polyline node's line from scratch; false (with the limit message) when the polyline holds more points
// than a line can, in which case the line stays empty.
bool FillPolylineLine(PolylineClass& line, const scene::Polyline& polyline, double width, bool visible);

// The message and log line of a line over the point limit.
void ReportPolylineLimit(std::size_t count);

} // namespace velk::renderer
