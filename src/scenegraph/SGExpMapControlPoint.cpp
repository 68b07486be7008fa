#include "scenegraph/SGExpMapControlPoint.h"

#include "maths/QuatExpMap.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGExpMapControlPoint::SGExpMapControlPoint(spline::ExpMapControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::ExpMapKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddShapedKeyAttributes(*this, 0.0, maths::QuatExpMap());
}

SGExpMapControlPoint::~SGExpMapControlPoint() = default;

bool SGExpMapControlPoint::UpdateInternals()
{
    m_KeyManipulationMode = ApplyShapedKeyInputs(*this, *m_ControlPoint);
    m_ControlPoint->SetValue(ReadInput<maths::QuatExpMap>(*this, "ParentRotation"));
    return true;
}

bool SGExpMapControlPoint::Process()
{
    PublishShapedKey(*this, *m_ControlPoint);
    return true;
}

} // namespace velk::scenegraph
