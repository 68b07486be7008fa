#include "scenegraph/SGTCBControlPoint.h"

#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGTCBControlPoint::SGTCBControlPoint(spline::TCBControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::TKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    // Translation keys start with a continuity of -1, unlike rotation keys.
    AddShapedKeyAttributes(*this, -1.0, maths::Real3(0.0, 0.0, 0.0));
}

SGTCBControlPoint::~SGTCBControlPoint() = default;

bool SGTCBControlPoint::UpdateInternals()
{
    m_KeyManipulationMode = ApplyShapedKeyInputs(*this, *m_ControlPoint);
    m_ControlPoint->SetValue(ReadInput<maths::Matrix4x4>(*this, "ParentTransform").GetTranslation());
    return true;
}

bool SGTCBControlPoint::Process()
{
    PublishShapedKey(*this, *m_ControlPoint);
    return true;
}

} // namespace velk::scenegraph
