/*
 * Takes a stored pose in through list inputs and keeps it in members for readers. UpdateInternals
 * copies the six input lists, then Process republishes the rotations on LocalRotationsOut and
 * passes the parent transform on. Process works from the members, not from the inputs, so the
 * output follows an edited list only once UpdateInternals has run again.
 */
#include "scenegraph/SGStaticPose.h"

#include "common/Profiler.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

namespace {

// When the lookup gives null the target is left alone, so a member keeps the list of the previous
// evaluation instead of becoming empty. T has to be the type the attribute was added with.
template <typename T> void ReadInto(const SGBaseNode& node, const char* name, T& target)
{
    if (auto* attribute = AttributeAs<T>(node, name)) {
        target = attribute->GetValue();
    }
}

} // namespace

SGStaticPose::SGStaticPose(const std::string& name)
    : SGBaseNode(scene::NodeTypes::StaticPose, name, false)
    , m_Name(name)
{
    AddAttribute<std::vector<std::string>>("JointNames", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Real3>>("LocalTranslations", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Quaternion>>("LocalRotations", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Real3>>("LocalScalings", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Matrix4x4>>("WorldTransforms", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Matrix4x4>>("ParentTransforms", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Quaternion>>("LocalRotationsOut", AttributeKind::Output, {});
}

SGStaticPose::~SGStaticPose() = default;

bool SGStaticPose::UpdateInternals()
{
    common::Profiler profiler("velk::scenegraph::SGStaticPose::UpdateInternals");
    ReadInto(*this, "JointNames", m_JointNames);
    ReadInto(*this, "LocalTranslations", m_LocalTranslations);
    ReadInto(*this, "LocalRotations", m_LocalRotations);
    ReadInto(*this, "LocalScalings", m_LocalScalings);
    ReadInto(*this, "WorldTransforms", m_WorldTransforms);
    ReadInto(*this, "ParentTransforms", m_ParentTransforms);
    return true;
}

bool SGStaticPose::Process()
{
    common::Profiler profiler("velk::scenegraph::SGStaticPose::Process");
    CopyParentTransform();
    // The list goes out exactly as read, in the order of the joints, with no normalizing or
    // reordering.
    if (auto* rotations = AttributeAs<std::vector<maths::Quaternion>>(*this, "LocalRotationsOut")) {
        rotations->SetValue(m_LocalRotations);
    }
    return true;
}

std::string SGStaticPose::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
