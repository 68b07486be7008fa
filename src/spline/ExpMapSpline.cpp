#include "spline/ExpMapSpline.h"

#include "scene/NodeType.h"
#include "spline/CurveMath.h"
#include "spline/ExpMapControlPoint.h"

namespace velk::spline {

ExpMapSpline::ExpMapSpline()
    : ExpMapSpline("ExpMapSpline")
{
}

ExpMapSpline::ExpMapSpline(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::ExpMapAnimCurve)
{
}

ExpMapSpline::~ExpMapSpline()
{
    Clear();
}

bool ExpMapSpline::AddControlPoint(ExpMapControlPoint* key)
{
    if (key == nullptr || !IsKeyTime(key->GetTime())) {
        return false;
    }
    m_Keys.Attach(key, this);
    Update();
    return true;
}

bool ExpMapSpline::RemoveControlPoint(ExpMapControlPoint* key)
{
    if (key == nullptr || !m_Keys.Detach(key)) {
        return false;
    }
    Update();
    return true;
}

void ExpMapSpline::Clear()
{
    m_Keys.DetachAll();
}

void ExpMapSpline::Update()
{
    m_Keys.SortAndComputeTangents();
}

double ExpMapSpline::GetStartTime() const
{
    return m_Keys.StartTime();
}

double ExpMapSpline::GetEndTime() const
{
    return m_Keys.EndTime();
}

maths::QuatExpMap ExpMapSpline::Evaluate(double time) const
{
    const KeyBracket bracket = m_Keys.Find(time);
    switch (bracket.where) {
    case KeyBracket::Where::Neutral:
        return maths::QuatExpMap();
    case KeyBracket::Where::First:
    case KeyBracket::Where::Last:
        return m_Keys.At(bracket.a)->m_Value;
    case KeyBracket::Where::Between:
        break;
    }
    const ExpMapControlPoint& a = *m_Keys.At(bracket.a);
    const ExpMapControlPoint& b = *m_Keys.At(bracket.b);
    const maths::Real3 va = a.m_Value.GetExpMap();
    const HermiteBasis h = MakeHermiteBasis(bracket.u);
    maths::Real3 v = ((va * h.h00 + b.m_Value.GetExpMap() * h.h01) + a.m_OutTangent.GetExpMap() * h.h10)
        + b.m_InTangent.GetExpMap() * h.h11;
    for (unsigned axis = 0; axis < 3; ++axis) {
        if (a.m_TangentModes[axis] == kTangentStep) {
            v[axis] = va[axis];
        }
    }
    return maths::QuatExpMap(v);
}

} // namespace velk::spline
