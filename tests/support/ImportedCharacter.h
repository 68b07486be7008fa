#pragma once

// The small character's skeleton brought into the scene graph the way a model file's import brings it: under
// a transform, through the graph's import of a node tree, which adds the character's "NumIKManager". The
// import of a character file also stores the joints' first pose as "defaultPose"; AddDefaultPose does that.
//
// Use it with the scene-graph library linked (velk_scenegraph).

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/SmallCharacter.h"

#include <map>
#include <string>
#include <vector>

namespace velk::test {

// Returns the root joint, named prefix + "Hips".
inline scenegraph::SGBaseNode* ImportSmallCharacter(
    scenegraph::SceneGraph& graph, const std::string& prefix = std::string())
{
    auto* root = new scene::Transform(prefix + "Character", scene::NodeTypes::Transform);
    std::map<std::string, skeleton::Joint*> joints;
    for (const auto& spec : SmallCharacter::Skeleton()) {
        auto* joint = new skeleton::Joint(prefix + spec.name);
        joint->SetAnatomicalType(spec.anatomicalType);
        joint->SetCenter(spec.offset);
        (*spec.parent == '\0' ? static_cast<scene::BaseNode*>(root) : joints.at(spec.parent))->AddChild(joint);
        joints[spec.name] = joint;
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph.ImportNodeTree(root, created, nullptr);
    // The tree's objects now belong to their nodes; only the links between them go.
    return graph.GetNode(graph.GetNodeUuidByName(scene::NodeTypes::Joint, prefix + "Hips"));
}

// The pose node "defaultPose" under "defaultPoseTransform", filled from every joint's current local values
// as the character import fills it; returns the pose's uuid.
inline std::string AddDefaultPose(scenegraph::SceneGraph& graph)
{
    namespace T = scene::NodeTypes;
    const std::string transform = graph.CreateNode(T::Transform, "defaultPoseTransform");
    graph.SetAttributeValue<maths::Real3>(transform, "LocalTranslation", maths::Real3(10.0, 10.0, 0.0));
    const std::string pose = graph.CreateNode(T::StaticPose, "defaultPose");
    graph.Connect(transform, "WorldTransform", pose, "ParentTransform");
    graph.Connect(transform, "WorldRotation", pose, "ParentRotation");
    std::vector<std::string> names;
    std::vector<maths::Real3> translations;
    std::vector<maths::Quaternion> rotations;
    std::vector<maths::Real3> scalings;
    for (const std::string& joint : graph.GetNodesOfType(T::Joint)) {
        scenegraph::SGBaseNode* node = graph.GetNode(joint);
        if (node == nullptr || node->GetName().empty()) {
            continue;
        }
        maths::Real3 translation;
        maths::QuatExpMap rotation;
        maths::Real3 scaling(1.0, 1.0, 1.0);
        graph.GetAttributeValue(joint, "LocalTranslation", translation);
        graph.GetAttributeValue(joint, "LocalRotation", rotation);
        graph.GetAttributeValue(joint, "LocalScale", scaling);
        names.push_back(node->GetName());
        translations.push_back(translation);
        rotations.push_back(rotation.GetQuaternion());
        scalings.push_back(scaling);
    }
    graph.SetAttributeValue(pose, "JointNames", names);
    graph.SetAttributeValue(pose, "LocalTranslations", translations);
    graph.SetAttributeValue(pose, "LocalRotations", rotations);
    graph.SetAttributeValue(pose, "LocalScalings", scalings);
    return pose;
}

} // namespace velk::test
