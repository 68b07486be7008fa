#pragma once

#include "maths/Real3.h"
#include "scene/BaseNode.h"
#include "spline/CurveMath.h"
#include "spline/TCBSpline.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key of a TCBSpline. It does not own its curve; destroying an attached key removes it from it.
class TCBControlPoint : public scene::BaseNode {
public:
    TCBControlPoint();
    explicit TCBControlPoint(const std::string& name);
    ~TCBControlPoint() override;

    TCBControlPoint(const TCBControlPoint&) = delete;
    TCBControlPoint& operator=(const TCBControlPoint&) = delete;

    std::int32_t GetId() const { return m_Id; }
    TCBSpline* GetSpline() const { return m_Owner; }
    // Sets the owner pointer only; curves call it when they take or release the key.
    void SetSpline(TCBSpline* spline) { m_Owner = spline; }

    double GetTime() const { return m_Time; }
    // Writes the time, then the owner re-sorts and recomputes its tangents.
    void SetTime(double time);
    // Writes the time only; the owner's order holds again after its next Update.
    void SetTimeNoUpdate(double time);

    maths::Real3 GetValue() const { return m_Value; }
    maths::Real3 GetInTangent() const { return m_InTangent; }
    maths::Real3 GetOutTangent() const { return m_OutTangent; }
    // Writes the value, then recomputes the tangents of this key and of its neighbours.
    void SetValue(const maths::Real3& value);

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
    TCBControlPoint* GetPrevious() const;
    TCBControlPoint* GetNext() const;

    // Recomputes this key's tangents from its neighbours; nothing while detached or alone.
    void UpdateTangents();

private:
    friend class TCBSpline;
    template <class, class> friend class KeyList;

    void SetTangentMode(unsigned axis, std::int32_t mode);
    void ComputeTangents(const TCBControlPoint* previous, const TCBControlPoint* next);

    std::int32_t m_Id;
    TCBSpline* m_Owner = nullptr;
    double m_Time = -1.0;
    maths::Real3 m_Value { 0.0, 0.0, 0.0 };
    maths::Real3 m_InTangent { 0.0, 0.0, 0.0 };
    maths::Real3 m_OutTangent { 0.0, 0.0, 0.0 };
    double m_Tension = 0.0;
    double m_Continuity = 0.0;
    double m_Bias = 0.0;
    std::int32_t m_TangentModes[3] = { kTangentSpline, kTangentSpline, kTangentSpline };
};

} // namespace velk::spline
