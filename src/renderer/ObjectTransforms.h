#pragma once

#include "maths/Matrix4x4.h"
#include "ovra/ovra.h"

#include <array>

namespace velk::renderer {

// Places an ovra object with a row-vector matrix.
inline void SetObjectTransform(int object, const maths::Matrix4x4& m)
{
    std::array<float, 16> values = m.ToFloatArray();
    ovra::object_set_transform(object, values.data());
}

inline maths::Matrix4x4 UniformScaleMatrix(double s)
{
    maths::Matrix4x4 m;
    m[0][0] = s;
    m[1][1] = s;
    m[2][2] = s;
    return m;
}

} // namespace velk::renderer
