/*
 * Grows a box point by point from an inverted, empty state, so the first finite point becomes both
 * corners.
 */
#include "maths/AABBox.h"

#include <cfloat>

namespace velk::maths {

AABBox::AABBox()
    : min(DBL_MAX, DBL_MAX, DBL_MAX)
    , max(-DBL_MAX, -DBL_MAX, -DBL_MAX)
{
}

void AABBox::Extend(const Real3& point)
{
    for (unsigned i = 0; i < 3; ++i) {
        if (!(point[i] > min[i])) {
            min[i] = point[i];
        }
        if (!(point[i] < max[i])) {
            max[i] = point[i];
        }
    }
}

Real3 AABBox::GetCenter() const
{
    return Real3((min.x + max.x) * 0.5, (min.y + max.y) * 0.5, (min.z + max.z) * 0.5);
}

Real3 AABBox::GetSize() const
{
    // Meaningful only after a point was added: an empty box gives negative infinity on each axis.
    return max - min;
}

} // namespace velk::maths
