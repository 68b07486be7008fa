#pragma once

#include "scene/BaseNode.h"
#include "spline/CurveMath.h"
#include "spline/DoubleSpline.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key of a DoubleSpline with one tangent mode. Destroying an attached key removes it from its curve.
class DoubleControlPoint : public scene::BaseNode {
public:
    DoubleControlPoint();
    explicit DoubleControlPoint(const std::string& name);
    ~DoubleControlPoint() override;

    DoubleControlPoint(const DoubleControlPoint&) = delete;
    DoubleControlPoint& operator=(const DoubleControlPoint&) = delete;

    std::int32_t GetId() const { return m_Id; }
    DoubleSpline* GetSpline() const { return m_Owner; }
    // Sets the owner pointer only; curves call it when they take or release the key.
    void SetSpline(DoubleSpline* spline) { m_Owner = spline; }

    double GetTime() const { return m_Time; }
    // Writes the time, then the owner re-sorts (its tangents stay as they are).
    void SetTime(double time);

    double GetValue() const { return m_Value; }
    double GetInTangent() const { return m_InTangent; }
    double GetOutTangent() const { return m_OutTangent; }
    // Writes the value, then recomputes the tangents of this key and of its neighbours.
    void SetValue(double value);

    double GetTension() const { return m_Tension; }
    double GetContinuity() const { return m_Continuity; }
    double GetBias() const { return m_Bias; }
    void SetTension(double tension);
    void SetContinuity(double continuity);
    void SetBias(double bias);

    std::int32_t GetTangentMode() const { return m_TangentMode; }
    void SetTangentMode(std::int32_t mode);

    // The neighbouring keys in the owner's list; null at the ends, when detached or not listed.
    DoubleControlPoint* GetPrevious() const;
    DoubleControlPoint* GetNext() const;

    // Recomputes this key's tangents from its neighbours; nothing while detached or alone.
    void UpdateTangents();

private:
    friend class DoubleSpline;
    template <class, class> friend class KeyList;

    void ComputeTangents(const DoubleControlPoint* previous, const DoubleControlPoint* next);

    std::int32_t m_Id;
    DoubleSpline* m_Owner = nullptr;
    double m_Time = -1.0;
    double m_Value = 0.0;
    double m_InTangent = 0.0;
    double m_OutTangent = 0.0;
    double m_Tension = 0.0;
    double m_Continuity = 0.0;
    double m_Bias = 0.0;
    std::int32_t m_TangentMode = kTangentSpline;
};

} // namespace velk::spline
