#pragma once

#include "maths/Real3.h"

namespace velk::maths {

// Axis-aligned box; a new box is empty (min at +DBL_MAX, max at -DBL_MAX).
class AABBox {
public:
    AABBox();
    AABBox(const AABBox&) = default;
    AABBox& operator=(const AABBox&) = default;
    virtual ~AABBox() = default;

    void Extend(const Real3& point);
    // (min + max) / 2; (0, 0, 0) for an empty box.
    Real3 GetCenter() const;
    // max - min.
    Real3 GetSize() const;

    Real3 min;
    Real3 max;
};

} // namespace velk::maths
