#pragma once

#include "scene/BaseNode.h"
#include "spline/KeyList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velk::spline {

class IntControlPoint;

// A curve of integers that holds each key's value until the next key. The curve does not own its keys.
class IntSpline : public scene::BaseNode {
public:
    IntSpline();
    explicit IntSpline(const std::string& name);
    ~IntSpline() override;

    IntSpline(const IntSpline&) = delete;
    IntSpline& operator=(const IntSpline&) = delete;

    // False for a null key or a time that is not >= 0; otherwise the key joins and the keys are
    // re-sorted.
    bool AddControlPoint(IntControlPoint* key);
    // False for a null key or one this curve does not hold; otherwise detaches it and re-sorts.
    bool RemoveControlPoint(IntControlPoint* key);
    void Clear();
    // Sorts the keys by time (equal times keep their order).
    void Update();

    const std::vector<IntControlPoint*>& GetControlPoints() const { return m_Keys.Items(); }
    // -1 for an empty curve.
    double GetStartTime() const;
    double GetEndTime() const;

    // 1: between keys the earlier key's value holds. Fixed at construction.
    std::int32_t GetInterpolationMode() const { return m_InterpolationMode; }

    // 0 when empty or when the first key is later than the last; the end values outside.
    std::int32_t Evaluate(double time) const;

private:
    friend class IntControlPoint;

    std::int32_t m_InterpolationMode = 1;
    KeyList<IntSpline, IntControlPoint> m_Keys;
};

} // namespace velk::spline
