#pragma once

#include "renderer/PolylineClass.h"

#include <cstddef>

namespace velk::scene {
class Polyline;
}

namespace velk::renderer {

// Most points of one wide line: polyline nodes and the strokes drawn over the view.
constexpr unsigned int kPolylinePointsMax = 10000;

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
