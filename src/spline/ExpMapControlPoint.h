#pragma once

#include "maths/QuatExpMap.h"
#include "scene/BaseNode.h"
#include "spline/CurveMath.h"
#include "spline/ExpMapSpline.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key of an ExpMapSpline; only the vector parts of its value and tangents shape the curve.
// Destroying an attached key removes it from its curve.
class ExpMapControlPoint : public scene::BaseNode {
public:
    ExpMapControlPoint();
    explicit ExpMapControlPoint(const std::string& name);
    ~ExpMapControlPoint() override;

    ExpMapControlPoint(const ExpMapControlPoint&) = delete;
    ExpMapControlPoint& operator=(const ExpMapControlPoint&) = delete;

    std::int32_t GetId() const { return m_Id; }
    ExpMapSpline* GetSpline() const { return m_Owner; }
    // Sets the owner pointer only; curves call it when they take or release the key.
    void SetSpline(ExpMapSpline* spline) { m_Owner = spline; }

    double GetTime() const { return m_Time; }
    // Writes the time, then the owner re-sorts and recomputes its tangents.
    void SetTime(double time);

    maths::QuatExpMap GetValue() const { return m_Value; }
    maths::QuatExpMap GetInTangent() const { return m_InTangent; }
    maths::QuatExpMap GetOutTangent() const { return m_OutTangent; }
    // Writes the value, then recomputes the tangents of this key and of its neighbours.
    void SetValue(const maths::QuatExpMap& value);

    double GetTension() const { return m_Tension; }
    double GetContinuity() const { return m_Continuity; }
    double GetBias() const { return m_Bias; }
    void SetTension(double tension);
    void SetContinuity(double continuity);
    void SetBias(double bias);

    std::int32_t GetXTangentMode() const { return m_TangentModes[0]; }
    std::int32_t GetYTangentMode() const { return m_TangentModes[1]; }
    std::int32_t GetZTangentMode() const { return m_TangentModes[2]; }
    void SetXTangentMode(std::int32_t mode);
    void SetYTangentMode(std::int32_t mode);
    void SetZTangentMode(std::int32_t mode);

    // The neighbouring keys in the owner's list; null at the ends, when detached or not listed.
    ExpMapControlPoint* GetPrevious() const;
    ExpMapControlPoint* GetNext() const;

    // Recomputes this key's tangents from its neighbours; nothing while detached or alone.
    void UpdateTangents();

private:
    friend class ExpMapSpline;
    template <class, class> friend class KeyList;

    void SetTangentMode(unsigned axis, std::int32_t mode);
    void ComputeTangents(const ExpMapControlPoint* previous, const ExpMapControlPoint* next);

    std::int32_t m_Id;
    ExpMapSpline* m_Owner = nullptr;
    double m_Time = -1.0;
    maths::QuatExpMap m_Value { maths::Real3(0.0, 0.0, 0.0) };
    maths::QuatExpMap m_InTangent { maths::Real3(0.0, 0.0, 0.0) };
    maths::QuatExpMap m_OutTangent { maths::Real3(0.0, 0.0, 0.0) };
    double m_Tension = 0.0;
    double m_Continuity = 0.0;
    double m_Bias = 0.0;
    std::int32_t m_TangentModes[3] = { kTangentSpline, kTangentSpline, kTangentSpline };
};

} // namespace velk::spline
