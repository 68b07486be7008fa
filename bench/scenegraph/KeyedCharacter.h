#pragma once

// A keyed character for benchmarks: a chain of 60 joints imported as a model file is (with its IK manager),
// each joint with a translation curve of 100 keys, on a fresh default scene.

#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <string>
#include <vector>

namespace velk::bench {

constexpr int kKeyedCharacterJoints = 60;
constexpr int kKeyedCharacterKeysPerJoint = 100; // 6,000 keys in all

// With `followTime`, every curve's Frame is fed by the default time node, as the animation commands wire it,
// so that moving the current frame moves the character. `keysPerJoint` scales the curves for growth runs.
inline void BuildKeyedCharacter(
    scenegraph::SceneGraph& graph, bool followTime = false, int keysPerJoint = kKeyedCharacterKeysPerJoint)
{
    namespace T = scene::NodeTypes;
    graph.Reset();
    graph.InitAnimLayers();
    auto* root = new scene::Transform("Character", T::Transform);
    scene::BaseNode* parent = root;
    for (int j = 0; j < kKeyedCharacterJoints; ++j) {
        auto* joint = new skeleton::Joint("Joint" + std::to_string(j));
        parent->AddChild(joint);
        parent = joint;
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph.ImportNodeTree(root, created, nullptr);
    for (const std::string& joint : graph.GetNodesOfType(T::Joint)) {
        const std::string curve = graph.CreateNode(T::TAnimCurve, "Curve");
        for (int k = 0; k < keysPerJoint; ++k) {
            const std::string key = graph.CreateNode(T::TKey, "Key");
            graph.SetAttributeValue<double>(key, "KnotValue", static_cast<double>(k));
            graph.Connect(key, "Self", curve, "ControlPoints");
        }
        graph.Connect(curve, "CurrentT", joint, "LocalTranslation");
        if (followTime) {
            graph.Connect(graph.GetDefaultTimeUuid(), "CurrentFrameOut", curve, "Frame");
        }
    }
    graph.ResetUndoBaseline();
}

// A default scene again, for the benchmarks that run after one that built the character.
inline void RestoreDefaultScene(scenegraph::SceneGraph& graph)
{
    graph.Reset();
    graph.InitAnimLayers();
    graph.ResetUndoBaseline();
}

} // namespace velk::bench
