#pragma once

#include "maths/Real3.h"
#include "scene/BaseNode.h"
#include "spline/KeyList.h"

#include <string>
#include <vector>

namespace velk::spline {

class TCBControlPoint;

// A curve of Real3 values: cubic Hermite between keys, each axis shaped by its own tangent mode.
// The curve does not own its keys; destroying it leaves them detached.
class TCBSpline : public scene::BaseNode {
public:
    TCBSpline();
    explicit TCBSpline(const std::string& name);
    ~TCBSpline() override;

    TCBSpline(const TCBSpline&) = delete;
    TCBSpline& operator=(const TCBSpline&) = delete;

    // False for a null key or a key whose time is negative (or NaN); otherwise the key joins,
    // the keys are re-sorted and every tangent recomputed.
    bool AddControlPoint(TCBControlPoint* key);
    // As AddControlPoint without the re-sort and tangents: run Update once after a batch.
    bool AppendControlPoint(TCBControlPoint* key);
    // False for a null key or one this curve does not hold; otherwise detaches it and updates.
    bool RemoveControlPoint(TCBControlPoint* key);
    void Clear();
    // Sorts the keys by time (equal times keep their order) and recomputes every tangent.
    void Update();

    const std::vector<TCBControlPoint*>& GetControlPoints() const { return m_Keys.Items(); }
    // -1 for an empty curve.
    double GetStartTime() const;
    double GetEndTime() const;

    // (0, 0, 0) when empty or when the first key is later than the last; the end values outside.
    maths::Real3 Evaluate(double time) const;
    // Chord length over `samples` pieces (2 when samples <= 0) between the first and last times.
    double GetLength(int samples) const;

private:
    friend class TCBControlPoint;

    KeyList<TCBSpline, TCBControlPoint> m_Keys;
};

} // namespace velk::spline
