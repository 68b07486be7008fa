#include "spline/IntSpline.h"

#include "scene/NodeType.h"
#include "spline/IntControlPoint.h"

namespace velk::spline {

IntSpline::IntSpline()
    : IntSpline("IntSpline")
{
}

IntSpline::IntSpline(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::IntAnimCurve)
{
}

IntSpline::~IntSpline()
{
    Clear();
}

bool IntSpline::AddControlPoint(IntControlPoint* key)
{
    if (key == nullptr || !IsKeyTime(key->GetTime())) {
        return false;
    }
    m_Keys.Attach(key, this);
    m_Keys.Sort();
    return true;
}

bool IntSpline::RemoveControlPoint(IntControlPoint* key)
{
    if (key == nullptr || !m_Keys.Detach(key)) {
        return false;
    }
    m_Keys.Sort();
    return true;
}

void IntSpline::Clear()
{
    m_Keys.DetachAll();
}

void IntSpline::Update()
{
    m_Keys.Sort();
}

double IntSpline::GetStartTime() const
{
    return m_Keys.StartTime();
}

double IntSpline::GetEndTime() const
{
    return m_Keys.EndTime();
}

std::int32_t IntSpline::Evaluate(double time) const
{
    const KeyBracket bracket = m_Keys.Find(time);
    if (bracket.where == KeyBracket::Where::Neutral) {
        return 0;
    }
    return m_Keys.At(bracket.a)->GetValue();
}

} // namespace velk::spline
