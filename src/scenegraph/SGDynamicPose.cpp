/*
 * Gathers per-joint array inputs into plain vectors, then composes local matrices from them.
 * UpdateInternals takes the snapshot and Process works only from it, so an input changed in
 * between is not seen until the next UpdateInternals. Joints are matched by position: element i of
 * the translations, rotations and scalings describes the same joint.
 */
#include "scenegraph/SGDynamicPose.h"

#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

namespace {

// The values of a hub's elements, in the order the elements were made.
template <typename T> std::vector<T> ElementValues(const SGBaseNode& node, const char* hubName)
{
    std::vector<T> values;
    SGBaseAttribute* hub = node.GetAttribute(hubName);
    // A missing hub gives an empty list, the same answer as a hub without elements.
    if (hub == nullptr) {
        return values;
    }
    for (SGBaseAttribute* element : hub->GetElements()) {
        // An element of another type is skipped and leaves no gap, so later values move down one
        // place and the list is shorter than the hub.
        if (auto* typed = dynamic_cast<SGAttribute<T>*>(element)) {
            values.push_back(typed->GetValue());
        }
    }
    return values;
}

} // namespace

SGDynamicPose::SGDynamicPose(const std::string& name)
    : SGBaseNode(scene::NodeTypes::DynamicPose, name, false)
    , m_Name(name)
{
    AddAttribute<std::string>("JointNames", AttributeKind::ArrayInput, std::string());
    AddAttribute<maths::Real3>("LocalTranslations", AttributeKind::ArrayInput, maths::Real3(0.0, 0.0, 0.0));
    AddAttribute<maths::Quaternion>("LocalRotations", AttributeKind::ArrayInput, maths::Quaternion());
    AddAttribute<maths::Real3>("LocalScalings", AttributeKind::ArrayInput, maths::Real3(0.0, 0.0, 0.0));
    AddAttribute<maths::Matrix4x4>("WorldTransforms", AttributeKind::ArrayInput, maths::Matrix4x4());
    AddAttribute<std::vector<maths::Matrix4x4>>("LocalMatrices", AttributeKind::Output, {});
    AddAttribute<std::vector<maths::Matrix4x4>>("GlobalMatrices", AttributeKind::Output, {});
}

SGDynamicPose::~SGDynamicPose() = default;

bool SGDynamicPose::UpdateInternals()
{
    common::Profiler profiler("velk::scenegraph::SGDynamicPose::UpdateInternals");
    m_JointNames = ElementValues<std::string>(*this, "JointNames");
    m_LocalRotations = ElementValues<maths::Quaternion>(*this, "LocalRotations");
    m_LocalTranslations = ElementValues<maths::Real3>(*this, "LocalTranslations");
    m_LocalScalings = ElementValues<maths::Real3>(*this, "LocalScalings");
    m_WorldTransforms = ElementValues<maths::Matrix4x4>(*this, "WorldTransforms");
    return true;
}

bool SGDynamicPose::Process()
{
    common::Profiler profiler("velk::scenegraph::SGDynamicPose::Process");
    // Runs before the size check, so the parent transform is copied even when the pose is
    // rejected.
    CopyParentTransform();
    const std::size_t count = m_LocalTranslations.size();
    // The loop below indexes all three lists with one counter, so unequal sizes would read past
    // the end of the shorter one. With 3 translations, 3 rotations and 2 scalings, Process warns
    // and returns false before touching an output. With all three empty it goes on and publishes
    // an empty list.
    if (m_LocalRotations.size() != count || m_LocalScalings.size() != count) {
        common::PrintMessage(1, "WARNING: size(nbLT) != size(nbLR) != size(nbLS)\n");
        return false;
    }
    std::vector<maths::Matrix4x4> locals;
    locals.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        locals.push_back(maths::Matrix4x4::FromScaleRotationTranslation(
            m_LocalScalings[i], m_LocalRotations[i], m_LocalTranslations[i]));
    }
    if (auto* output = AttributeAs<std::vector<maths::Matrix4x4>>(*this, "LocalMatrices")) {
        output->SetValue(locals);
    }
    if (auto* output = AttributeAs<std::vector<maths::Matrix4x4>>(*this, "GlobalMatrices")) {
        // Passed on as gathered, not computed from the local matrices, so the number of global
        // matrices follows the WorldTransforms elements alone.
        output->SetValue(m_WorldTransforms);
    }
    return true;
}

std::string SGDynamicPose::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
