#pragma once

#include "maths/Quaternion.h"
#include "scene/BaseNode.h"
#include "spline/CurveMath.h"
#include "spline/QuatSpline.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key of a QuatSpline. Its tangents are rotations, the exponentials of rotation vectors whose
// components follow the per-axis tangent modes. Destroying an attached key removes it from its curve.
class QuatControlPoint : public scene::BaseNode {
public:
    QuatControlPoint();
    explicit QuatControlPoint(const std::string& name);
    ~QuatControlPoint() override;

    QuatControlPoint(const QuatControlPoint&) = delete;
    QuatControlPoint& operator=(const QuatControlPoint&) = delete;

    std::int32_t GetId() const { return m_Id; }
    QuatSpline* GetSpline() const { return m_Owner; }
    // Sets the owner pointer only; curves call it when they take or release the key.
    void SetSpline(QuatSpline* spline) { m_Owner = spline; }

    double GetTime() const { return m_Time; }
    // Writes the time, then the owner re-sorts and recomputes its tangents.
    void SetTime(double time);

    maths::Quaternion GetValue() const { return m_Value; }
    maths::Quaternion GetInTangent() const { return m_InTangent; }
    maths::Quaternion GetOutTangent() const { return m_OutTangent; }
    // Writes the value, then recomputes the tangents of this key and of its neighbours.
    void SetValue(const maths::Quaternion& value);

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
    QuatControlPoint* GetPrevious() const;
    QuatControlPoint* GetNext() const;

    // Recomputes the tangents of an interior key; end keys keep theirs.
    void UpdateTangents();

private:
    friend class QuatSpline;
    template <class, class> friend class KeyList;

    void SetTangentMode(unsigned axis, std::int32_t mode);
    void ComputeTangents(const QuatControlPoint* previous, const QuatControlPoint* next);

    std::int32_t m_Id;
    QuatSpline* m_Owner = nullptr;
    double m_Time = -1.0;
    maths::Quaternion m_Value { 0.0, 0.0, 0.0, 1.0 };
    maths::Quaternion m_InTangent { 0.0, 0.0, 0.0, 1.0 };
    maths::Quaternion m_OutTangent { 0.0, 0.0, 0.0, 1.0 };
    double m_Tension = 0.0;
    double m_Continuity = 0.0;
    double m_Bias = 0.0;
    std::int32_t m_TangentModes[3] = { kTangentSpline, kTangentSpline, kTangentSpline };
};

} // namespace velk::spline
