#include "spline/QuatSpline.h"

#include "scene/NodeType.h"
#include "spline/QuatControlPoint.h"

namespace velk::spline {

QuatSpline::QuatSpline()
    : QuatSpline("QuatSpline")
{
}

QuatSpline::QuatSpline(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::RAnimCurve)
{
}

QuatSpline::~QuatSpline()
{
    Clear();
}

bool QuatSpline::AddControlPoint(QuatControlPoint* key)
{
    if (key == nullptr || !IsKeyTime(key->GetTime())) {
        return false;
    }
    m_Keys.Attach(key, this);
    Update();
    return true;
}

bool QuatSpline::RemoveControlPoint(QuatControlPoint* key)
{
    if (key == nullptr || !m_Keys.Detach(key)) {
        return false;
    }
    Update();
    return true;
}

void QuatSpline::Clear()
{
    m_Keys.DetachAll();
}

void QuatSpline::Update()
{
    m_Keys.SortAndComputeTangents();
}

double QuatSpline::GetStartTime() const
{
    return m_Keys.StartTime();
}

double QuatSpline::GetEndTime() const
{
    return m_Keys.EndTime();
}

maths::Quaternion QuatSpline::Evaluate(double time) const
{
    const KeyBracket bracket = m_Keys.Find(time);
    switch (bracket.where) {
    case KeyBracket::Where::Neutral:
        return maths::Quaternion(0.0, 0.0, 0.0, 1.0);
    case KeyBracket::Where::First:
    case KeyBracket::Where::Last:
        return m_Keys.At(bracket.a)->m_Value;
    case KeyBracket::Where::Between:
        break;
    }
    const QuatControlPoint& a = *m_Keys.At(bracket.a);
    const QuatControlPoint& b = *m_Keys.At(bracket.b);
    // Three rotations applied in turn: leave A along its out-tangent, cross the middle, arrive
    // along B's in-tangent; at u = 1 they compose to exactly B.
    const maths::Real3 w1 = a.m_OutTangent.Log() / 3.0;
    const maths::Real3 w3 = b.m_InTangent.Log() / 3.0;
    const maths::Real3 w2
        = (w1.ToQuaternion().Inverse() * a.m_Value.Inverse() * b.m_Value * w3.ToQuaternion().Inverse()).Log();
    const double u = bracket.u;
    const double v = 1.0 - u;
    const double beta1 = 1.0 - v * v * v;
    const double beta2 = 3.0 * u * u - 2.0 * u * u * u;
    const double beta3 = u * u * u;
    return ((a.m_Value * (w1 * beta1).ToQuaternion()) * (w2 * beta2).ToQuaternion()) * (w3 * beta3).ToQuaternion();
}

} // namespace velk::spline
