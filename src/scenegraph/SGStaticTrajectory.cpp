/*
 * Holds a joint name and a path as attributes for storage. An evaluation reads neither of them:
 * Process sets CurrentPos to the origin and passes the parent transform on.
 */
#include "scenegraph/SGStaticTrajectory.h"

#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

#include <vector>

namespace velk::scenegraph {

SGStaticTrajectory::SGStaticTrajectory(const std::string& name)
    : SGBaseNode(scene::NodeTypes::StaticTrajectory, name, false)
{
    AddAttribute<std::string>("JointName", AttributeKind::Input, std::string());
    AddAttribute<std::vector<scene::Color>>("TrajPath", AttributeKind::Input, std::vector<scene::Color>());
    AddAttribute<maths::Real3>("CurrentPos", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
}

bool SGStaticTrajectory::Process()
{
    WriteOutput(*this, "CurrentPos", maths::Real3(0.0, 0.0, 0.0));
    CopyParentTransform();
    return true;
}

// No copy is kept in a member, so a new value of the attribute shows at the next call, without
// waiting for an evaluation.
std::string SGStaticTrajectory::GetName()
{
    return ReadInput<std::string>(*this, "Name");
}

} // namespace velk::scenegraph
