#pragma once

#include "spline/CurveKey.h"
#include "spline/IntSpline.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key of an IntSpline. Destroying an attached key removes it from its curve.
class IntControlPoint : public CurveKey<IntSpline> {
public:
    IntControlPoint();
    explicit IntControlPoint(const std::string& name);
    ~IntControlPoint() override;

    std::int32_t GetValue() const { return m_Value; }
    void SetValue(std::int32_t value) { m_Value = value; }

private:
    std::int32_t m_Value = 0;
};

} // namespace velk::spline
