#pragma once

#include "maths/Matrix4x4.h"

namespace velk::renderer {

class ShapeInstance;

// The identity with s on the diagonal of its linear part.
maths::Matrix4x4 ScaleMatrix(double s);
// Draws one mesh instance with local × scale × world as its transform; ovra's render result.
bool RenderShapeInstance(const ShapeInstance& shape);

} // namespace velk::renderer
