#pragma once

#include "spline/CurveKey.h"
#include "spline/CurveMath.h"

#include <cstdint>
#include <string>

namespace velk::spline {

// A key with a value, in- and out-tangents of the value's type, the Kochanek-Bartels shape settings and
// `kModes` tangent modes. `Key` is the kind deriving from this and provides
// ComputeTangents(previous, next), the rule of its tangents. Member bodies live in ShapedKeyImpl.h and are
// instantiated once per kind.
template <class Key, class Curve, class Value, unsigned kModes> class ShapedKey : public CurveKey<Curve> {
public:
    Value GetValue() const { return m_Value; }
    Value GetInTangent() const { return m_InTangent; }
    Value GetOutTangent() const { return m_OutTangent; }
    // Writes the value, then recomputes the tangents of this key and of its neighbours.
    void SetValue(const Value& value);

    double GetTension() const { return m_Tension; }
    double GetContinuity() const { return m_Continuity; }
    double GetBias() const { return m_Bias; }
    void SetTension(double tension);
    void SetContinuity(double continuity);
    void SetBias(double bias);

    // The neighbouring keys in the owner's list; null at the ends, when detached or not listed.
    Key* GetPrevious() const;
    Key* GetNext() const;

    // Recomputes this key's tangents from its neighbours; nothing while detached or alone.
    void UpdateTangents();

protected:
    // Value and tangents start at `zero`, every mode at Spline.
    ShapedKey(const std::string& name, const scene::NodeType& type, const Value& zero);
    ~ShapedKey() override = default;

    // Writes one mode (no range check), then recomputes this key's tangents.
    void SetModeOf(unsigned axis, std::int32_t mode);

    Value m_Value;
    Value m_InTangent;
    Value m_OutTangent;
    double m_Tension = 0.0;
    double m_Continuity = 0.0;
    double m_Bias = 0.0;
    std::int32_t m_TangentModes[kModes];
};

// A shaped key of a three-axis value, each axis shaped by its own tangent mode.
template <class Key, class Curve, class Value> class AxisShapedKey : public ShapedKey<Key, Curve, Value, 3> {
public:
    std::int32_t GetXTangentMode() const { return this->m_TangentModes[0]; }
    std::int32_t GetYTangentMode() const { return this->m_TangentModes[1]; }
    std::int32_t GetZTangentMode() const { return this->m_TangentModes[2]; }
    void SetXTangentMode(std::int32_t mode) { this->SetModeOf(0, mode); }
    void SetYTangentMode(std::int32_t mode) { this->SetModeOf(1, mode); }
    void SetZTangentMode(std::int32_t mode) { this->SetModeOf(2, mode); }

protected:
    using ShapedKey<Key, Curve, Value, 3>::ShapedKey;
    ~AxisShapedKey() override = default;
};

} // namespace velk::spline
