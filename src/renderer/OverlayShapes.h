#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <array>
#include <utility>
#include <vector>

namespace velk::renderer {

// Where the overlay passes put their flat shapes: the plane meshes lie in the XZ plane, facing +Y.

// The shortest rotation taking +Y onto `normal`, translated to `position`; a normal of no length keeps +Y.
maths::Matrix4x4 FacingTransform(const maths::Real3& normal, const maths::Real3& position);

// The ten dashes drawn from an effector at `from` to its joint at `to`, the last ending at the joint; none when
// the two coincide, as there is no direction to dash along.
constexpr int kEffectorDashCount = 10;
std::vector<std::pair<maths::Real3, maths::Real3>> EffectorDashes(const maths::Real3& from, const maths::Real3& to);

} // namespace velk::renderer
