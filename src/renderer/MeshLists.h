#pragma once

#include "maths/Real3.h"

#include <vector>

namespace velk::renderer {

class ShapeInstance;

// Stable sort, farthest first, by the distance from the point to each instance's bounding-sphere centre taken
// through its local transform (transparent meshes are drawn back to front).
void SortByDistance(std::vector<ShapeInstance>& list, const maths::Real3& point);

} // namespace velk::renderer
