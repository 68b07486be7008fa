#include "spline/TCBSpline.h"

#include "scene/NodeType.h"
#include "spline/CurveMath.h"
#include "spline/TCBControlPoint.h"

namespace velk::spline {

TCBSpline::TCBSpline()
    : TCBSpline("TCBSpline")
{
}

TCBSpline::TCBSpline(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::TAnimCurve)
{
}

TCBSpline::~TCBSpline()
{
    Clear();
}

bool TCBSpline::AddControlPoint(TCBControlPoint* key)
{
    if (!AppendControlPoint(key)) {
        return false;
    }
    Update();
    return true;
}

bool TCBSpline::AppendControlPoint(TCBControlPoint* key)
{
    if (key == nullptr || !IsKeyTime(key->GetTime())) {
        return false;
    }
    m_Keys.Attach(key, this);
    return true;
}

bool TCBSpline::RemoveControlPoint(TCBControlPoint* key)
{
    if (key == nullptr || !m_Keys.Detach(key)) {
        return false;
    }
    Update();
    return true;
}

void TCBSpline::Clear()
{
    m_Keys.DetachAll();
}

void TCBSpline::Update()
{
    m_Keys.SortAndComputeTangents();
}

double TCBSpline::GetStartTime() const
{
    return m_Keys.StartTime();
}

double TCBSpline::GetEndTime() const
{
    return m_Keys.EndTime();
}

maths::Real3 TCBSpline::Evaluate(double time) const
{
    const KeyBracket bracket = m_Keys.Find(time);
    switch (bracket.where) {
    case KeyBracket::Where::Neutral:
        return maths::Real3(0.0, 0.0, 0.0);
    case KeyBracket::Where::First:
    case KeyBracket::Where::Last:
        return m_Keys.At(bracket.a)->m_Value;
    case KeyBracket::Where::Between:
        break;
    }
    const TCBControlPoint& a = *m_Keys.At(bracket.a);
    const TCBControlPoint& b = *m_Keys.At(bracket.b);
    const HermiteBasis h = MakeHermiteBasis(bracket.u);
    maths::Real3 value = ((a.m_Value * h.h00 + b.m_Value * h.h01) + a.m_OutTangent * h.h10) + b.m_InTangent * h.h11;
    for (unsigned axis = 0; axis < 3; ++axis) {
        if (a.m_TangentModes[axis] == kTangentStep) {
            value[axis] = a.m_Value[axis];
        }
    }
    return value;
}

double TCBSpline::GetLength(int samples) const
{
    if (m_Keys.Size() == 0) {
        return 0.0;
    }
    const double start = GetStartTime();
    const double end = GetEndTime();
    const double step = (end - start) / (samples <= 0 ? 2.0 : static_cast<double>(samples));
    double length = 0.0;
    maths::Real3 previous = Evaluate(start);
    for (double t = start + step; t < end + step / 2.0; t += step) {
        const maths::Real3 current = Evaluate(t);
        length += (previous - current).Length();
        previous = current;
    }
    return length;
}

} // namespace velk::spline
