#pragma once

#include "scene/BaseNode.h"
#include "spline/KeyList.h"

#include <string>
#include <vector>

namespace velk::spline {

class DoubleControlPoint;

// A curve of doubles: cubic Hermite between keys, or the earlier key's value held through a step
// key. Adding, removing and re-timing keys only re-sorts: tangents change through the key setters.
// The curve does not own its keys.
class DoubleSpline : public scene::BaseNode {
public:
    DoubleSpline();
    explicit DoubleSpline(const std::string& name);
    ~DoubleSpline() override;

    DoubleSpline(const DoubleSpline&) = delete;
    DoubleSpline& operator=(const DoubleSpline&) = delete;

    // False for a null key or a time that is not >= 0; otherwise the key joins and the keys are
    // re-sorted.
    bool AddControlPoint(DoubleControlPoint* key);
    // False for a null key or one this curve does not hold; otherwise detaches it and re-sorts.
    bool RemoveControlPoint(DoubleControlPoint* key);
    void Clear();
    // Sorts the keys by time (equal times keep their order) and recomputes every tangent.
    void Update();

    const std::vector<DoubleControlPoint*>& GetControlPoints() const { return m_Keys.Items(); }
    // -1 for an empty curve.
    double GetStartTime() const;
    double GetEndTime() const;

    // 0 when empty or when the first key is later than the last; the end values outside.
    double Evaluate(double time) const;

private:
    friend class DoubleControlPoint;

    KeyList<DoubleSpline, DoubleControlPoint> m_Keys;
};

} // namespace velk::spline
