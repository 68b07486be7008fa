/*
 * Provides the scene the sketch and undo benchmarks run in, built in the constructor and taken
 * down in the destructor. The caller's build function hangs joints under a bare root node, usually
 * through AddJoint, and the finished tree is then imported into the shared graph. Both ends lock
 * the scene mutex themselves, so the caller must not hold it when the object is created or
 * destroyed.
 */
#pragma once

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/HarnessRenderer.h"
#include "support/ImportedCharacter.h"

#include <mutex>
#include <string>
#include <vector>

namespace velk::bench {

// A fresh scene with one imported skeleton built by `build` under the default camera, which looks down -z
// from (0, 0, 10) onto 800 by 600 pixels; the sketch settings as a user would have them.
class SketchScene {
public:
    template <typename Build> explicit SketchScene(Build&& build)
    {
        command::CommandImpl::InstallServices();
        command::CommandImpl::SetRenderer(&m_Renderer);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        graph->Reset();
        graph->InitAnimLayers();
        auto* root = new scene::Transform("Character", scene::NodeTypes::Transform);
        // Runs with the scene mutex held and before the import, so build should only link nodes
        // under root and not look them up in the graph.
        build(root);
        std::vector<scenegraph::SGBaseNode*> created;
        graph->ImportNodeTree(root, created, nullptr);
        test::AddDefaultPose(*graph);
        graph->ResetUndoBaseline();
        const std::string camera = command::SceneImpl::GetDefaultCamera();
        graph->SetAttributeValue(camera, "Width", 800U);
        graph->SetAttributeValue(camera, "Height", 600U);
        graph->SetAttributeValue(camera, "Position", maths::Real3(0.0, 0.0, 10.0));
        graph->SetAttributeValue(camera, "LookAt", maths::Real3(0.0, 0.0, 0.0));
        command::SketchImpl::Initialize();
    }

    ~SketchScene()
    {
        // The renderer is a member and dies with this object, so the command layer must let go of
        // it first.
        command::CommandImpl::SetRenderer(nullptr);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::SketchImpl::Initialize();
        scenegraph::SceneGraph::GetInstance()->Clear();
    }

private:
    // Its address is handed to SetRenderer, so the object has to stay in place until the
    // destructor passes null.
    test::HarnessRenderer m_Renderer;
};

// The parent takes the new joint through AddChild; the returned pointer lets a caller hang the
// next joint below it.
inline skeleton::Joint* AddJoint(scene::BaseNode* parent, const std::string& name, const maths::Real3& offset)
{
    auto* joint = new skeleton::Joint(name);
    joint->SetAnatomicalType(5);
    joint->SetCenter(offset);
    parent->AddChild(joint);
    return joint;
}

} // namespace velk::bench
