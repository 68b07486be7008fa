#pragma once

#include "maths/QuatExpMap.h"
#include "scene/BaseNode.h"
#include "spline/KeyList.h"

#include <string>
#include <vector>

namespace velk::spline {

class ExpMapControlPoint;

// A curve of rotations kept as exponential-map vectors: cubic Hermite on the vectors, each axis
// shaped by its own tangent mode. The curve does not own its keys.
class ExpMapSpline : public scene::BaseNode {
public:
    ExpMapSpline();
    explicit ExpMapSpline(const std::string& name);
    ~ExpMapSpline() override;

    ExpMapSpline(const ExpMapSpline&) = delete;
    ExpMapSpline& operator=(const ExpMapSpline&) = delete;

    // False for a null key or a key whose time is negative (or NaN); otherwise the key joins,
    // the keys are re-sorted and every tangent recomputed.
    bool AddControlPoint(ExpMapControlPoint* key);
    // False for a null key or one this curve does not hold; otherwise detaches it and updates.
    bool RemoveControlPoint(ExpMapControlPoint* key);
    void Clear();
    // Sorts the keys by time (equal times keep their order) and recomputes every tangent.
    void Update();

    const std::vector<ExpMapControlPoint*>& GetControlPoints() const { return m_Keys.Items(); }
    // -1 for an empty curve.
    double GetStartTime() const;
    double GetEndTime() const;

    // The identity when empty or when the first key is later than the last; the end values outside.
    maths::QuatExpMap Evaluate(double time) const;

private:
    friend class ExpMapControlPoint;

    KeyList<ExpMapSpline, ExpMapControlPoint> m_Keys;
};

} // namespace velk::spline
