#pragma once

#include "scene/BaseNode.h"
#include "spline/IntSpline.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key of an IntSpline. Destroying an attached key removes it from its curve.
class IntControlPoint : public scene::BaseNode {
public:
    IntControlPoint();
    explicit IntControlPoint(const std::string& name);
    ~IntControlPoint() override;

    IntControlPoint(const IntControlPoint&) = delete;
    IntControlPoint& operator=(const IntControlPoint&) = delete;

    std::int32_t GetId() const { return m_Id; }
    IntSpline* GetSpline() const { return m_Owner; }
    // Sets the owner pointer only; curves call it when they take or release the key.
    void SetSpline(IntSpline* spline) { m_Owner = spline; }

    double GetTime() const { return m_Time; }
    // Writes the time, then the owner re-sorts.
    void SetTime(double time);

    std::int32_t GetValue() const { return m_Value; }
    void SetValue(std::int32_t value) { m_Value = value; }

private:
    std::int32_t m_Id;
    IntSpline* m_Owner = nullptr;
    double m_Time = -1.0;
    std::int32_t m_Value = 0;
};

} // namespace velk::spline
