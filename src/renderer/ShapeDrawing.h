#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <vector>

namespace velk::renderer {

class ShapeInstance;

// The identity with s on the diagonal of its linear part.
maths::Matrix4x4 ScaleMatrix(double s);
// Draws one mesh instance with local × scale × world as its transform; ovra's render result.
bool RenderShapeInstance(const ShapeInstance& shape);
// Farthest first from the point to each instance's bounding-sphere centre through its local transform; instances
// at equal distances keep their order.
void SortByDistance(std::vector<ShapeInstance>& shapes, const maths::Real3& point);

} // namespace velk::renderer
