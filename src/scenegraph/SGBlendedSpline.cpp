/*
 * Blends a curve's value with the value from the layer below, by the layer's weight and blending
 * type. The constructor declares the attributes and keeps typed pointers to them. UpdateBlended,
 * in the header, fills m_Parent and m_NbKeys from the inputs, and WriteBlended turns them into the
 * outputs, so the update has to come first. The Weighted and OverParent overloads supply the
 * arithmetic for each value type.
 */
#include "scenegraph/SGBlendedSpline.h"

#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

namespace velk::scenegraph {

namespace {

// A curve's own value at the layer's weight, and that weighted value laid over the parent value: vectors
// and scalars scale and add, rotations turn part way from the identity and apply on the left of the parent.
maths::Real3 Weighted(const maths::Real3& value, double weight)
{
    return value * weight;
}

maths::Real3 OverParent(const maths::Real3& weighted, const maths::Real3& parent)
{
    return parent + weighted;
}

double Weighted(double value, double weight)
{
    return value * weight;
}

double OverParent(double weighted, double parent)
{
    return weighted + parent;
}

maths::Quaternion Weighted(const maths::Quaternion& value, double weight)
{
    // A 90 degree turn at weight 0.5 comes out as 45 degrees about the same axis.
    return maths::Quaternion::Slerp(maths::Quaternion::Identity, value, weight);
}

maths::Quaternion OverParent(const maths::Quaternion& weighted, const maths::Quaternion& parent)
{
    return weighted * parent;
}

maths::QuatExpMap Weighted(const maths::QuatExpMap& value, double weight)
{
    return maths::QuatExpMap::Interpolate(maths::QuatExpMap(), value, weight);
}

maths::QuatExpMap OverParent(const maths::QuatExpMap& weighted, const maths::QuatExpMap& parent)
{
    return weighted * parent;
}

} // namespace

template <class T>
SGBlendedSpline<T>::SGBlendedSpline(
    int nodeType, const std::string& name, const char* parentInput, const char* currentOutput, const T& neutral)
    : SGSpline(nodeType, name, true)
    , m_Parent(neutral)
{
    AddAttribute<std::string>("ControlPoints", AttributeKind::ArrayInput, std::string());
    AddAttribute<T>(parentInput, AttributeKind::Input, neutral);
    AddAttribute<T>(currentOutput, AttributeKind::Output, neutral);
    AddAttribute<int>("NbKeys", AttributeKind::Output, 0);
    BindControlPoints();
    // The lookups go by name, so they have to follow the AddAttribute calls above.
    m_ParentIn = Typed<T>(parentInput);
    m_CurrentOut = Typed<T>(currentOutput);
    m_NbKeysOut = Typed<int>("NbKeys");
}

template <class T> bool SGBlendedSpline<T>::WriteBlended(const T& value, const char* source, int line)
{
    switch (GetBlendingType()) {
    case motionedit::AnimLayer::Ignore:
        m_CurrentOut->SetValue(m_Parent);
        break;
    case motionedit::AnimLayer::Override:
        // The parent value plays no part here: value 10 at weight 0.25 gives 2.5, while Additive
        // over a parent of 4 gives 6.5.
        m_CurrentOut->SetValue(Weighted(value, GetWeight()));
        break;
    case motionedit::AnimLayer::Additive:
        m_CurrentOut->SetValue(OverParent(Weighted(value, GetWeight()), m_Parent));
        break;
    default:
        ReportBlendingType(source, line);
        m_CurrentOut->SetValue(m_Parent);
        break;
    }
    m_NbKeysOut->SetValue(m_NbKeys);
    return true;
}

// The member definitions above are visible in this source only, so a curve of another value type
// needs its own line here or it will not link.
template class SGBlendedSpline<maths::Real3>;
template class SGBlendedSpline<maths::Quaternion>;
template class SGBlendedSpline<maths::QuatExpMap>;
template class SGBlendedSpline<double>;

} // namespace velk::scenegraph
