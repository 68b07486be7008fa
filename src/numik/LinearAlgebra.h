#pragma once

#include "maths/Matrix3x3.h"

namespace velk::numik {

// Undamped, truncated pseudo-inverse of a 3 x 3 matrix, in place: singular values below max(s_max / 1000, 1e-10)
// count as zero.
void PseudoInverse3x3(maths::Matrix3x3& M);

} // namespace velk::numik
