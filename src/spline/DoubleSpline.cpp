#include "spline/DoubleSpline.h"

#include "scene/NodeType.h"
#include "spline/CurveMath.h"
#include "spline/DoubleControlPoint.h"

namespace velk::spline {

DoubleSpline::DoubleSpline()
    : DoubleSpline("DoubleSpline")
{
}

DoubleSpline::DoubleSpline(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::DoubleAnimCurve)
{
}

DoubleSpline::~DoubleSpline()
{
    Clear();
}

bool DoubleSpline::AddControlPoint(DoubleControlPoint* key)
{
    if (key == nullptr || !IsKeyTime(key->GetTime())) {
        return false;
    }
    m_Keys.Attach(key, this);
    m_Keys.Sort();
    return true;
}

bool DoubleSpline::RemoveControlPoint(DoubleControlPoint* key)
{
    if (key == nullptr || !m_Keys.Detach(key)) {
        return false;
    }
    m_Keys.Sort();
    return true;
}

void DoubleSpline::Clear()
{
    m_Keys.DetachAll();
}

void DoubleSpline::Update()
{
    m_Keys.SortAndComputeTangents();
}

double DoubleSpline::GetStartTime() const
{
    return m_Keys.StartTime();
}

double DoubleSpline::GetEndTime() const
{
    return m_Keys.EndTime();
}

double DoubleSpline::Evaluate(double time) const
{
    const KeyBracket bracket = m_Keys.Find(time);
    switch (bracket.where) {
    case KeyBracket::Where::Neutral:
        return 0.0;
    case KeyBracket::Where::First:
    case KeyBracket::Where::Last:
        return m_Keys.At(bracket.a)->m_Value;
    case KeyBracket::Where::Between:
        break;
    }
    const DoubleControlPoint& a = *m_Keys.At(bracket.a);
    const DoubleControlPoint& b = *m_Keys.At(bracket.b);
    if (a.m_TangentMode == kTangentStep) {
        return a.m_Value;
    }
    const HermiteBasis h = MakeHermiteBasis(bracket.u);
    return ((a.m_Value * h.h00 + b.m_Value * h.h01) + a.m_OutTangent * h.h10) + b.m_InTangent * h.h11;
}

} // namespace velk::spline
