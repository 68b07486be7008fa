#pragma once

#include "maths/Quaternion.h"
#include "scene/BaseNode.h"
#include "spline/KeyList.h"

#include <string>
#include <vector>

namespace velk::spline {

class QuatControlPoint;

// A curve of unit quaternions, interpolated on the sphere with a cumulative cubic form whose
// end tangents are the keys' rotation tangents. The curve does not own its keys.
class QuatSpline : public scene::BaseNode {
public:
    QuatSpline();
    explicit QuatSpline(const std::string& name);
    ~QuatSpline() override;

    QuatSpline(const QuatSpline&) = delete;
    QuatSpline& operator=(const QuatSpline&) = delete;

    // False for a null key or a time that is not >= 0; otherwise the key joins, the keys are
    // re-sorted and every tangent recomputed.
    bool AddControlPoint(QuatControlPoint* key);
    // False for a null key or one this curve does not hold; otherwise detaches it and updates.
    bool RemoveControlPoint(QuatControlPoint* key);
    void Clear();
    // Sorts the keys by time (equal times keep their order) and recomputes every tangent.
    void Update();

    const std::vector<QuatControlPoint*>& GetControlPoints() const { return m_Keys.Items(); }
    // -1 for an empty curve.
    double GetStartTime() const;
    double GetEndTime() const;

    // The identity when empty or when the first key is later than the last; the end values outside.
    maths::Quaternion Evaluate(double time) const;

private:
    friend class QuatControlPoint;

    KeyList<QuatSpline, QuatControlPoint> m_Keys;
};

} // namespace velk::spline
